#!/usr/bin/env bash
# Which word rectangles normalised wbritish-insane holds: for every shape of M rows of N
# letters, 2 <= M <= N <= 10 (an N x M rectangle is an M x N one turned), ordered by area, the
# first rectangle found (the tool's squares form, first in the order of an --all run, taken
# with head -1), or "none" after a whole search, or "not finished" with how many first words
# the search got through in its time and the time its progress projects for all of them.
#   bench/rectangles.sh [BIN_DIR]          (BIN_DIR defaults to build/bin)
# Environment: LIMIT=S seconds for each shape of area 56 (7 x 8) and more (default 120),
# SMALL_LIMIT=S for the smaller ones (default 900, in practice never reached); THREADS=N
# (default: every core); WORK=DIR keeps the dictionary made here. Every search runs at
# nice 19. Prints a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wbritish-insane
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
limit="${LIMIT:-120}"
small_limit="${SMALL_LIMIT:-900}"
threads="${THREADS:-$(nproc)}"
bench_work
export LC_ALL=C

tr A-Z a-z <"$insane" | grep -x '[a-z][a-z]*' | sort -u >"$work/norm-insane.txt"
"$bin/tessellon-dict" convert "$work/norm-insane.txt" "$work/norm-insane.dic" --yes >/dev/null
echo "wbritish-insane, normalised: $(wc -l <"$work/norm-insane.txt") words;" \
  "$threads threads, nice 19; load: $(uptime | sed 's/.*load average: //')"
echo
echo "| shape | area | words of N, of M letters | first rectangle found | time |"
echo "|---|---|---|---|---|"
shapes=$(for m in $(seq 2 10); do
  for n in $(seq "$m" 10); do echo "$((m * n)) $m $n"; done
done | sort -n -k1,1 -k2,2)
while read -r area m n; do
  cap=$small_limit
  [ "$area" -ge 56 ] && cap=$limit
  start=$(date +%s%N)
  set +e
  timeout -s TERM "$cap" nice -n 19 "$bin/tessellon-search" --dic "$work/norm-insane.dic" \
    --all "$n" --rows "$m" --format squares --threads "$threads" --progress \
    2>"$work/err" | head -1 >"$work/first"
  status=${PIPESTATUS[0]}
  set -e
  end=$(date +%s%N)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
  words_n=$(grep -c "^[a-z]\{$n\}\$" "$work/norm-insane.txt" || true)
  words_m=$(grep -c "^[a-z]\{$m\}\$" "$work/norm-insane.txt" || true)
  if [ -s "$work/first" ]; then
    result="\`$(cat "$work/first")\`"
  elif [ "$status" -eq 0 ]; then
    result="none"
  else
    # The last progress line: "K of T first words, ..., about H:MM:SS left".
    progress=$(grep ' first words' "$work/err" | tail -1 | sed 's/^tessellon-search: //')
    result="not finished: ${progress:-no first word done}"
  fi
  echo "| $m x $n | $area | $words_n, $words_m | $result | $seconds s |"
done <<<"$shapes"
