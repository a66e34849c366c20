#!/usr/bin/env bash
# Prints the dictionary's figures beside `LC_ALL=C sort -u` of the same word list:
#   bench/dictionary_bench.sh [WORD_LIST] [BIN_DIR]
# WORD_LIST defaults to Debian's british-english-insane, BIN_DIR to build/bin. Each time is
# the median of seven runs on a warm file cache.
set -euo pipefail
cd "$(dirname "$0")/.."
# The large word lists the figures are measured on.
scripts/install-packages wamerican-huge wbritish-insane
list="${1:-/usr/share/dict/british-english-insane}"
bin="${2:-build/bin}"
runs=7

if [ ! -x "$bin/dictionary_bench" ]; then
  echo "dictionary_bench not found in $bin: build it first (cmake --build --preset default)" >&2
  exit 2
fi

# Median wall time in milliseconds of running "$@" $runs times.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" |
    awk '{ printf "%.2f", $1 / 1000 }'
}

sort_ms=$(LC_ALL=C median_ms sort -u "$list")
sort_words=$(LC_ALL=C sort -u "$list" | wc -l)
figures=$("$bin/dictionary_bench" "$list" --runs "$runs")
load_ms=$(sed -n 's/^plain-text load: *\([0-9.]*\) ms.*/\1/p' <<<"$figures")
read_ms=$(sed -n 's/^reading its bytes: *\([0-9.]*\) ms.*/\1/p' <<<"$figures")
compressed_ms=$(sed -n 's/^compressed load: *\([0-9.]*\) ms.*/\1/p' <<<"$figures")

echo "$figures"
echo
printf '%-34s %10s ms  (%s lines)\n' "LC_ALL=C sort -u" "$sort_ms" "$sort_words"
printf '%-34s %10s ms  (%s)\n' "plain-text load (TDic::LoadDicFile)" "$load_ms" \
  "$(awk -v a="$load_ms" -v b="$sort_ms" 'BEGIN { printf "%.2f x the time of sort -u", a / b }')"
printf '%-34s %10s ms  (%s)\n' "compressed load (TDic::LoadDicFile)" "$compressed_ms" \
  "$(awk -v a="$compressed_ms" -v b="$read_ms" \
    'BEGIN { printf "%.2f x reading its %s ms of bytes, limit 5", a / b, b }')"
