#!/usr/bin/env bash
# The 8 x 8 double census of normalised british-english-insane, in resumable pieces:
#   bench/census8.sh [BIN_DIR] [OUT_DIR] [FIRST] [LAST] [SHARDS]
# runs shards FIRST..LAST (default all) of SHARDS (default 100) one after the other,
#   tessellon-search --all 8 --double --shard K/SHARDS --positions --format squares
# each piece with its certificate (OUT_DIR/shard-K.P.json), its profile (shard-K.P.stats) and
# its squares (shard-K.P.txt), at the lowest priority. A shard whose last piece ended is not
# run again; one that was stopped (Ctrl-C, a time limit: its certificate says where) goes on
# from its resume word as the next piece P. At the end the certificates of every piece so far
# are checked and their totals printed (first words that no piece has covered yet show as a
# gap until the census is whole).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build/bin}" && pwd)"
out="${2:-census8}"
shards="${5:-100}"
first="${3:-0}"
last="${4:-$((shards - 1))}"
export LC_ALL=C
mkdir -p "$out"
if [ ! -s "$out/words.Dic" ]; then
  scripts/install-packages wbritish-insane
  tr A-Z a-z </usr/share/dict/british-english-insane | grep -x '[a-z][a-z]*' | sort -u \
    >"$out/british-english-insane.txt"
  "$bin/tessellon-dict" convert "$out/british-english-insane.txt" "$out/words.Dic"
fi
for ((k = first; k <= last; k++)); do
  piece=0
  from=()
  while [ -s "$out/shard-$k.$piece.json" ]; do
    cert="$out/shard-$k.$piece.json"
    grep -q '"ended": true' "$cert" && continue 2
    from=(--from "$(sed -n 's/^ *"resume_word": "\([^"]*\)",$/\1/p' "$cert")")
    piece=$((piece + 1))
  done
  name="$out/shard-$k.$piece"
  echo "census8: shard $k/$shards${from[*]:+ ${from[*]}}, from $(date -u +%H:%M:%S)"
  start=$(date +%s)
  nice -n 19 "$bin/tessellon-search" --dic "$out/words.Dic" --all 8 --double \
    --shard "$k/$shards" "${from[@]}" --positions --format squares \
    --certificate "$name.json" --stats="$name.stats" >"$name.txt"
  echo "census8: shard $k/$shards done in $(($(date +%s) - start)) s," \
    "$(grep -c . "$name.txt" || true) squares"
done
"$bin/tessellon-search" --check-certificates "$out"/shard-*.json || true
