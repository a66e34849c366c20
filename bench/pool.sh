#!/usr/bin/env bash
# The process's thread pool, ours against oneTBB's, side by side:
#   bench/pool.sh        (build/ first: scripts/setup)
# Installs oneTBB (Debian libtbb-dev), builds the tools once more with
# -DTESSELLON_THREAD_POOL=tbb into build-tbb/, and runs bench/tools.sh on both builds
# (build 1: our pool, build 2: oneTBB). Environment as for bench/tools.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages libtbb-dev
[ -x build/bin/tessellon-search ] || { echo "build first (scripts/setup)" >&2; exit 2; }
cmake -S . -B build-tbb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELLON_THREAD_POOL=tbb \
  -DTESSELLON_BUILD_APP=OFF -DTESSELLON_BUILD_TESTS=OFF >/dev/null
cmake --build build-tbb -j8 --target tessellon-search tessellon-dict >/dev/null
exec bench/tools.sh build/bin build-tbb/bin
