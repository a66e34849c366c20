#!/usr/bin/env bash
# A baseline build for the scripts that measure two builds side by side:
#   bench/base.sh [REV]   (default: HEAD)
# checks REV out in build-base/src (a detached worktree of this repository) and builds its
# tools and benchmarks into build-base/build; build-base/bin links to their programs. That is
# the BASE_DIR the side-by-side scripts take when none is given. Build it before the change
# to measure, or give an older revision (a tag, a commit). Run again for another REV.
set -euo pipefail
cd "$(dirname "$0")/.."
rev="$(git rev-parse --verify "${1:-HEAD}^{commit}")"
top="$PWD/build-base"
mkdir -p "$top"
if [ -e "$top/src/.git" ]; then
  git -C "$top/src" checkout -q --detach "$rev"
else
  rm -rf "$top/src"
  git worktree prune
  git worktree add -q --detach "$top/src" "$rev"
fi
cmake -S "$top/src" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSELLON_BUILD_APP=OFF -DTESSELLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$top/build"
ln -sfn build/bin "$top/bin"
echo "base.sh: $(git -C "$top/src" log -1 --format='%h %s' | cut -c1-72) in $top/bin"
