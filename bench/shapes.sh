#!/usr/bin/env bash
# Word grids of every shape, and the square searches beside a build of before:
#   bench/shapes.sh [BIN_DIR [BASE_DIR]]   (BIN_DIR defaults to build/bin; BASE_DIR, a build
#                                          of before, to build-base/bin when it is there)
# Environment: ROUNDS=N rounds for the medians (default 3); SAMPLE=M the share 1/M of the
# first words that the 5 x 6 and 6 x 7 rectangles are timed on (default 100; 1: all of them,
# hours); CUBE_SAMPLE=M the same for the order-6 cubes (default 100); PARTS=LIST only the parts
# listed (PARTS="2 3"); WORK=DIR keeps the dictionaries made here.
#
# 1. Symmetric and double squares, whole process, one thread: BASE_DIR's tessellon-search and
#    BIN_DIR's side by side in interleaved rounds.
# 2. The 5 x 6 rectangles (5 rows of 6 letters) of normalised wamerican-huge: a share of the
#    first words on one thread and on every core, the count and the projection to all.
# 3. The symmetric cubes of order 5 of the Stanford GraphBase's 5,757 words (Debian's
#    python3-networkx ships them), on one thread and on every core.
# 4. The 6 x 7 rectangles of wamerican-huge on every core, a share of the first words (SAMPLE).
# 5. The symmetric cubes of order 6 of normalised wbritish-insane on every core, a share of
#    the first words (CUBE_SAMPLE), with the cubes found.
# The shares of parts 2, 4 and 5 run at nice 19. Every shape beside a build of before, with
# cachegrind's instructions, is bench/row_walk.sh.
# The machine may be shared: the load (uptime) is printed before each part.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane python3-networkx time
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
base="${2:-build-base/bin}"
rounds="${ROUNDS:-3}"
sample="${SAMPLE:-100}"
cube_sample="${CUBE_SAMPLE:-100}"
parts="${PARTS:-1 2 3 4 5}"
part() { [[ " $parts " == *" $1 "* ]]; }
cores=$(nproc)
bench_work
export LC_ALL=C

# Wall and processor time of "$@" ("W s wall, C s cpu"), its output into $work/last: on a
# loaded machine the processor time is the steadier figure.
timed() {
  /usr/bin/time -o "$work/time" -f '%e %U %S' "$@" >"$work/last"
  awk '{ printf "%.2f s wall, %.2f s cpu", $1, $2 + $3 }' "$work/time"
}
# share THREADS M WHAT DIC ARGS...: counts the grids of ARGS on the first words 1/M (all of
# them when M is 1) at nice 19 and prints the figures.
share() {
  local threads="$1" m="$2" what="$3" on="$4" t
  shift 4
  local shard=()
  [ "$m" -gt 1 ] && shard=(--shard "0/$m")
  t=$(timed nice -n 19 "$bin/tessellon-search" --dic "$on" "$@" --format count \
    --threads "$threads" "${shard[@]}")
  printf '   %2s thread(s), first words 1/%s: %s %s of %s first words, %s\n' \
    "$threads" "$m" "$(bench_count)" "$what" "$(wc -l <"$work/last")" "$t"
  echo "   (all first words: about $m times that)"
}

echo "== Normalised lists (tr A-Z a-z | grep -x '[a-z][a-z]*' | sort -u), compressed form"
bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"
words_dat=$(dpkg -L python3-networkx | grep '/words_dat.txt.gz$' | head -1)
zcat "$words_dat" | grep -v '^\*' | cut -c1-5 >"$work/sgb.txt"
"$bin/tessellon-dict" convert "$work/sgb.txt" "$work/sgb.dic" --yes >/dev/null
echo "Stanford GraphBase words: $(wc -l <"$work/sgb.txt") ($words_dat)"

if part 1; then
echo
echo "== 1. Square searches, whole process, one thread, median of $rounds: before | after"
if [ -x "$base/tessellon-search" ]; then
  bench_load
  bench_side_by_side "$base" "$bin" "$dic" "$rounds" \
    "symmetric 5 x 5, first words A..B|--threads 1 --all 5 --format count --from A --to B" \
    "double 6 x 6, first rows X..Y|--threads 1 --all 6 --double --format count --from X --to Y"
else
  echo "   (no build of before in $base: skipped)"
fi
fi

if part 2; then
echo
echo "== 2. The 5 x 6 rectangles of wamerican-huge (5 rows of 6 letters, 11 distinct words)"
bench_load
for threads in 1 "$cores"; do share "$threads" "$sample" rectangles "$dic" --all 6 --rows 5; done
fi

if part 3; then
echo
echo "== 3. Symmetric cubes of order 5 of the Stanford GraphBase words"
bench_load
for threads in 1 "$cores"; do
  t=$(timed "$bin/tessellon-search" --dic "$work/sgb.dic" --all 5 --cube --format count \
    --threads "$threads")
  printf '   %2s thread(s): %s cubes, %s\n' "$threads" "$(bench_count)" "$t"
  t=$(timed "$bin/tessellon-search" --dic "$work/sgb.dic" --all 5 --cube --distinct \
    --format count --threads "$threads")
  printf '   %2s thread(s), --distinct: %s cubes, %s\n' "$threads" "$(bench_count)" "$t"
done
fi

if part 4; then
  echo
  echo "== 4. The 6 x 7 rectangles of wamerican-huge (6 rows of 7 letters, 13 distinct words)"
  bench_load
  share "$cores" "$sample" rectangles "$dic" --all 7 --rows 6
fi

if part 5; then
  echo
  echo "== 5. Symmetric cubes of order 6 of wbritish-insane, every core"
  bench_load
  share "$cores" "$cube_sample" cubes "$work/norm-insane.dic" --all 6 --cube
  awk -F '\t' '$NF > 0 { print "   " $1 ": " $NF " cube(s)" }' "$work/last"
fi
