#!/usr/bin/env bash
# The fast search engine against the literal one, and tessellon-search's whole-process times
# on the lists and words that square solvers are usually timed on:
#   bench/engines.sh [BIN_DIR]          (BIN_DIR defaults to build/bin)
# Environment: REFERENCE=0 skips the literal engine (its DIAMOND runs take a minute or more);
# WORK=DIR keeps the dictionaries made here (default: a temporary folder, removed at the end).
#
# Prints, per case, the time of each engine (the search alone: candidate lists, trees and
# search; loading is printed separately), their ratio, and whether the reports are the same
# line for line (the run time aside); the bulk modes on one thread and on every core; and the
# whole-process times of fixed words and of every 5 x 5 square into a pipe. (Against another
# build, side by side: bench/tools.sh and bench/pinned.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
# The large word lists the figures are measured on.
scripts/install-packages wamerican-huge wbritish-insane
bin="$(bench_bin "${1:-build/bin}" engine_bench tessellon-search tessellon-dict)"
for list in "$huge" "$insane"; do
  [ -r "$list" ] || { echo "$list missing (Debian packages wamerican-huge, wbritish-insane)" >&2; exit 2; }
done
cores=$(nproc)
reference="${REFERENCE:-1}"
bench_work
export LC_ALL=C

# The median wall time of five runs of "$@".
median_of_five() {
  local times=()
  for _ in 1 2 3 4 5; do times+=("$(bench_seconds "$@")"); done
  printf '%s\n' "${times[@]}" | bench_median
}

echo "== Dictionaries (compressed form made by tessellon-dict; $cores cores)"
"$bin/tessellon-dict" convert "$huge" "$work/huge.dic" --yes >/dev/null
"$bin/tessellon-dict" convert "$insane" "$work/insane.dic" --yes >/dev/null
bench_normalise "$bin/tessellon-dict" normalised
no_reference=()
[ "$reference" = 1 ] || no_reference=(--no-reference)

echo
echo "== wamerican-huge, one thread (reference and fast; 'tool' is tessellon-search's run)"
"$bin/engine_bench" --dic "$work/huge.dic" "${no_reference[@]}" HEART PLANET DIAMOND

echo
echo "== wbritish-insane, one thread and all $cores cores (SEPARATE: the reference takes hours, skipped)"
"$bin/engine_bench" --dic "$work/insane.dic" "${no_reference[@]}" DIAMOND PLANETS TRIANGLE STARE
"$bin/engine_bench" --dic "$work/insane.dic" --no-reference SEPARATE | tail -n 1

echo
echo "== --all N --format count on wamerican-huge, one thread against all $cores cores"
for size in 5 6; do
  one=$(bench_seconds "$bin/tessellon-search" --dic "$work/huge.dic" --all $size --format count --threads 1)
  all=$(bench_seconds "$bin/tessellon-search" --dic "$work/huge.dic" --all $size --format count --threads "$cores")
  same=no
  if cmp -s <("$bin/tessellon-search" --dic "$work/huge.dic" --all $size --format count --threads 1) \
    <("$bin/tessellon-search" --dic "$work/huge.dic" --all $size --format count --threads "$cores"); then
    same=yes
  fi
  awk -v s=$size -v one="$one" -v all="$all" -v c="$cores" -v same=$same 'BEGIN {
    printf "--all %d: 1 thread %.3f s, %d threads %.3f s, speed-up %.1fx (goal %.1fx), same output %s\n",
      s, one, c, all, one / all, 0.7 * c, same }'
done

echo
echo "== Whole process, first word on normalised wbritish-insane (compressed), one thread"
echo "   (median of five)"
for word in HEART PLANET DIAMOND; do
  echo "$word: $(median_of_five "$bin/tessellon-search" --dic "$work/norm-insane.dic" --threads 1 "$word") s"
done

echo
echo "== All 5 x 5 squares of normalised wamerican-huge, one per line into a pipe"
for threads in 1 "$cores"; do
  start=$(date +%s%N)
  lines=$("$bin/tessellon-search" --dic "$work/norm-huge.dic" --all 5 --format squares \
    --threads "$threads" | wc -l)
  end=$(date +%s%N)
  awk -v t="$threads" -v l="$lines" -v ns=$((end - start)) 'BEGIN {
    printf "%d thread(s): %d squares in %.2f s\n", t, l, ns / 1e9 }'
done
all=$(bench_seconds "$bin/tessellon-search" --dic "$work/norm-huge.dic" --all 5 --format squares --threads "$cores")
echo "$cores threads into /dev/null (no reader): $all s"
