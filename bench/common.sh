# shellcheck shell=bash
# Setup shared by the benchmark scripts, sourced after `set -euo pipefail` and the `cd` to the
# top of the tree:  . bench/common.sh

# Debian's large word lists (packages wamerican-huge, wbritish-insane) the figures are measured on.
huge=/usr/share/dict/american-english-huge
insane=/usr/share/dict/british-english-insane

# bench_bin DIR PROGRAM...: stops with a message unless every PROGRAM is built in DIR; prints
# DIR as an absolute path.
bench_bin() {
  local dir="$1" program
  shift
  for program in "$@"; do
    if [ ! -x "$dir/$program" ]; then
      echo "$program not found in $dir: build it first (cmake --build --preset default;" \
        "a baseline in build-base/bin: bench/base.sh [REV])" >&2
      exit 2
    fi
  done
  (cd "$dir" && pwd)
}

# bench_work: sets work to $WORK (made if missing, kept) or to a temporary folder removed at
# exit.
bench_work() {
  if [ -n "${WORK:-}" ]; then
    work="$WORK"
    mkdir -p "$work"
  else
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
  fi
}

# bench_normalise TOOL [NOTE]: writes the normalised form of each large list (lower case,
# letters only, sorted, unique) to $work/norm-huge.txt and $work/norm-insane.txt, and its
# compressed form beside it (.dic) made by TOOL (tessellon-dict); prints each list's word
# count, then NOTE.
bench_normalise() {
  local tool="$1" note="${2:-}" name list
  for name in huge insane; do
    list=$huge
    [ $name = insane ] && list=$insane
    bench_normalise_list "$list" "$work/norm-$name.txt"
    "$tool" convert "$work/norm-$name.txt" "$work/norm-$name.dic" --yes >/dev/null
    echo "$name: $(wc -l <"$work/norm-$name.txt") words${note:+ $note}"
  done
}

# bench_normalise_list LIST OUT: writes LIST's normalised form (lower case, letters only,
# sorted in byte order, unique) to OUT.
bench_normalise_list() {
  tr A-Z a-z <"$1" | grep -x '[a-z][a-z]*' | LC_ALL=C sort -u >"$2"
}

# bench_hunt_dictionary TOOL_DIR OUT PACKAGE LIST: a long hunt's dictionary, made once: installs
# PACKAGE, normalises /usr/share/dict/LIST into OUT/LIST.txt and converts that into
# OUT/words.Dic with TOOL_DIR's tessellon-dict; left as it is when OUT/words.Dic is there.
bench_hunt_dictionary() {
  [ -s "$2/words.Dic" ] && return 0
  scripts/install-packages "$3"
  bench_normalise_list "/usr/share/dict/$4" "$2/$4.txt"
  "$1/tessellon-dict" convert "$2/$4.txt" "$2/words.Dic"
}

# bench_seconds COMMAND...: runs COMMAND with its output thrown away and prints its wall time
# in seconds; bench_median: the median of the numbers on standard input.
bench_seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}
bench_median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# bench_timed COMMAND...: runs COMMAND with its standard output into $work/last and prints its
# wall time in seconds (three decimals).
bench_timed() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/last"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
# bench_count: the sum of the last tab-separated field of $work/last (the squares or grids of
# a --format count output).
bench_count() { awk -F '\t' '{ s += $NF } END { print s + 0 }' "$work/last"; }
# bench_load: the load averages, for the line before a part's figures.
bench_load() { echo "   (load: $(uptime | sed 's/.*load average: //'))"; }

# bench_side_by_side BASE_DIR BIN_DIR DIC ROUNDS 'NAME|ARGS'...: each case's tessellon-search
# of BASE_DIR and of BIN_DIR, whole process, on DIC, in ROUNDS interleaved rounds; prints per
# case the two medians in seconds, BIN_DIR's time over BASE_DIR's and the two counts (the sum
# of a --format count output's last fields), which must agree.
bench_side_by_side() {
  local base="$1" bin="$2" dic="$3" rounds="$4" entry b a count_before count_after
  local -a args before after
  shift 4
  printf '%-40s %10s | %10s  %s\n' "case (median of $rounds)" "baseline" "this build" \
    "(this / baseline)  counts"
  for entry in "$@"; do
    read -r -a args <<<"${entry#*|}"
    before=()
    after=()
    for _ in $(seq "$rounds"); do
      before+=("$(bench_timed "$base/tessellon-search" --dic "$dic" "${args[@]}")")
      count_before=$(bench_count)
      after+=("$(bench_timed "$bin/tessellon-search" --dic "$dic" "${args[@]}")")
      count_after=$(bench_count)
    done
    b=$(printf '%s\n' "${before[@]}" | bench_median)
    a=$(printf '%s\n' "${after[@]}" | bench_median)
    printf '%-40s %8s s | %8s s  (%.2f x)  %s | %s%s\n' "${entry%%|*}" "$b" "$a" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$count_before" "$count_after" \
      "$([ "$count_before" = "$count_after" ] || echo '  COUNTS DIFFER')"
  done
}
