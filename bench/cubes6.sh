#!/usr/bin/env bash
# The 1 % sample of the order-6 symmetric cubes of distinct words of normalised
# british-english-insane, resumable, and its projection:
#   bench/cubes6.sh [BIN_DIR] [OUT_DIR]        (defaults build/bin, cubes6)
# The sample is the first words of `--all 6 --cube --distinct --shard 0/100`: the six-letter
# words at positions 0, 100, 200, ... of the list's order (424 of 42,370). They run one after
# the other, shuffled (below), as `tessellon-search --cube WORD --distinct --format count`,
# which shares one word's search out over every thread (an --all run gives each first word
# one thread, and a few of these words take hours of one), at the priority of NICE (default
# 19); each word's count line and profile go to OUT_DIR/WORD.txt and WORD.stats, and
# WORD.done marks it ended.
# Run again, it goes on with the words not ended (a stopped word starts again). At the end,
# and with PROJECT=1 alone (for a hunt still running or stopped), it prints the projection
# from the words ended so far:
#   PROJECT=1 bench/cubes6.sh [BIN_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
out="${2:-cubes6}"
export LC_ALL=C
mkdir -p "$out"
bench_hunt_dictionary "$bin" "$out" wbritish-insane british-english-insane
# The sample's words in the order of their SHA-256 (a fixed shuffle), so that the words
# ended so far are a random draw of them.
grep -x '[a-z]\{6\}' "$out/british-english-insane.txt" | awk 'NR % 100 == 1' |
  while read -r word; do
    printf '%s %s\n' "$(printf '%s' "$word" | sha256sum | cut -c1-16)" "$word"
  done | sort | cut -d' ' -f2 >"$out/sample.txt.new"
mv "$out/sample.txt.new" "$out/sample.txt"  # a new file: a run reading the old one goes on
if [ "${PROJECT:-0}" != 1 ]; then
  while read -r word; do
    [ -e "$out/$word.done" ] && continue
    echo "cubes6: $word, from $(date -u +%H:%M:%S)"
    start=$(date +%s)
    nice -n "${NICE:-19}" "$bin/tessellon-search" --dic "$out/words.Dic" --cube "$word" \
      --distinct --format count --stats="$out/$word.stats" >"$out/$word.txt"
    touch "$out/$word.done"
    echo "cubes6: $word done in $(($(date +%s) - start)) s: $(cut -f2 "$out/$word.txt") cubes"
  done <"$out/sample.txt"
fi
# The ended words' cubes and nodes, scaled to the sample (424 words) and to the whole list.
python3 - "$out" "$(grep -c . "$out/sample.txt")" \
  "$(grep -c -x '[a-z]\{6\}' "$out/british-english-insane.txt")" <<'PY'
import math, os, sys
out, sample, whole = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ended = {}
with open(os.path.join(out, "sample.txt")) as f:
    for word in f.read().split():
        if os.path.exists(os.path.join(out, word + ".done")):
            stats = {}
            with open(os.path.join(out, word + ".stats")) as s:
                for line in s:
                    key, _, value = line.rstrip("\n").partition("\t")
                    stats[key] = value
            ended[word] = stats
m = len(ended)
print(f"words_ended\t{m} of {sample}")
if m == 0:
    sys.exit(0)
seconds = sum(float(s["seconds"]) for s in ended.values())
print(f"seconds\t{seconds:.0f}")
for key, name in (("nodes", "nodes"), ("squares", "cubes")):
    values = [int(s[key]) for s in ended.values()]
    mean = sum(values) / m
    print(f"{name}\t{sum(values)}")
    error = ""
    if m > 1:
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (m - 1))
        error = f" (standard error {sample * sd / math.sqrt(m):.3g})"
    print(f"sample_{name}\t{sample * mean:.3g}{error}")
    print(f"whole_{name}\t{whole * mean:.3g}")
PY
