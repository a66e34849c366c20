#!/usr/bin/env bash
# tessellon-search builds side by side, whole process, on wamerican-huge:
#   bench/tools.sh BIN_DIR [BIN_DIR...]      (e.g. build/bin and the bin/ of an older
#                                              build)
# Environment: ROUNDS=N (default 5), WORK=DIR keeps the dictionary made here, PROGRESS=1 adds
# the cases again with --progress (its line to /dev/null), for builds that have it; LIST=FILE
# another word list than wamerican-huge; CASES=bulk only the two bulk runs that the output
# writer and the pieces of double squares are measured by (--all 5 squares, --all 6 --double
# count, on all processors).
#
# Each case runs once per build in a round, the builds interleaved, for ROUNDS rounds; it
# prints per case and build the median wall time in seconds and its ratio to the first
# build's. The machine is shared: `uptime` is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge
[ $# -ge 1 ] || { echo "usage: bench/tools.sh BIN_DIR [BIN_DIR...]" >&2; exit 2; }
bins=()
for dir in "$@"; do
  [ -x "$dir/tessellon-search" ] || { echo "$dir/tessellon-search missing" >&2; exit 2; }
  bins+=("$(cd "$dir" && pwd)")
done
rounds="${ROUNDS:-5}"
bench_work
export LC_ALL=C
list="${LIST:-$huge}"
dic="$work/$(basename "$list").dic"
[ -f "$dic" ] || "${bins[0]}/tessellon-dict" convert "$list" "$dic" --yes >/dev/null
cores=$(nproc)

# The cases: a name, then the arguments after --dic.
cases=(
  "load and HEART, 1 thread|--threads 1 --format count HEART"
  "load and HEART, $cores threads|--threads $cores --format count HEART"
  "load and 4 words, $cores threads|--threads $cores --format count HEART PLANET DIAMOND QUIZ"
  "--all 5 count, 1 thread|--threads 1 --all 5 --format count"
  "--all 5 count, $cores threads|--threads $cores --all 5 --format count"
  "--all 6 count, $cores threads|--threads $cores --all 6 --format count"
  "--all 5 squares >/dev/null, 1 thread|--threads 1 --all 5 --format squares"
  "--all 5 squares >/dev/null, $cores threads|--threads $cores --all 5 --format squares"
)
if [ "${CASES:-}" = bulk ]; then
  cases=(
    "--all 5 squares >/dev/null, $cores threads|--threads $cores --all 5 --format squares"
    "--all 6 --double count, $cores threads|--threads $cores --all 6 --double --format count"
  )
fi
if [ "${PROGRESS:-0}" = 1 ]; then
  cases+=(
    "--all 5 count, 1 thread, --progress|--threads 1 --all 5 --format count --progress"
    "--all 5 squares, 1 thread, --progress|--threads 1 --all 5 --format squares --progress"
  )
fi


echo "list: $list"
echo "load before: $(uptime)"
declare -A times
for ((round = 0; round < rounds; round++)); do
  for entry in "${cases[@]}"; do
    args="${entry#*|}"
    for ((b = 0; b < ${#bins[@]}; b++)); do
      # shellcheck disable=SC2086
      times["$entry|$b"]+="$(bench_seconds "${bins[b]}/tessellon-search" --dic "$dic" $args) "
    done
  done
done
echo "load after:  $(uptime)"
printf '%-44s' "case (median of $rounds, seconds)"
for ((b = 0; b < ${#bins[@]}; b++)); do printf ' | %-22s' "build $((b + 1))"; done
echo
for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  printf '%-44s' "$name"
  first=$(bench_median <<<"${times["$entry|0"]}")
  for ((b = 0; b < ${#bins[@]}; b++)); do
    m=$(bench_median <<<"${times["$entry|$b"]}")
    printf ' | %7s s (%5s x)   ' "$m" "$(awk -v a="$m" -v f="$first" 'BEGIN { printf "%.2f", a / f }')"
  done
  echo
done
for ((b = 0; b < ${#bins[@]}; b++)); do echo "build $((b + 1)): ${bins[b]}"; done
