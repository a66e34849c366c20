#!/usr/bin/env bash
# The census of Debian's English word lists: for each list, the number of symmetric word
# squares of each order 2 to 10 and of double word squares (2n different words) of each
# order 2 to 7, each beside the model's prediction (bench/census_model.awk), into a table and
# a plot of both:
#   bench/census_table.sh [BIN_DIR]       (BIN_DIR defaults to build/bin)
# Environment: OUT=DIR where census.tsv and census.png go (default docs/); LIMIT=S seconds
# at most for one count (default 1800; a count cut short is written as "-"); THREADS=N
# (default: every processor); SKIP=E skips a count whose model predicts more than E squares
# (default 1e10: at about 10^8 squares a second such a count takes hours), written as "-";
# LISTS="PACKAGE..." counts only those lists. Each list is normalised first
# (bench_normalise_list: lower case, letters only, sorted, unique).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
lists="${LISTS:-wamerican-small wamerican wamerican-large wamerican-huge wamerican-insane
wbritish-small wbritish wbritish-large wbritish-huge wbritish-insane miscfiles}"
# shellcheck disable=SC2086
scripts/install-packages $lists gnuplot-nox
bin="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
out="${OUT:-docs}"
limit="${LIMIT:-1800}"
threads="${THREADS:-$(nproc)}"
skip="${SKIP:-1e10}"
bench_work
export LC_ALL=C

# The file of each package's list.
list_file() {
  case "$1" in
    miscfiles) echo /usr/share/dict/web2 ;;
    wamerican) echo /usr/share/dict/american-english ;;
    wbritish) echo /usr/share/dict/british-english ;;
    wamerican-*) echo "/usr/share/dict/american-english-${1#wamerican-}" ;;
    wbritish-*) echo "/usr/share/dict/british-english-${1#wbritish-}" ;;
  esac
}
name_of() { [ "$1" = miscfiles ] && echo web2 || echo "$1"; }

table="$out/census.tsv"
printf 'list\tshape\torder\twords\tsquares\tmodel\tseconds\n' >"$table"
echo "load at the start: $(uptime | sed 's/.*load average: //')"
for package in $lists; do
  name=$(name_of "$package")
  bench_normalise_list "$(list_file "$package")" "$work/$name.txt"
  "$bin/tessellon-dict" convert "$work/$name.txt" "$work/$name.dic" --yes >/dev/null
  for shape in symmetric double; do
    last=10
    flag=()
    if [ $shape = double ]; then
      last=7
      flag=(--double)
    fi
    for n in $(seq 2 $last); do
      read -r words model < <(awk -v n="$n" -v shape=$shape -f bench/census_model.awk "$work/$name.txt")
      start=$(date +%s%N)
      if awk -v m="$model" -v s="$skip" 'BEGIN { exit !(m + 0 > s + 0) }'; then
        squares=-
      elif squares=$(timeout "$limit" "$bin/tessellon-search" --dic "$work/$name.dic" --all "$n" \
        "${flag[@]}" --format count --threads "$threads" --no-progress |
        awk -F '\t' '{ s += $NF } END { print s + 0 }'; exit "${PIPESTATUS[0]}"); then
        :
      else
        squares=-
      fi
      seconds=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
      printf '%s\t%s\t%d\t%d\t%s\t%s\t%s\n' "$name" $shape "$n" "$words" "$squares" "$model" \
        "$seconds" | tee -a "$table"
    done
  done
done
echo "load at the end: $(uptime | sed 's/.*load average: //')"
bench/census_plot.sh "$table" "$out/census.png"
