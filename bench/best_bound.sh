#!/usr/bin/env bash
# The branch and bound of --best beside the plain rising-levels hunt: the best double squares
# of normalised wamerican-huge by SCOWL's levels, each hunt run by this build and by a build
# without the bound (OLD_BIN, e.g. one of commit 7aa8fd8), in interleaved rounds, medians, with
# the machine's load; both must write the same squares, byte for byte:
#   OLD_BIN=DIR bench/best_bound.sh [BIN_DIR]      (BIN_DIR defaults to build/bin)
# Environment: ROUNDS=N (default 3); K=N squares per hunt (default 1); HUNTS: the hunts, each
# "ORDER" or "ORDER:FROM:TO" (a range of first words), default "5 6 7:bab:bad"; THREADS=N
# (default: every core); WORK=DIR keeps the dictionaries made here.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane scowl  # bench_normalise makes both
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
old="$(bench_bin "${OLD_BIN:?OLD_BIN=DIR: a tessellon-search without the bound}" tessellon-search)"
rounds="${ROUNDS:-3}"
k="${K:-1}"
scowl=/usr/share/dict/scowl
bench_work
export LC_ALL=C

bench_normalise "$bin/tessellon-dict"
dic="$work/norm-huge.dic"

# seconds OUT COMMAND...: the wall time of COMMAND in seconds, its output into OUT.
seconds() {
  local out=$1 start end
  shift
  start=$(date +%s%N)
  "$@" >"$out"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

for hunt in ${HUNTS:-5 6 7:bab:bad}; do
  IFS=: read -r n from to <<<"$hunt"
  args=(--double --all "$n")
  [ -n "${from:-}" ] && args+=(--from "$from" --to "$to")
  [ -n "${THREADS:-}" ] && args+=(--threads "$THREADS")
  echo
  echo "== double $n x $n${from:+, first words $from to $to}: --best $k, nice -n 10, $rounds rounds"
  echo "   (load: $(uptime | sed 's/.*load average: //'))"
  new_times=()
  old_times=()
  for ((r = 0; r < rounds; r++)); do
    old_times+=("$(seconds "$work/old" nice -n 10 "$old/tessellon-search" -d "$dic" \
      --levels "$scowl" --best "$k" --format squares --no-progress "${args[@]}")")
    new_times+=("$(seconds "$work/new" nice -n 10 "$bin/tessellon-search" -d "$dic" \
      --levels "$scowl" --best "$k" --format squares --no-progress "${args[@]}")")
    if ! cmp -s "$work/old" "$work/new"; then
      echo "the two builds' squares differ:" >&2
      diff "$work/old" "$work/new" >&2 || true
      exit 1
    fi
  done
  a=$(printf '%s\n' "${old_times[@]}" | bench_median)
  b=$(printf '%s\n' "${new_times[@]}" | bench_median)
  sed 's/^/   /' "$work/new"
  echo "without the bound: $a s   with it: $b s   ratio $(awk -v a="$a" -v b="$b" \
    'BEGIN { printf "%.2f", a / b }')   (medians; load after: $(uptime | sed 's/.*load average: //'))"
done
