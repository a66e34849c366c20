#!/usr/bin/env bash
# Word squares in the languages Debian ships word lists for, folded into a to z:
#   bench/languages.sh [BIN_DIR] [BASELINE_BIN_DIR]     (defaults: build/bin, /work/baseline/bin)
# Environment: ROUNDS=N (default 5) for the times, WORK=DIR keeps the folded dictionaries,
# LISTS="ngerman french ..." a part of the lists, SIZES="4 5" the square sizes counted.
#
# For each list: the encoding taken, the words folded, merged and skipped (tessellon-dict info
# --fold), the entries of the folded dictionary, and the number of squares of each size
# (tessellon-search --all N --format count, summed over the first words). Then the first
# 5 x 5 square of each list, and the time of `convert --fold` against a plain convert of the
# same list (this build and the baseline build, interleaved rounds, medians, the load before
# and after). German is folded with --fold=de (ä as ae), every other list with the default rule.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wngerman wfrench wspanish witalian wportuguese wbrazilian wdutch \
  wdanish wnorwegian wswedish wpolish wcatalan
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
base="$(bench_bin "${2:-/work/baseline/bin}" tessellon-dict)"
rounds="${ROUNDS:-5}"
sizes="${SIZES:-4 5}"
lists="${LISTS:-ngerman french spanish italian portuguese brazilian dutch danish bokmaal nynorsk swedish polish catalan}"
bench_work
export LC_ALL=C

rule_of() { [ "$1" = ngerman ] && echo "--fold=de" || echo "--fold"; }

echo "== lists (load: $(uptime))"
printf '%-11s %-11s %8s %8s %7s %7s %9s' list encoding lines folded merged skipped entries
for n in $sizes; do printf ' %12s' "${n}x${n}"; done
echo
for name in $lists; do
  list=/usr/share/dict/$name
  rule=$(rule_of "$name")
  "$bin/tessellon-dict" convert "$rule" "$list" "$work/$name.dic" --yes >/dev/null
  info=$("$bin/tessellon-dict" info "$rule" "$list")
  field() { awk -F': ' -v k="$1" '$1 == k { print $2 }' <<<"$info" | awk '{ print $1 }'; }
  printf '%-11s %-11s %8s %8s %7s %7s %9s' "$name" "$(field encoding)" "$(wc -l <"$list")" \
    "$(field 'words folded')" "$(field 'words merged')" "$(field 'words skipped')" \
    "$(field entries)"
  for n in $sizes; do
    count=$("$bin/tessellon-search" --dic "$work/$name.dic" --all "$n" --format count |
      awk -F'\t' '{ s += $2 } END { printf "%.0f", s }')
    printf ' %12s' "$count"
  done
  echo
done

echo
echo "== the first 5 x 5 square of each list"
for name in $lists; do
  printf '%-11s %s\n' "$name" \
    "$("$bin/tessellon-search" --dic "$work/$name.dic" --all 5 --format squares --threads 1 |
      head -1)"
done

echo
echo "== convert --fold against a plain convert (median of $rounds, seconds)"
echo "load before: $(uptime)"
declare -A times
for ((round = 0; round < rounds; round++)); do
  for name in $lists; do
    list=/usr/share/dict/$name
    times["$name|base"]+="$(bench_seconds "$base/tessellon-dict" convert "$list" "$work/t.dic" --yes) "
    times["$name|plain"]+="$(bench_seconds "$bin/tessellon-dict" convert "$list" "$work/t.dic" --yes) "
    times["$name|fold"]+="$(bench_seconds "$bin/tessellon-dict" convert "$(rule_of "$name")" "$list" \
      "$work/t.dic" --yes) "
  done
done
echo "load after:  $(uptime)"
printf '%-11s %10s %10s %10s %12s\n' list baseline plain fold 'fold/plain'
for name in $lists; do
  b=$(bench_median <<<"${times["$name|base"]}")
  p=$(bench_median <<<"${times["$name|plain"]}")
  f=$(bench_median <<<"${times["$name|fold"]}")
  printf '%-11s %10s %10s %10s %11s x\n' "$name" "$b" "$p" "$f" \
    "$(awk -v f="$f" -v p="$p" 'BEGIN { printf "%.2f", f / p }')"
done
echo "this build: $bin; baseline: $base"
