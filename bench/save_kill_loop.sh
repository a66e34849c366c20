#!/usr/bin/env bash
# Crash consistency of saving: kills `tessellon-dict convert` at random moments while it
# replaces a file, and counts what each kill left:
#   bench/save_kill_loop.sh [KILLS] [BIN_DIR] [FOLDER]
# KILLS defaults to 200, BIN_DIR to build/bin, FOLDER (where the file is saved) to a new
# temporary folder. Each round puts the old file in place, starts the conversion that
# replaces it, sends SIGKILL, SIGTERM, SIGINT or SIGHUP (in turn) after a random delay within
# the conversion's own run time, and then checks that the target holds the old bytes or the
# new ones, never anything else, and that nothing besides it was left in the folder.
# Prints the counts; exits 1 when any round left a damaged file or a leftover.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-200}"
bin="${2:-build/bin}"
folder="${3:-}"
tool="$bin/tessellon-dict"
[ -x "$tool" ] || { echo "tessellon-dict not found in $bin: build it first" >&2; exit 2; }
work=$(mktemp -d)
if [ -z "$folder" ]; then
  folder="$work/save"
  mkdir "$folder"
fi
trap 'rm -rf "$work"' EXIT

# A plain word list of about 20 MB (random words, fixed seed), its compressed form (the new
# file) and a different compressed file (the old one).
python3 - "$work/words.txt" <<'PY'
import random, sys
random.seed(11)
letters = "abcdefghijklmnopqrstuvwxyz"
with open(sys.argv[1], "w") as out:
    for _ in range(1_800_000):
        out.write("".join(random.choice(letters) for _ in range(random.randint(6, 14))) + "\n")
PY
"$tool" convert "$work/words.txt" "$work/new.dic" >/dev/null
printf '\x80old\r\n' >"$work/old.dic"
target="$folder/target.dic"

# The conversion's run time, to spread the kills over it.
start=$(date +%s%N)
cp "$work/old.dic" "$target"
"$tool" convert "$work/words.txt" "$target" --yes >/dev/null 2>&1
run_us=$(( ($(date +%s%N) - start) / 1000 ))
cmp -s "$target" "$work/new.dic" || { echo "an uninterrupted save gave other bytes" >&2; exit 1; }

signals=(KILL TERM INT HUP)
old=0 new=0 damaged=0 leftover_rounds=0 leftover_files=0 finished=0
for round in $(seq "$kills"); do
  cp "$work/old.dic" "$target"
  "$tool" convert "$work/words.txt" "$target" --yes >/dev/null 2>&1 &
  pid=$!
  delay_us=$(( (RANDOM * 32768 + RANDOM) % run_us ))
  sleep "$(printf '0.%06d' "$delay_us")"
  signal=${signals[$(( round % 4 ))]}
  kill -s "$signal" "$pid" 2>/dev/null || finished=$((finished + 1))
  wait "$pid" 2>/dev/null || true
  if cmp -s "$target" "$work/old.dic"; then
    old=$((old + 1))
  elif cmp -s "$target" "$work/new.dic"; then
    new=$((new + 1))
  else
    damaged=$((damaged + 1))
    echo "round $round ($signal after ${delay_us} us): damaged file" >&2
  fi
  others=$(find "$folder" -mindepth 1 ! -name target.dic | wc -l)
  if [ "$others" -gt 0 ]; then
    leftover_rounds=$((leftover_rounds + 1))
    leftover_files=$((leftover_files + others))
    echo "round $round ($signal after ${delay_us} us): left $(ls -A "$folder" | tr '\n' ' ')" >&2
    find "$folder" -mindepth 1 ! -name target.dic -delete
  fi
done
rm -f "$target"
echo "machine: $(uptime)"
echo "file system of $folder: $(stat -f -c %T "$folder")"
echo "conversion run time: $((run_us / 1000)) ms (new file $(stat -c %s "$work/new.dic") bytes)"
echo "kills: $kills (SIGKILL, SIGTERM, SIGINT, SIGHUP in turn; $finished had already finished)"
echo "old file kept: $old"
echo "new file complete: $new"
echo "damaged files: $damaged"
echo "rounds that left files: $leftover_rounds ($leftover_files files)"
[ "$damaged" -eq 0 ] && [ "$leftover_rounds" -eq 0 ]
