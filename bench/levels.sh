#!/usr/bin/env bash
# Word levels: the cost of reading SCOWL's lists, and the best squares of normalised
# wamerican-huge by SCOWL's levels (--best), with the time of each hunt beside its last level
# alone (what the search at rising levels costs over one search at the level that decides):
#   bench/levels.sh [BIN_DIR]           (BIN_DIR defaults to build/bin)
# Environment: ROUNDS=N rounds for the load's medians (default 5), HUNT_ROUNDS=N for the
# hunts' (default 3; 1 for a hunt over a minute); K=N squares per hunt (default 1);
# ORDERS="5 6 7 8 9" the symmetric orders, DOUBLES="5 6 7" the double ones (empty: none); LIMIT=SECONDS
# bounds each hunt (default 900; a hunt cut short says so); WORK=DIR keeps the dictionaries
# made here (default: a temporary folder, removed at the end).
#
# The hunts run on every core with nice -n 10; the machine may be shared, so the load
# (uptime) is printed before each part, and the load comparison runs in interleaved rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane scowl  # bench_normalise makes both
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
rounds="${ROUNDS:-5}"
k="${K:-1}"
limit="${LIMIT:-900}"
scowl=/usr/share/dict/scowl
bench_work
export LC_ALL=C

# Wall time of "$@" in seconds (three decimals), its output into $work/last.
seconds() {
  local start end status=0
  start=$(date +%s%N)
  "$@" >"$work/last" 2>"$work/err" || status=$?
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
  return $status
}

echo "== Normalised lists (tr A-Z a-z | grep -x '[a-z][a-z]*' | sort -u), compressed form"
bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"
echo "scowl: $(ls "$scowl" | wc -l) lists, $(cat "$scowl"/* | wc -l) lines, $(du -sh "$scowl" | cut -f1)"

echo
echo "== Reading the levels: tessellon-dict words on a one-word list, with and without"
echo "   --levels $scowl ($rounds interleaved rounds, medians)"
bench_load
echo cat >"$work/one.txt"
with=()
without=()
for ((r = 0; r < rounds; r++)); do
  without+=("$(seconds "$bin/tessellon-dict" words "$work/one.txt")")
  with+=("$(seconds "$bin/tessellon-dict" words "$work/one.txt" --levels "$scowl")")
done
a=$(printf '%s\n' "${without[@]}" | bench_median)
b=$(printf '%s\n' "${with[@]}" | bench_median)
echo "without: $a s   with: $b s   the levels: $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b - a }') s"

# hunt NAME ARGS...: the best K squares, the levels it searched, the square(s) found; then
# the whole hunt and its last level alone (--max-level, --format count) in interleaved rounds
# (HUNT_ROUNDS, default 3; one when the first hunt took over a minute), medians.
hunt() {
  local name=$1 time status=0 last r whole=() alone=()
  shift
  echo
  echo "== $name: tessellon-search --best $k $* (every core, nice -n 10, at most $limit s)"
  bench_load
  time=$(seconds nice -n 10 timeout "$limit" "$bin/tessellon-search" -d "$dic" \
    --levels "$scowl" --best "$k" --no-progress "$@") || status=$?
  sed -n '/^Words up to level/p' "$work/last"
  sed -n '/^#/,/^$/p' "$work/last" | sed '/^$/d'
  if grep -q '^No solutions found' "$work/last"; then echo "no square"; fi
  if [ $status -ne 0 ]; then
    echo "cut short after $time s (status $status): $(tail -1 "$work/err")"
    return
  fi
  last=$(sed -n 's/^Words up to level \([0-9]*\):.*/\1/p' "$work/last" | tail -1)
  whole+=("$time")
  local rounds_here="${HUNT_ROUNDS:-3}"
  if awk -v t="$time" 'BEGIN { exit !(t > 60) }'; then rounds_here=1; fi
  for ((r = 0; r < rounds_here; r++)); do
    alone+=("$(seconds nice -n 10 "$bin/tessellon-search" -d "$dic" --levels "$scowl" \
      --max-level "$last" --format count --no-progress "$@")")
    ((r + 1 < rounds_here)) || break
    whole+=("$(seconds nice -n 10 "$bin/tessellon-search" -d "$dic" --levels "$scowl" \
      --best "$k" --no-progress "$@")")
  done
  local a b
  a=$(printf '%s\n' "${whole[@]}" | bench_median)
  b=$(printf '%s\n' "${alone[@]}" | bench_median)
  echo "whole hunt: $a s   its last level ($last) alone: $b s   ratio $(awk -v a="$a" -v b="$b" \
    'BEGIN { printf "%.2f", a / b }')   (medians of ${#whole[@]} and ${#alone[@]})"
}

for n in ${ORDERS-5 6 7 8 9}; do hunt "symmetric $n x $n" --all "$n"; done
for n in ${DOUBLES-5 6 7}; do hunt "double $n x $n" --double --all "$n"; done
