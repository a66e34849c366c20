#!/usr/bin/env bash
# The loads of two builds side by side: dictionary_bench's plain-text and compressed loads,
# and whole runs of `tessellon-dict info` and `tessellon-search --dic FILE --format count`,
# on a plain word list and on its compressed form, in interleaved rounds; each figure is the
# median over the rounds, and the ratio is the second build's over the first's.
#   bench/loads.sh [BASE_BIN] [NEW_BIN] [WORD_LIST] [ROUNDS]
# Defaults: build-base/bin, build/bin, Debian's british-english-insane, 11 rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wbritish-insane
base="$(bench_bin "${1:-build-base/bin}" dictionary_bench tessellon-dict tessellon-search)"
new="$(bench_bin "${2:-build/bin}" dictionary_bench tessellon-dict tessellon-search)"
list="${3:-$insane}"
rounds="${4:-11}"
bench_work
"$base/tessellon-dict" convert "$list" "$work/list.Dic" --yes >/dev/null

# ms BIN CMD...: wall milliseconds of one run.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v d=$((end - start)) 'BEGIN { printf "%.2f", d / 1e6 }'
}

declare -A figures
add() { figures["$1"]+="$2 "; }
for _ in $(seq "$rounds"); do
  for side in base new; do
    bin="${!side}"
    out=$("$bin/dictionary_bench" "$list" --runs 3)
    add "$side plain-load" "$(sed -n 's/^plain-text load: *\([0-9.]*\) ms.*/\1/p' <<<"$out")"
    add "$side compressed-load" "$(sed -n 's/^compressed load: *\([0-9.]*\) ms.*/\1/p' <<<"$out")"
    add "$side info-plain" "$(ms "$bin/tessellon-dict" info "$list")"
    add "$side info-compressed" "$(ms "$bin/tessellon-dict" info "$work/list.Dic")"
    add "$side search-plain" "$(ms "$bin/tessellon-search" --dic "$list" --format count QUIET)"
    add "$side search-compressed" \
      "$(ms "$bin/tessellon-search" --dic "$work/list.Dic" --format count QUIET)"
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "load: $(uptime)"
echo "word list: $list; $rounds interleaved rounds; medians in ms"
printf '%-36s %10s %10s %8s\n' "figure" "base" "new" "new/base"
for what in plain-load compressed-load info-plain info-compressed search-plain search-compressed; do
  b=$(median <<<"${figures["base $what"]}")
  n=$(median <<<"${figures["new $what"]}")
  printf '%-36s %10s %10s %8s\n' "$what" "$b" "$n" "$(awk -v b="$b" -v n="$n" 'BEGIN { printf "%.3f", n / b }')"
done
