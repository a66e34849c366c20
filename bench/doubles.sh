#!/usr/bin/env bash
# Double word squares: tessellon-search against the published figures of the best exhaustive
# double-square solver, the speed-up on every core, POPCNT side by side, and the census
# projections from a 1 % sample:
#   bench/doubles.sh [BIN_DIR]          (BIN_DIR defaults to build/bin)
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
rounds="${ROUNDS:-5}"
cores=$(nproc)
bench_work
export LC_ALL=C

# Wall time of "$@" in seconds (three decimals), its output into $work/last.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/last"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The squares of a --format count output.
squares() { awk -F '\t' '{ s += $NF } END { print s + 0 }' "$work/last"; }
load() { echo "   (load: $(uptime | sed 's/.*load average: //'))"; }

echo "== Normalised lists (tr A-Z a-z | grep -x '[a-z][a-z]*' | sort -u), compressed form"
bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"

echo
echo "== The published solver's anchors: wamerican-huge, first rows X..Y, distinct words, one"
echo "   orientation, whole process, one thread (median of $rounds; goal: 10 x faster)"
load
declare -A anchor=([6]=3.92 [7]=9.14 [8]=1.17)
for n in 6 7 8; do
  one=()
  all=()
  for _ in $(seq "$rounds"); do
    one+=("$(seconds "$bin/tessellon-search" --dic "$dic" --all $n --double --format count \
      --from X --to Y --threads 1)")
    found=$(squares)
    cp "$work/last" "$work/one"
    all+=("$(seconds "$bin/tessellon-search" --dic "$dic" --all $n --double --format count \
      --from X --to Y --threads "$cores")")
  done
  same=no
  cmp -s "$work/one" "$work/last" && same=yes
  t1=$(printf '%s\n' "${one[@]}" | median)
  ta=$(printf '%s\n' "${all[@]}" | median)
  awk -v n=$n -v t1="$t1" -v ta="$ta" -v a="${anchor[$n]}" -v f="$found" -v c="$cores" \
    -v same=$same 'BEGIN {
      printf "order %d: %s squares; 1 thread %.3f s against %.2f s: %.1f x faster (goal 10 x)\n",
        n, f, t1, a, a / t1
      printf "         %d threads %.3f s: %.1f x the one thread (goal %.1f x), same output %s\n",
        c, ta, t1 / ta, 0.7 * c, same }'
done

echo
echo "== POPCNT against the bits counted without it, the engine alone, one thread, X..Y"
echo "   (median of $rounds interleaved rounds)"
load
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
    a=$(printf '%s\n' "${with[@]}" | median)
    b=$(printf '%s\n' "${without[@]}" | median)
    awk -v s=$shape -v n=$n -v a="$a" -v b="$b" 'BEGIN {
      printf "%-9s order %d: POPCNT %.3f s, without %.3f s: %.0f %% less time\n",
        s, n, a, b, 100 * (1 - a / b) }'
  done
done

# A census on every core: shard 0/100 (1 % of the first words, spread over the alphabet)
# timed and projected to the whole list.
census() {  # NAME DIC N
  local name=$1 list=$2 n=$3 t total words
  t=$(seconds "$bin/tessellon-search" --dic "$list" --all "$n" --double --format count \
    --shard 0/100 --threads "$cores")
  total=$(squares)
  words=$(wc -l <"$work/last")
  awk -v name="$name" -v n="$n" -v t="$t" -v s="$total" -v w="$words" -v c="$cores" 'BEGIN {
    printf "%s %d x %d: 1 %% sample (%d first words) %.1f s on %d threads, %d squares;\n",
      name, n, n, w, t, c, s
    printf "   whole list about %.0f s (%.1f h) on %d threads, about %.0f squares\n",
      100 * t, 100 * t / 3600, c, 100 * s }'
}

echo
echo "== Census projections from a 1 % sample (--shard 0/100), every core"
load
census wamerican-huge "$dic" 8
[ "${CENSUS9:-1}" = 1 ] && census wbritish-insane "$work/norm-insane.dic" 9

if [ "${CENSUS8:-0}" = 1 ]; then
  echo
  echo "== The whole 8 x 8 census of wamerican-huge, every core"
  load
  t=$(seconds "$bin/tessellon-search" --dic "$dic" --all 8 --double --format count \
    --threads "$cores")
  echo "8 x 8: $(squares) double squares, $(awk '$2 > 0' "$work/last" | wc -l) first rows" \
    "with one or more, in $t s on $cores threads"
  awk -F '\t' '$2 > 0' "$work/last"
fi
