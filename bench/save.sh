#!/usr/bin/env bash
# Saves side by side: `tessellon-dict convert` of the large lists (normalised) into each form,
# by each build, whole process, on a warm file cache:
#   bench/save.sh BIN_DIR [BIN_DIR...]      (e.g. build/bin and the bin/ of an older build)
# Environment: ROUNDS=N (default 7), WORK=DIR keeps the lists made here.
#
# Each case runs once per build in a round, the builds interleaved, for ROUNDS rounds; it
# prints per case and build the median wall time in milliseconds and its ratio to the first
# build's. The save writes beside the target and renames over it, so the old file is in place
# each time, as for an edit. The machine is shared: `uptime` is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
[ $# -ge 1 ] || { echo "usage: bench/save.sh BIN_DIR [BIN_DIR...]" >&2; exit 2; }
scripts/install-packages wamerican-huge wbritish-insane
bins=()
for dir in "$@"; do bins+=("$(bench_bin "$dir" tessellon-dict)"); done
rounds="${ROUNDS:-7}"
bench_work
bench_normalise "${bins[0]}/tessellon-dict" >/dev/null
echo "machine: $(uptime)"

cases=("huge to .Dic:norm-huge.txt:out.Dic" "huge to .txt:norm-huge.dic:out.txt"
       "insane to .Dic:norm-insane.txt:out.Dic" "insane to .txt:norm-insane.dic:out.txt")
declare -A times
for round in $(seq "$rounds"); do
  for c in "${cases[@]}"; do
    IFS=: read -r name input output <<<"$c"
    for b in "${!bins[@]}"; do
      out="$work/save-$b-$output"
      "${bins[$b]}/tessellon-dict" convert "$work/$input" "$out" --yes >/dev/null 2>&1 || true
      start=$(date +%s%N)
      "${bins[$b]}/tessellon-dict" convert "$work/$input" "$out" --yes >/dev/null
      times["$name:$b"]+="$(( ($(date +%s%N) - start) / 1000 )) "
    done
  done
done

printf '%-16s' "case"
for b in "${!bins[@]}"; do printf ' %22s' "build $((b + 1)) ms (ratio)"; done
echo
for c in "${cases[@]}"; do
  IFS=: read -r name _ _ <<<"$c"
  first=$(bench_median <<<"${times["$name:0"]}")
  printf '%-16s' "$name"
  for b in "${!bins[@]}"; do
    m=$(bench_median <<<"${times["$name:$b"]}")
    printf ' %14.1f (%5.2f)' "$(awk -v m="$m" 'BEGIN { print m / 1000 }')" \
      "$(awk -v m="$m" -v f="$first" 'BEGIN { print m / f }')"
  done
  echo
done
for b in "${!bins[@]}"; do echo "build $((b + 1)): ${bins[$b]}"; done
echo "machine: $(uptime)"
