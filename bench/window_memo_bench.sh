#!/usr/bin/env bash
# Prints how long the window takes to show a whole report in its memo beside the time
# tessellon-search takes to print it, for the same word and dictionary:
#   bench/window_memo_bench.sh [WORD] [WORD_LIST] [BIN_DIR]
# WORD defaults to STARE, WORD_LIST to Debian's british-english-insane (converted once to a
# compressed dictionary beside BIN_DIR), BIN_DIR to build/bin. The tool's time is the median
# of five runs, the window's the median of three on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
# The large word lists the figures are measured on.
scripts/install-packages wamerican-huge wbritish-insane
word="${1:-STARE}"
list="${2:-/usr/share/dict/british-english-insane}"
bin="${3:-build/bin}"
runs=5

for tool in tessellon-dict tessellon-search window_memo_bench; do
  if [ ! -x "$bin/$tool" ]; then
    echo "$tool not found in $bin: build it first (cmake --build --preset default)" >&2
    exit 2
  fi
done

dic="$bin/../bench-$(basename "$list").Dic"
if [ ! -f "$dic" ] || [ "$list" -nt "$dic" ]; then
  "$bin/tessellon-dict" convert "$list" "$dic" --yes >/dev/null
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT

# Median wall time in milliseconds of running "$@" $runs times, output to $report.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >"$report"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" |
    awk '{ printf "%.1f", $1 / 1000 }'
}

one_ms=$(median_ms "$bin/tessellon-search" --threads 1 --dic "$dic" "$word")
tool_ms=$(median_ms "$bin/tessellon-search" --dic "$dic" "$word")
lines=$(wc -l <"$report")
# The window: the run whose search time is the median of three.
windows=()
for _ in 1 2 3; do
  windows+=("$(QT_QPA_PLATFORM=offscreen "$bin/window_memo_bench" "$dic" "$word" "$report")")
done
window=$(for w in "${windows[@]}"; do
  printf '%s\t%s\n' "$(sed -n 's/^window search to full memo: *\([0-9.]*\) ms.*/\1/p' <<<"$w")" \
    "$(tr '\n' '\r' <<<"$w")"
done | sort -n | sed -n 2p | cut -f2 | tr '\r' '\n')
window_ms=$(sed -n 's/^window search to full memo: *\([0-9.]*\) ms.*/\1/p' <<<"$window")

echo "$word on $(basename "$list"): a report of $lines lines"
printf '%-34s %10s ms\n' "tessellon-search (every core)" "$tool_ms"
printf '%-34s %10s ms\n' "tessellon-search --threads 1" "$one_ms"
echo "$window"
printf '%-34s %10s\n' "window / tessellon-search" \
  "$(awk -v a="$window_ms" -v b="$tool_ms" 'BEGIN { printf "%.2f x", a / b }')"
printf '%-34s %10s\n' "window / tessellon-search -t 1" \
  "$(awk -v a="$window_ms" -v b="$one_ms" 'BEGIN { printf "%.2f x", a / b }')"
