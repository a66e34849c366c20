#!/usr/bin/env bash
# The row walk against a build of before on every shape, one thread, whole process:
#   bench/row_walk.sh [BIN_DIR [BASE_DIR]]   (BIN_DIR defaults to build/bin; BASE_DIR, the
#                                            build of before, to build-base/bin)
# Environment: ROUNDS=N interleaved rounds for the wall-time medians (default 3); CACHEGRIND=1
# also counts each case's instructions with valgrind --tool=cachegrind, once per build (the
# machine has no hardware counters: these are the exact figures, the wall times the noisy
# ones); CASES=LIST only the cases named (by their first word: "symmetric rectangles");
# WORK=DIR keeps the dictionaries made here.
#
# Cases: symmetric 5 x 5 squares of wamerican-huge A..AB, double 6 x 6 X..Y, rectangles of
# 5 rows of 6 letters CUSSES..CUSTER and of 6 rows of 7 letters CLAMBER..CLAMOUR, the order-5
# cubes of the Stanford GraphBase words (with and without distinct words), the order-6 cubes
# of wamerican-huge's words up to SCOWL's level 70 with first words S..SH, a pattern's
# symmetric squares and a double square's, the 6 x 6 squares that hold HEARTS, the 5 x 6
# rectangles CUSSES..CUSTER that hold SPARES and the symmetric 5 x 5 squares of distinct words
# A..AB. The counts of the two builds must agree; the load (uptime) is printed before the
# figures.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane python3-networkx
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
base="$(bench_bin "${2:-build-base/bin}" tessellon-search)"
rounds="${ROUNDS:-3}"
bench_work
export LC_ALL=C

bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"
words_dat=$(dpkg -L python3-networkx | grep '/words_dat.txt.gz$' | head -1)
zcat "$words_dat" | grep -v '^\*' | cut -c1-5 >"$work/sgb.txt"
"$bin/tessellon-dict" convert "$work/sgb.txt" "$work/sgb.dic" --yes >/dev/null

cases=(
  "symmetric 5 x 5 A..AB|$dic|--all 5 --from A --to AB"
  "double 6 x 6 X..Y|$dic|--all 6 --double --from X --to Y"
  "rectangles 5 x 6 CUSSES..CUSTER|$dic|--all 6 --rows 5 --from CUSSES --to CUSTER"
  "rectangles 6 x 7 CLAMBER..CLAMOUR|$dic|--all 7 --rows 6 --from CLAMBER --to CLAMOUR"
  "cubes of order 5, GraphBase words|$work/sgb.dic|--all 5 --cube"
  "cubes of order 5, GraphBase words, distinct|$work/sgb.dic|--all 5 --cube --distinct"
  "cubes of order 6, huge to level 70, S..SH|$dic|--levels /usr/share/dict/scowl --max-level 70 --all 6 --cube --from S --to SH"
  "pattern H...../.E..../..A.../...R../....T./.....S|$dic|--pattern H...../.E..../..A.../...R../....T./.....S"
  "double pattern HEART/...../...../...../.....|$dic|--double --pattern HEART/...../...../...../....."
  "include HEARTS, every 6 x 6 square|$dic|--include HEARTS"
  "include SPARES, rectangles 5 x 6 CUSSES..CUSTER|$dic|--all 6 --rows 5 --include SPARES --from CUSSES --to CUSTER"
  "distinct symmetric 5 x 5 A..AB|$dic|--all 5 --distinct --from A --to AB"
)
chosen() {
  [ -z "${CASES:-}" ] && return 0
  local name
  for name in $CASES; do [[ "$1" == "$name "* ]] && return 0; done
  return 1
}

echo "new: $bin"
echo "old: $base"
echo "== wall time, whole process, one thread, interleaved rounds"
bench_load
for entry in "${cases[@]}"; do
  chosen "$entry" || continue
  IFS='|' read -r name on args <<<"$entry"
  bench_side_by_side "$base" "$bin" "$on" "$rounds" "$name|--threads 1 $args --format count"
done

if [ "${CACHEGRIND:-0}" = 1 ]; then
  scripts/install-packages valgrind
  echo "== instructions (valgrind --tool=cachegrind), whole process, one thread"
  bench_load
  printf '%-52s %16s | %16s  %s\n' case before after "(after / before)"
  for entry in "${cases[@]}"; do
    chosen "$entry" || continue
    IFS='|' read -r name on args <<<"$entry"
    counts=()
    for build in "$base" "$bin"; do
      read -r -a words <<<"$args"
      valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$build/tessellon-search" --dic "$on" --threads 1 "${words[@]}" --format count \
        >/dev/null 2>"$work/cachegrind"
      counts+=("$(sed -n 's/.*I *refs: *//p' "$work/cachegrind" | tr -d ,)")
    done
    printf '%-52s %16s | %16s  (%.4f x)\n' "$name" "${counts[0]}" "${counts[1]}" \
      "$(awk -v a="${counts[1]}" -v b="${counts[0]}" 'BEGIN { print a / b }')"
  done
fi
