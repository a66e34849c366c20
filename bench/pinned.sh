#!/usr/bin/env bash
# Fixed-word runs pinned to one processor, whole process, builds side by side:
#   bench/pinned.sh BIN_DIR [BIN_DIR]      (e.g. an older build and build/bin)
# Environment: ROUNDS=N (default 11), CPU=N (the processor to pin to; default the last one this
# shell may use), WORK=DIR keeps the normalised lists made here.
#
# Each word is searched in the normalised wbritish-insane (lower case, letters only, sorted,
# unique) in its compressed form, `taskset -c CPU tessellon-search --threads 1 --format count
# WORD`, once per build in a round, the builds interleaved, for ROUNDS rounds; the table shows
# per word the median wall time in milliseconds of each build and the second build's ratio to
# the first (a baseline build, such as build-base/bin, given first). Then the same runs
# unpinned on every processor, and the floors: a word without squares (the fixed start-up),
# `tessellon-search --help` and /bin/true, pinned. The counts of the builds must agree. The
# machine is shared: `uptime` is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane util-linux
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/pinned.sh BIN_DIR [BIN_DIR]" >&2
  exit 2
fi
bins=()
for dir in "$@"; do bins+=("$(bench_bin "$dir" tessellon-search tessellon-dict)"); done
rounds="${ROUNDS:-11}"
cpu="${CPU:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}"
cores=$(nproc)
bench_work
export LC_ALL=C
bench_normalise "${bins[0]}/tessellon-dict" >/dev/null
dic="$work/norm-insane.dic"

# The words.
words=(HEART PLANET DIAMOND STARE SEPARATE TRIANGLE QUIET ORANGES)

# Microseconds of wall time of running "$@" (output to $work/out), from bash's own clock.
micros() {
  local start end
  start=$EPOCHREALTIME
  "$@" >"$work/out" 2>/dev/null || true
  end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

declare -A times counts
# run KEY BUILD COMMAND...: one timed run, its time added to times[KEY|BUILD].
run() {
  local key="$1" b="$2"
  shift 2
  times["$key|$b"]+="$(micros "$@") "
  counts["$key|$b"]="$(cat "$work/out")"
}

echo "load before: $(uptime)"
echo "pinned to processor $cpu; $rounds rounds; $(wc -l <"$work/norm-insane.txt") words"
for ((round = 0; round < rounds; round++)); do
  for word in "${words[@]}" QZZZZ; do
    for ((b = 0; b < ${#bins[@]}; b++)); do
      run "pinned $word" $b taskset -c "$cpu" "${bins[b]}/tessellon-search" --dic "$dic" \
        --threads 1 --format count "$word"
      run "unpinned $word" $b "${bins[b]}/tessellon-search" --dic "$dic" \
        --threads "$cores" --format count "$word"
    done
  done
  for ((b = 0; b < ${#bins[@]}; b++)); do
    run "pinned --help" $b taskset -c "$cpu" "${bins[b]}/tessellon-search" --help
  done
  run "pinned /bin/true" 0 taskset -c "$cpu" /bin/true
done
echo "load after:  $(uptime)"

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
# row NAME KEY
row() {
  local name="$1" key="$2" first m b
  printf '%-22s' "$name"
  first=$(bench_median <<<"${times["$key|0"]}")
  for ((b = 0; b < ${#bins[@]}; b++)); do
    [ -n "${times["$key|$b"]:-}" ] || { printf ' | %18s' ""; continue; }
    m=$(bench_median <<<"${times["$key|$b"]}")
    if ((b == 0)); then
      printf ' | %9s ms      ' "$(ms "$m")"
    else
      printf ' | %7s ms (%4s x)' "$(ms "$m")" "$(awk -v a="$m" -v f="$first" \
        'BEGIN { printf "%.2f", a / f }')"
    fi
    if ((b > 0)) && [ "${counts["$key|$b"]}" != "${counts["$key|0"]}" ]; then
      printf ' COUNTS DIFFER'
    fi
  done
  echo
}
header() {
  local b
  printf '%-22s' "$1"
  for ((b = 0; b < ${#bins[@]}; b++)); do printf ' | %-18s' "build $((b + 1))"; done
  echo
}
header "pinned, --threads 1"
for word in "${words[@]}"; do row "$word" "pinned $word"; done
echo
header "unpinned, --threads $cores"
for word in "${words[@]}"; do row "$word" "unpinned $word"; done
echo
header "floors, pinned"
row "QZZZZ (no squares)" "pinned QZZZZ"
row "--help" "pinned --help"
row "/bin/true" "pinned /bin/true"
echo
for word in "${words[@]}"; do printf '%s ' "${counts["pinned $word|0"]//$'\t'/ }"; done
echo
for ((b = 0; b < ${#bins[@]}; b++)); do echo "build $((b + 1)): ${bins[b]}"; done
