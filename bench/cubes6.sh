#!/usr/bin/env bash
# The 1 % sample of the order-6 symmetric cubes of distinct words of normalised
# british-english-insane, in resumable pieces, and its projection:
#   bench/cubes6.sh [BIN_DIR] [OUT_DIR]        (defaults build/bin, cubes6)
# runs the shard 0/100 of `--all 6 --cube --distinct --format count` as the 100 shards
# K/10000, K = 0, 100, ..., 9900, that make it up (bench/pieces.sh with STEP=100: each
# with its certificate, profile and counts in OUT_DIR; a stopped one goes on from its
# resume word when run again). Each ended shard is a sample of the list of its own, so the
# projection at the end holds for those ended so far:
#   PROJECT=1 bench/cubes6.sh [BIN_DIR] [OUT_DIR]
# prints it alone (for a hunt that is still running, or stopped).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/bin}"
out="${2:-cubes6}"
if [ "${PROJECT:-0}" != 1 ]; then
  STEP=100 bench/pieces.sh "$bin" "$out" wbritish-insane british-english-insane 10000 0 9900 \
    --all 6 --cube --distinct --format count
fi
# The ended shards' certificates: their first words, nodes and cubes, scaled to the 1 %
# sample (100 such shards) and to the whole list (10000).
python3 - "$out" <<'PY'
import glob, json, math, sys
pieces = {}
for name in glob.glob(sys.argv[1] + "/shard-*.json"):
    with open(name) as f:
        cert = json.load(f)
    if cert["shard_count"] == 10000 and cert["shard_index"] % 100 == 0:
        pieces.setdefault(cert["shard_index"], []).append(cert)
# A shard is whole when its last piece ended; its pieces before were stopped and cover the
# first words before their resume words.
whole = sorted(k for k, certs in pieces.items() if any(c["ended"] for c in certs))
if not whole:
    print("cubes6: no shard has ended yet")
    sys.exit(0)
def total(key, k):
    return sum(c[key] for c in pieces[k])
m = len(whole)
print(f"shards_ended\t{m} of 100")
print(f"first_words\t{sum(total('first_words', k) for k in whole)}")
for key, name in (("nodes", "nodes"), ("squares", "cubes")):
    values = [total(key, k) for k in whole]
    mean = sum(values) / m
    print(f"{name}\t{sum(values)}")
    error = ""
    if m > 1:
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (m - 1))
        error = f" (standard error {100 * sd / math.sqrt(m):.3g})"
    print(f"sample_{name}\t{100 * mean:.3g}{error}")
    print(f"whole_{name}\t{10000 * mean:.3g}")
PY
