#!/usr/bin/env bash
# Plots a census table (bench/census_table.sh) as a PNG: for each shape, the counts of every
# list (points) and the model's predictions (lines) against the order, on a log scale.
#   bench/census_plot.sh TABLE PNG
set -euo pipefail
table="$1"
png="$2"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# One file per list and shape: order, squares (blank when cut short or zero), model.
awk -F '\t' -v dir="$data" 'NR > 1 {
  f = dir "/" $1 "." $2
  printf "%s %s %s\n", $3, ($5 == "-" || $5 == 0 ? "?" : $5), ($6 == 0 ? "?" : $6) > f
}' "$table"
plots() {
  local shape="$1" sep="" file name colour=0
  for file in "$data"/*."$shape"; do
    name=$(basename "$file" ."$shape")
    colour=$((colour + 1))
    printf '%s"%s" using 1:2 with points pt 7 lc %d title "%s", "" using 1:3 with lines lc %d notitle' \
      "$sep" "$file" $colour "$name" $colour
    sep=", "
  done
}
gnuplot <<GNUPLOT
set terminal png size 1400,600 font ",10"
set output "$png"
set datafile missing "?"
set logscale y
set format y "10^{%L}"
set key outside right
set xtics 1
set offsets 0.3, 0.3, 0, 0
set multiplot layout 1,2
set title "Symmetric word squares: counts (points) and model (lines)"
set xlabel "order"
set ylabel "squares"
plot $(plots symmetric)
set title "Double word squares (2n different words): counts and model"
plot $(plots double)
unset multiplot
GNUPLOT
