#!/usr/bin/env bash
# The 8 x 8 double census of normalised british-english-insane, in resumable pieces:
#   bench/census8.sh [BIN_DIR] [OUT_DIR] [FIRST] [LAST] [SHARDS]
# runs shards FIRST..LAST (default all) of SHARDS (default 100) one after the other,
#   tessellon-search --all 8 --double --shard K/SHARDS --positions --format squares
# each piece with its certificate, profile and squares in OUT_DIR (default census8); a
# stopped shard goes on from its resume word (bench/pieces.sh says how).
set -euo pipefail
cd "$(dirname "$0")/.."
shards="${5:-100}"
exec bench/pieces.sh "${1:-build/bin}" "${2:-census8}" wbritish-insane british-english-insane \
  "$shards" "${3:-0}" "${4:-$((shards - 1))}" --all 8 --double --positions --format squares
