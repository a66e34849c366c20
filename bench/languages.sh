#!/usr/bin/env bash
# Word squares in the languages Debian ships word lists for, folded into a to z:
#   bench/languages.sh [BIN_DIR] [BASE_BIN_DIR]     (defaults: build/bin, build-base/bin)
# Environment: ROUNDS=N (default 5) for the times, WORK=DIR keeps the folded dictionaries,
# LISTS="ngerman french ..." a part of the lists, SIZES="4 5" the square sizes counted (none:
# SIZES=" "), CPUS="all one" the processors the times are taken on (one: taskset to one
# CPU, which the tools take as their thread limit).
#
# For each list: the encoding taken, the words folded, merged and skipped (tessellon-dict info
# --fold), the entries of the folded dictionary, and the number of squares of each size
# (tessellon-search --all N --format count, summed over the first words). Then the first
# 5 x 5 square of each list, and the time of `convert --fold` against a plain convert of the
# same list (this build and the base build, the base's fold too when it has --fold,
# interleaved rounds, medians, the load before and after). German is folded with --fold=de
# (ä as ae), every other list with the default rule.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wngerman wfrench wspanish witalian wportuguese wbrazilian wdutch \
  wdanish wnorwegian wswedish wpolish wcatalan
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
base="$(bench_bin "${2:-build-base/bin}" tessellon-dict)"
rounds="${ROUNDS:-5}"
cpus_list="${CPUS:-all one}"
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
echo "== convert --fold against a plain convert (median of $rounds; wall and CPU seconds)"
# wall_and_cpu COMMAND...: "WALL CPU" of one run (CPU: user and system time, which a machine
# shared with other work changes less than the wall time).
wall_and_cpu() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$t"
}
builds="base-plain plain fold"
if "$base/tessellon-dict" info --fold /usr/share/dict/spanish >/dev/null 2>&1; then
  builds="base-plain base-fold plain fold"
fi
echo "load before: $(uptime)"
declare -A wall cpu
for ((round = 0; round < rounds; round++)); do
  for cpus in $cpus_list; do
    pin=()
    [ "$cpus" = one ] && pin=(taskset -c 0)
    for name in $lists; do
      list=/usr/share/dict/$name
      for build in $builds; do
        case $build in
          base-plain) run=("$base/tessellon-dict" convert "$list" "$work/t.dic" --yes) ;;
          base-fold) run=("$base/tessellon-dict" convert "$(rule_of "$name")" "$list" "$work/t.dic" --yes) ;;
          plain) run=("$bin/tessellon-dict" convert "$list" "$work/t.dic" --yes) ;;
          fold) run=("$bin/tessellon-dict" convert "$(rule_of "$name")" "$list" "$work/t.dic" --yes) ;;
        esac
        read -r w c <<<"$(wall_and_cpu "${pin[@]}" "${run[@]}")"
        wall["$cpus|$name|$build"]+="$w "
        cpu["$cpus|$name|$build"]+="$c "
      done
    done
  done
done
echo "load after:  $(uptime)"
for cpus in $cpus_list; do
  echo "-- on $cpus processor(s): wall/CPU seconds; the fold over the plain convert of each build"
  line=$(printf '%-11s' list)
  for build in $builds; do line+=$(printf ' %17s' "$build"); done
  echo "$line   fold/plain wall, CPU (base; this build)"
  for name in $lists; do
    line=$(printf '%-11s' "$name")
    for build in $builds; do
      line+=$(printf ' %8s/%-8s' "$(bench_median <<<"${wall["$cpus|$name|$build"]}")" \
        "$(bench_median <<<"${cpu["$cpus|$name|$build"]}")")
    done
    ratios=""
    for side in base- ""; do
      [[ " $builds " == *" ${side}fold "* ]] || continue
      ratios+=$(awk -v fw="$(bench_median <<<"${wall["$cpus|$name|${side}fold"]}")" \
        -v pw="$(bench_median <<<"${wall["$cpus|$name|${side}plain"]}")" \
        -v fc="$(bench_median <<<"${cpu["$cpus|$name|${side}fold"]}")" \
        -v pc="$(bench_median <<<"${cpu["$cpus|$name|${side}plain"]}")" \
        'BEGIN { printf "   %.2f x, %.2f x", fw / pw, fc / pc }')
    done
    echo "$line$ratios"
  done
done
echo "this build: $bin; base: $base"
