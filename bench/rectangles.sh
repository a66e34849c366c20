#!/usr/bin/env bash
# Which word rectangles normalised wbritish-insane holds: for every shape of M rows of N
# letters, 2 <= M <= N <= 10 (an N x M rectangle is an M x N one turned), ordered by area,
# a rectangle (distinct words) and the time to the first found, or "none" after a whole
# search, or "not finished" with how many first rows were searched in the time and the time
# that rate needs for all of them.
#   bench/rectangles.sh [BIN_DIR]          (BIN_DIR defaults to build/bin)
# First the search of every first row in order (--all N --rows M --format squares, on JOBS
# threads) for QUICK seconds: where rectangles are many, its first line comes at once. Else
# the first rows (the N-letter words) are shuffled (a fixed seed) and dealt to JOBS one-thread
# searches (tessellon-search --rows M --format count -, its first rows from standard input),
# so that no long search of one first row holds up the others; the first row counted with
# rectangles stops them all, and a search of that row alone gives its first rectangle.
# Environment: LIMIT=S seconds for each shape of area 56 (7 x 8) and more (default 120),
# SMALL_LIMIT=S for the smaller ones (default 300), QUICK=S (default 20); JOBS=N (default:
# every core); WORK=DIR keeps the dictionary made here. Every search runs at nice 19. Prints
# a Markdown table; a time is the wall time to the rectangle, or of the whole search.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wbritish-insane
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
limit="${LIMIT:-120}"
small_limit="${SMALL_LIMIT:-300}"
quick="${QUICK:-20}"
jobs="${JOBS:-$(nproc)}"
bench_work
export LC_ALL=C

bench_normalise_list "$insane" "$work/norm-insane.txt"
"$bin/tessellon-dict" convert "$work/norm-insane.txt" "$work/norm-insane.dic" --yes >/dev/null
echo "wbritish-insane, normalised: $(wc -l <"$work/norm-insane.txt") words;" \
  "$jobs one-thread searches, nice 19; load: $(uptime | sed 's/.*load average: //')"
echo
echo "| shape | area | words of N, of M letters | rectangle | time |"
echo "|---|---|---|---|---|"

nanoseconds() { date +%s%N; }
# first_line COMMAND...: the first line COMMAND writes (empty if none); COMMAND is then stopped
# (it might find nothing more to write for a long time, and only then see the reader gone).
first_line() {
  local pid line=""
  rm -f "$work/fifo"
  mkfifo "$work/fifo"
  "$@" >"$work/fifo" &
  pid=$!
  IFS= read -r line <"$work/fifo" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%s' "$line"
}
# The first rows counted so far, and the first one with rectangles (empty: none yet).
rows_done() { cat "$work"/out.* 2>/dev/null | wc -l; }
row_found() { cat "$work"/out.* 2>/dev/null | awk -F '\t' '$2 > 0 { print $1; exit }'; }

shapes=$(for m in $(seq 2 10); do
  for n in $(seq "$m" 10); do echo "$((m * n)) $m $n"; done
done | sort -n -k1,1 -k2,2)
while read -r area m n; do
  cap=$small_limit
  [ "$area" -ge 56 ] && cap=$limit
  grep -x "[a-z]\{$n\}" "$work/norm-insane.txt" |
    awk 'BEGIN { srand(1) } { printf "%.9f\t%s\n", rand(), $0 }' | sort | cut -f2 >"$work/rows"
  words_n=$(wc -l <"$work/rows")
  words_m=$(grep -c -x "[a-z]\{$m\}" "$work/norm-insane.txt" || true)
  rm -f "$work"/out.* "$work"/part.*
  start=$(nanoseconds)
  rectangle=$(first_line timeout -s TERM "$quick" nice -n 19 "$bin/tessellon-search" \
    --dic "$work/norm-insane.dic" --all "$n" --rows "$m" --format squares --threads "$jobs" \
    --no-progress 2>/dev/null)
  found=""
  done_rows=0
  if [ -z "$rectangle" ]; then
    awk -v jobs="$jobs" -v dir="$work" '{ print > (dir "/part." (NR % jobs)) }' "$work/rows"
    pids=()
    for part in "$work"/part.*; do
      nice -n 19 "$bin/tessellon-search" --dic "$work/norm-insane.dic" --rows "$m" \
        --format count --threads 1 --no-progress - <"$part" >"$work/out.${part##*.}" 2>/dev/null &
      pids+=($!)
    done
    while :; do
      sleep 0.2
      found=$(row_found)
      [ -n "$found" ] && break
      running=0
      for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=1; done
      [ "$running" -eq 0 ] && break
      [ $(($(nanoseconds) - start)) -ge $((cap * 1000000000)) ] && break
    done
    done_rows=$(rows_done)
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
  fi
  end=$(nanoseconds)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
  if [ -n "$rectangle" ]; then
    result="\`$rectangle\`"
  elif [ -n "$found" ]; then
    rectangle=$(first_line timeout -s TERM "$cap" nice -n 19 "$bin/tessellon-search" \
      --dic "$work/norm-insane.dic" --rows "$m" --format squares --threads "$jobs" \
      --no-progress "$found" 2>/dev/null)
    result="\`${rectangle:-$found ...}\`"
  elif [ "$done_rows" -ge "$words_n" ]; then
    result="none"
  else
    projected=$(awk -v s="$seconds" -v d="$done_rows" -v all="$words_n" \
      'BEGIN { if (d == 0) print "no first row done";
             else printf "about %.0f hours for all at that rate", s * all / d / 3600 }')
    result="not finished: $done_rows of $words_n first rows, none with a rectangle; $projected"
  fi
  echo "| $m x $n | $area | $words_n, $words_m | $result | $seconds s |"
done <<<"$shapes"
