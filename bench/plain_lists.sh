#!/usr/bin/env bash
# Plain word lists: their load, the runs of tessellon-search on them, and folding, this build
# beside a base build in interleaved rounds; each figure is the median over the rounds
# (milliseconds), the ratio the new build's over the base build's, the load stated before and
# after.
#   bench/plain_lists.sh [BASE_BIN] [NEW_BIN] [ROUNDS]
# Defaults: build-base/bin, build/bin, 11 rounds. WORK=DIR keeps the normalised lists.
#
# - dictionary_bench on british-english-insane and american-english-huge: reading the file's
#   bytes into memory, the window's plain-text load, and (the new build only) reading the
#   bytes as a load reads them (into memory of their own) and that read with the entries
#   built from the bytes, on one thread and on all threads;
# - tessellon-search --format count on a plain list, whole runs (start, load, search): a fixed
#   word (QUIET) and --all 3, on british-english-insane as Debian ships it and on its
#   normalised text (lower case, letters only, sorted, unique: what a solver that keeps the
#   lines of one length reads), and on the normalised text's compressed form;
# - folding (when the base build has --fold, for both builds): the fixed-word run,
#   `tessellon-dict info` and `tessellon-dict convert` of british-english-insane with --fold
#   against the same without it, on all processors and on one (taskset to one CPU, which the
#   tools take as their thread limit).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wbritish-insane wamerican-huge
base="$(bench_bin "${1:-build-base/bin}" dictionary_bench tessellon-dict tessellon-search)"
new="$(bench_bin "${2:-build/bin}" dictionary_bench tessellon-dict tessellon-search)"
rounds="${3:-11}"
export LC_ALL=C
bench_work
bench_normalise "$new/tessellon-dict" >/dev/null
norm="$work/norm-insane.txt"

declare -A figures
add() { figures["$1"]+="$2 "; }
# timed KEY COMMAND...: the wall time of COMMAND (output thrown away) to KEY, its processor
# time (user and system, all its threads) to "KEY cpu", both in ms.
timed() {
  local key="$1" took
  shift
  took=$({ TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1)
  add "$key" "$(awk '{ printf "%.1f", $1 * 1000 }' <<<"$took")"
  add "$key cpu" "$(awk '{ printf "%.1f", ($2 + $3) * 1000 }' <<<"$took")"
}
# take OUTPUT PATTERN: the number that PATTERN (sed, one group) takes out of OUTPUT.
take() { sed -n "s/$2/\1/p" <<<"$1" | head -1; }

base_folds=
"$base/tessellon-dict" info --fold "$work/norm-huge.txt" >/dev/null 2>&1 && base_folds=yes
echo "load before: $(uptime)"
for _ in $(seq "$rounds"); do
  for side in base new; do
    bin="${!side}"
    for list in insane huge; do
      out=$("$bin/dictionary_bench" "${!list}" --runs 3)
      add "$side $list read" "$(take "$out" '^plain-text load: .*reading its bytes: \([0-9.]*\) ms.*')"
      add "$side $list load" "$(take "$out" '^plain-text load: *\([0-9.]*\) ms.*')"
      if [ "$side" = new ]; then
        add "new $list read-large" "$(take "$out" '^reading as a load reads: *\([0-9.]*\) ms.*')"
        add "new $list build-1" "$(take "$out" '^read and build, one thread: *\([0-9.]*\) ms.*')"
        add "new $list build-1 cpu" "$(take "$out" '^the same in processor time: *\([0-9.]*\) ms.*')"
        add "new $list read-large cpu" "$(take "$out" "^the same in processor time: .*reading's \\([0-9.]*\\) ms.*")"
        add "new $list build-all" "$(take "$out" '^read and build, *[0-9]* threads: *\([0-9.]*\) ms.*')"
      fi
    done
    for text in insane norm; do
      file=$insane
      [ $text = norm ] && file=$norm
      timed "$side $text word" "$bin/tessellon-search" --dic "$file" --format count QUIET
      timed "$side $text all3" "$bin/tessellon-search" --dic "$file" --format count --all 3
    done
    timed "$side dic word" "$bin/tessellon-search" --dic "$work/norm-insane.dic" --format count QUIET
    timed "$side dic all3" "$bin/tessellon-search" --dic "$work/norm-insane.dic" --format count --all 3
    if [ "$side" = new ] || [ -n "$base_folds" ]; then
      for cpus in all one; do
        pin=()
        [ $cpus = one ] && pin=(taskset -c 0)
        for fold in plain fold; do
          key=$cpus
          folding=()
          [ $fold = fold ] && key+=" fold" && folding=(--fold)
          timed "$side $key word" "${pin[@]}" "$bin/tessellon-search" "${folding[@]}" \
            --dic "$insane" --format count QUIET
          timed "$side $key info" "${pin[@]}" "$bin/tessellon-dict" info "${folding[@]}" "$insane"
          timed "$side $key convert" "${pin[@]}" "$bin/tessellon-dict" convert "${folding[@]}" \
            "$insane" "$work/convert.dic" --yes
        done
      done
    fi
  done
done
echo "load after:  $(uptime)"
echo "$rounds interleaved rounds; medians in ms; threads: $(nproc) usable"
median() { bench_median <<<"${figures["$1"]:-}" || true; }
row() {  # row LABEL KEY: base, new and new/base of KEY
  local b n
  b=$(median "base $2")
  n=$(median "new $2")
  printf '%-58s %9s %9s %9s\n' "$1" "${b:--}" "$n" \
    "$([ -n "$b" ] && awk -v b="$b" -v n="$n" 'BEGIN { printf "%.3f", n / b }' || echo -)"
}
printf '%-58s %9s %9s %9s\n' "figure" "base" "new" "new/base"
for list in insane huge; do
  row "$list: reading the bytes" "$list read"
  row "$list: reading the bytes as a load reads them" "$list read-large"
  row "$list: window's plain-text load" "$list load"
  row "$list: read and build, one thread" "$list build-1"
  row "$list:   the same in processor time" "$list build-1 cpu"
  row "$list:   reading in processor time" "$list read-large cpu"
  row "$list: read and build, all threads" "$list build-all"
done
row "search QUIET, british-english-insane as shipped" "insane word"
row "  (processor time)" "insane word cpu"
row "search QUIET, its normalised text" "norm word"
row "  (processor time)" "norm word cpu"
row "search QUIET, the normalised text compressed" "dic word"
row "  (processor time)" "dic word cpu"
row "search --all 3, british-english-insane as shipped" "insane all3"
row "  (processor time)" "insane all3 cpu"
row "search --all 3, its normalised text" "norm all3"
row "  (processor time)" "norm all3 cpu"
row "search --all 3, the normalised text compressed" "dic all3"
row "  (processor time)" "dic all3 cpu"
for cpus in all one; do
  on="all processors"
  [ $cpus = one ] && on="one processor"
  for what in word info convert; do
    case $what in
      word) label="search QUIET" ;;
      info) label="tessellon-dict info" ;;
      convert) label="tessellon-dict convert" ;;
    esac
    row "$label, british-english-insane, $on" "$cpus $what"
    row "  (processor time)" "$cpus $what cpu"
    row "  the same with --fold" "$cpus fold $what"
    row "  (processor time)" "$cpus fold $what cpu"
  done
done
echo
for list in insane huge; do
  r=$(median "new $list read-large")
  awk -v r="$r" -v one="$(median "new $list build-1")" -v all="$(median "new $list build-all")" \
    -v l="$list" 'BEGIN { printf "%s: read and build = %.2f x reading (one thread), %.2f x (all)\n", l, one / r, all / r }'
  awk -v r="$(median "new $list read-large cpu")" -v one="$(median "new $list build-1 cpu")" \
    -v l="$list" 'BEGIN { if (r > 0) printf "%s: in processor time, one thread: %.2f x reading\n", l, one / r }'
done
for what in word all3; do
  awk -v b="$(median "base norm $what")" -v n="$(median "new norm $what")" \
    -v bc="$(median "base norm $what cpu")" -v nc="$(median "new norm $what cpu")" -v w="$what" \
    'BEGIN { printf "search %s on the normalised text: %.3f of the base build (wall), %.3f (processor)\n", w, n / b, nc / bc }'
done
# fold_ratio SIDE: each folded run over the same run without --fold, wall and processor time.
fold_ratio() {
  local cpus what
  for cpus in all one; do
    for what in word info convert; do
      awk -v s="$1" -v c="$cpus" -v w="$what" \
        -v f="$(median "$1 $cpus fold $what")" -v p="$(median "$1 $cpus $what")" \
        -v fc="$(median "$1 $cpus fold $what cpu")" -v pc="$(median "$1 $cpus $what cpu")" \
        'BEGIN { if (p > 0 && pc > 0) printf "folding (%s, %s processors): %s --fold %.2f x without (processor time %.2f x)\n", s, c, w, f / p, fc / pc }'
    done
  done
}
if [ -n "$base_folds" ]; then fold_ratio base; fi
fold_ratio new
