#!/usr/bin/env bash
# What --stats and --certificate cost, and that a run without them is as fast as before:
#   bench/records.sh [BASELINE_BIN_DIR]      (default build-base/bin)
# Environment: ROUNDS=N (default 5), WORK=DIR keeps the dictionary made here.
#
# On normalised wamerican-huge, each case runs in each round as: the baseline build, this
# build (build/bin) plain, with --stats=FILE, and with --certificate FILE (and --stats), in
# that order, the rounds interleaved; it prints per case the median wall time in seconds of
# each and its ratio to the baseline's (to this build's plain run where the baseline has not
# the case's options: "-"). The machine is shared: `uptime` is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge
base="$(bench_bin "${1:-build-base/bin}" tessellon-search)"
new="$(bench_bin build/bin tessellon-search tessellon-dict)"
rounds="${ROUNDS:-5}"
bench_work
export LC_ALL=C
dic="$work/norm-huge.dic"
if [ ! -f "$dic" ]; then
  bench_normalise_list "$huge" "$work/norm-huge.txt"
  "$new/tessellon-dict" convert "$work/norm-huge.txt" "$dic" --yes >/dev/null
fi
cores=$(nproc)
base_help="$("$base/tessellon-search" --help)"

# The cases: a name, then the arguments after --dic (the --format squares and count runs of
# --all, which a certificate takes).
cases=(
  "symmetric 6 x 6 count, first words to BZ, 1 thread|--threads 1 --all 6 --format count --to BZ"
  "double 6 x 6 count, first words X to Y, 1 thread|--threads 1 --all 6 --double --format count --from X --to Y"
  "rectangles 4 x 5 count, first words to AAL, 1 thread|--threads 1 --all 5 --rows 4 --format count --to AAL"
  "symmetric 5 x 5 squares, $cores threads|--threads $cores --all 5 --format squares"
)
variants=("baseline" "plain" "--stats" "--certificate")

run() {  # run VARIANT ARGS...
  local variant="$1"
  shift
  case $variant in
    baseline)
      local option
      for option in "$@"; do
        if [[ $option == --* ]] && ! grep -q -- "$option" <<<"$base_help"; then
          echo "-"  # the baseline has not this option
          return
        fi
      done
      bench_seconds "$base/tessellon-search" --dic "$dic" "$@"
      ;;
    plain) bench_seconds "$new/tessellon-search" --dic "$dic" "$@" ;;
    --stats) bench_seconds "$new/tessellon-search" --dic "$dic" "$@" --stats="$work/stats.txt" ;;
    --certificate)
      bench_seconds "$new/tessellon-search" --dic "$dic" "$@" --stats="$work/stats.txt" \
        --certificate "$work/cert.json"
      ;;
  esac
}

echo "load before: $(uptime)"
declare -A times
for ((round = 0; round < rounds; round++)); do
  for entry in "${cases[@]}"; do
    read -r -a args <<<"${entry#*|}"
    for variant in "${variants[@]}"; do
      times["$entry|$variant"]+="$(run "$variant" "${args[@]}") "
    done
  done
done
echo "load after:  $(uptime)"
printf '%-52s' "case (median of $rounds, seconds)"
for variant in "${variants[@]}"; do printf ' | %-18s' "$variant"; done
echo
for entry in "${cases[@]}"; do
  printf '%-52s' "${entry%%|*}"
  first=$(bench_median <<<"${times["$entry|baseline"]}")
  [ "$first" = "-" ] && first=$(bench_median <<<"${times["$entry|plain"]}")
  for variant in "${variants[@]}"; do
    m=$(bench_median <<<"${times["$entry|$variant"]}")
    if [ "$m" = "-" ]; then
      printf ' | %16s' "-"
    else
      printf ' | %6s (%5s x)' "$m" "$(awk -v a="$m" -v f="$first" 'BEGIN { printf "%.2f", a / f }')"
    fi
  done
  echo
done
