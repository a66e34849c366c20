#!/usr/bin/env bash
# A long hunt in resumable pieces:
#   bench/pieces.sh BIN_DIR OUT_DIR PACKAGE LIST SHARDS FIRST LAST SEARCH_OPTION...
# normalises /usr/share/dict/LIST (Debian package PACKAGE; lower case, letters only, sorted,
# unique) into OUT_DIR/LIST.txt and its compressed form OUT_DIR/words.Dic, then runs shards
# FIRST..LAST of SHARDS one after the other,
#   tessellon-search --dic OUT_DIR/words.Dic SEARCH_OPTION... --shard K/SHARDS
# each piece with its certificate (OUT_DIR/shard-K.P.json), its profile (shard-K.P.stats) and
# its output (shard-K.P.txt), at the priority of NICE (default 19). A shard whose last piece
# ended is not run again; one that was stopped (Ctrl-C, a time limit: its certificate says
# where) goes on from its resume word as the next piece P. At the end the certificates of
# every piece so far are checked and their totals printed (first words that no piece has
# covered yet show as a gap until the hunt is whole).
# With STEP=S only the shards FIRST, FIRST + S, ... up to LAST: STEP=10 with 100 shards and
# 0 90 runs a 10 % sample as the ten shards 0, 10, ..., 90, each a sample of its own once it
# has ended. (A shard's first words are its tasks, one thread each: one of few first words
# runs on few threads.)
# With CERTIFICATES=0 (for runs that take no certificate, such as --best) a shard runs whole
# into shard-K.txt and is marked done by shard-K.done; a shard stopped before it is run again
# from its start. The best squares of the whole list are then the best of the shards' lines:
#   sort -t "$(printf '\t')" -k2,2n -k3,3n -k1,1 OUT_DIR/shard-*.txt | head -n K
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
if [ $# -lt 8 ]; then
  sed -n '2,21p' "$0" >&2
  exit 2
fi
bin="$(bench_bin "$1" tessellon-search tessellon-dict)"
out="$2"
package="$3"
list="$4"
shards="$5"
first="$6"
last="$7"
shift 7
export LC_ALL=C
mkdir -p "$out"
if ! [ "${STEP:-1}" -ge 1 ] 2>/dev/null; then
  echo "pieces.sh: STEP must be a whole number of at least 1" >&2
  exit 2
fi
bench_hunt_dictionary "$bin" "$out" "$package" "$list"
for ((k = first; k <= last; k += ${STEP:-1})); do
  if [ "${CERTIFICATES:-1}" = 0 ]; then
    [ -e "$out/shard-$k.done" ] && continue
    echo "pieces: shard $k/$shards, from $(date -u +%H:%M:%S)"
    start=$(date +%s)
    nice -n "${NICE:-19}" "$bin/tessellon-search" --dic "$out/words.Dic" "$@" \
      --shard "$k/$shards" >"$out/shard-$k.txt"
    touch "$out/shard-$k.done"
    echo "pieces: shard $k/$shards done in $(($(date +%s) - start)) s," \
      "$(grep -c . "$out/shard-$k.txt" || true) lines"
    continue
  fi
  piece=0
  from=()
  while [ -s "$out/shard-$k.$piece.json" ]; do
    cert="$out/shard-$k.$piece.json"
    grep -q '"ended": true' "$cert" && continue 2
    from=(--from "$(sed -n 's/^ *"resume_word": "\([^"]*\)",$/\1/p' "$cert")")
    piece=$((piece + 1))
  done
  name="$out/shard-$k.$piece"
  echo "pieces: shard $k/$shards${from[*]:+ ${from[*]}}, from $(date -u +%H:%M:%S)"
  start=$(date +%s)
  nice -n "${NICE:-19}" "$bin/tessellon-search" --dic "$out/words.Dic" "$@" \
    --shard "$k/$shards" "${from[@]}" --certificate "$name.json" --stats="$name.stats" \
    >"$name.txt"
  echo "pieces: shard $k/$shards done in $(($(date +%s) - start)) s," \
    "$(grep -c . "$name.txt" || true) lines"
done
[ "${CERTIFICATES:-1}" = 0 ] || "$bin/tessellon-search" --check-certificates "$out"/shard-*.json || true
