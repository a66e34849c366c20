#!/usr/bin/env bash
# Double word squares: tessellon-search beside a baseline build, the speed-up on every core,
# POPCNT side by side, and the census projections from a 1 % sample:
#   bench/doubles.sh [BIN_DIR [BASE_DIR]]   (BIN_DIR defaults to build/bin; BASE_DIR, the
#                                           baseline build, to build-base/bin when it is
#                                           there, else that part is skipped)
# Environment: ROUNDS=N rounds for the medians (default 5); CENSUS9=0 skips the 9 x 9 sample
# (about ten minutes on every core); CENSUS8=1 also runs the whole 8 x 8 census of
# wamerican-huge on every core (hours on a shared machine); WORK=DIR keeps the dictionaries
# made here (default: a temporary folder, removed at the end).
#
# The machine may be shared: every comparison runs its sides in interleaved rounds and
# prints medians, and the load (uptime) is printed before each part.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane
bin="$(bench_bin "${1:-build/bin}" double_bench tessellon-search tessellon-dict)"
base="${2:-build-base/bin}"
rounds="${ROUNDS:-5}"
cores=$(nproc)
bench_work
export LC_ALL=C


echo "== Normalised lists (tr A-Z a-z | grep -x '[a-z][a-z]*' | sort -u), compressed form"
bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"

echo
echo "== The baseline build beside this one: wamerican-huge, first rows X..Y, distinct words,"
echo "   one orientation, whole process, one thread and every core, interleaved rounds"
if [ -x "$base/tessellon-search" ]; then
  bench_load
  cases=()
  for threads in 1 "$cores"; do
    for n in 6 7 8; do
      cases+=("order $n, $threads thread(s)|--all $n --double --format count --from X --to Y --threads $threads")
    done
  done
  bench_side_by_side "$base" "$bin" "$dic" "$rounds" "${cases[@]}"
  echo "   baseline: $base"
else
  echo "   (no baseline build in $base: skipped)"
fi

echo
# speedup NAME ROUNDS ARGS...: this build's run of ARGS on one thread and on every core, in
# interleaved rounds; prints the medians, their ratio against the goal, and whether the two
# outputs agree.
speedup() {
  local name="$1" r="$2" t1 ta found same=no
  shift 2
  local -a one=() all=()
  for _ in $(seq "$r"); do
    one+=("$(bench_timed "$bin/tessellon-search" --dic "$dic" "$@" --threads 1)")
    found=$(bench_count)
    cp "$work/last" "$work/one"
    all+=("$(bench_timed "$bin/tessellon-search" --dic "$dic" "$@" --threads "$cores")")
  done
  cmp -s "$work/one" "$work/last" && same=yes
  t1=$(printf '%s\n' "${one[@]}" | bench_median)
  ta=$(printf '%s\n' "${all[@]}" | bench_median)
  awk -v name="$name" -v t1="$t1" -v ta="$ta" -v f="$found" -v c="$cores" -v same=$same 'BEGIN {
    printf "%s: %s squares; 1 thread %.3f s, %d threads %.3f s: %.1f x the one thread\n",
      name, f, t1, c, ta, t1 / ta
    printf "         (goal %.1f x), same output %s\n", 0.7 * c, same }'
}

echo "== This build on every core against one thread: the same X..Y runs (median of $rounds)"
bench_load
for n in 6 7 8; do
  speedup "order $n" "$rounds" --all $n --double --format count --from X --to Y
done
echo
echo "== The same on samples of census size (every 2000th or 1000th first row, median of 3;"
echo "   the X..Y runs above are short enough for the start to weigh on every core)"
bench_load
speedup "order 7, --shard 0/2000" 3 --all 7 --double --format count --shard 0/2000
speedup "order 8, --shard 0/1000" 3 --all 8 --double --format count --shard 0/1000

echo
echo "== POPCNT against the bits counted without it, the engine alone, one thread, X..Y"
echo "   (median of $rounds interleaved rounds)"
bench_load
for shape in double symmetric; do
  for n in 6 7; do
    flag=()
    [ $shape = symmetric ] && flag=(--symmetric)
    with=()
    without=()
    for _ in $(seq "$rounds"); do
      with+=("$("$bin/double_bench" --dic "$dic" --size $n --from X --to Y --threads 1 \
        "${flag[@]}" | tail -n 1 | awk '{ print $(NF - 1) }')")
      without+=("$("$bin/double_bench" --dic "$dic" --size $n --from X --to Y --threads 1 \
        "${flag[@]}" --no-popcnt | tail -n 1 | awk '{ print $(NF - 1) }')")
    done
    a=$(printf '%s\n' "${with[@]}" | bench_median)
    b=$(printf '%s\n' "${without[@]}" | bench_median)
    awk -v s=$shape -v n=$n -v a="$a" -v b="$b" 'BEGIN {
      printf "%-9s order %d: POPCNT %.3f s, without %.3f s: %.0f %% less time\n",
        s, n, a, b, 100 * (1 - a / b) }'
  done
done

# A census on every core: shard 0/100 (1 % of the first words, spread over the alphabet)
# timed and projected to the whole list.
census() {  # NAME DIC N
  local name=$1 list=$2 n=$3 t total words
  t=$(bench_timed "$bin/tessellon-search" --dic "$list" --all "$n" --double --format count \
    --shard 0/100 --threads "$cores")
  total=$(bench_count)
  words=$(wc -l <"$work/last")
  awk -v name="$name" -v n="$n" -v t="$t" -v s="$total" -v w="$words" -v c="$cores" 'BEGIN {
    printf "%s %d x %d: 1 %% sample (%d first words) %.1f s on %d threads, %d squares;\n",
      name, n, n, w, t, c, s
    printf "   whole list about %.0f s (%.1f h) on %d threads, about %.0f squares\n",
      100 * t, 100 * t / 3600, c, 100 * s }'
}

echo
echo "== Census projections from a 1 % sample (--shard 0/100), every core"
bench_load
census wamerican-huge "$dic" 8
[ "${CENSUS9:-1}" = 1 ] && census wbritish-insane "$work/norm-insane.dic" 9

if [ "${CENSUS8:-0}" = 1 ]; then
  echo
  echo "== The whole 8 x 8 census of wamerican-huge, every core"
  bench_load
  t=$(bench_timed "$bin/tessellon-search" --dic "$dic" --all 8 --double --format count \
    --threads "$cores")
  echo "8 x 8: $(bench_count) double squares, $(awk '$2 > 0' "$work/last" | wc -l) first rows" \
    "with one or more, in $t s on $cores threads"
  awk -F '\t' '$2 > 0' "$work/last"
fi
