#!/usr/bin/env bash
# tessellon-dict of two builds, file for file, on every word list in /usr/share/dict:
#   bench/dict_outputs.sh [NEW_BIN_DIR [OLD_BIN_DIR]]   (default build/bin and build-base/bin)
# Environment: LISTS="NAME ..." a part of the lists (names in /usr/share/dict).
#
# For each plain list (every regular file there that is not compressed with gzip): the file
# `convert` writes (the compressed form) and `info`'s output, on all processors and on one
# (taskset to one CPU, which the tools take as their thread limit); then the same with --fold
# (German by --fold=de and by the default rule, the others by the default rule). The lists
# of other languages are bench/languages.sh's (it installs them). Both builds must give the
# same bytes: cmp says so, case by case. Prints one line per case and the number of cases
# that differ; the exit status is 1 when any does.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
new="$(bench_bin "${1:-build/bin}" tessellon-dict)"
old="$(bench_bin "${2:-build-base/bin}" tessellon-dict)"
bench_work
export LC_ALL=C
echo "new: $new"
echo "old: $old"
echo "load: $(uptime)"

if [ -n "${LISTS:-}" ]; then
  read -r -a names <<<"$LISTS"
else
  names=()
  for file in /usr/share/dict/*; do
    if [ ! -f "$file" ] || [ -L "$file" ]; then continue; fi
    case "$file" in *.gz | */README*) continue ;; esac
    names+=("$(basename "$file")")
  done
fi

differ=0
cases=0
# same LABEL ARGS...: runs `tessellon-dict ARGS` of both builds (@OUT@ among ARGS stands for
# the file written, which is compared too) on all processors and on one, and compares their outputs.
same() {
  local label="$1" side cpu args status
  shift
  for cpu in all one; do
    for side in old new; do
      args=("${@//@OUT@/$work/out.dic}")
      rm -f "$work/out.dic"
      bin=$new
      [ $side = old ] && bin=$old
      if [ $cpu = one ]; then
        taskset -c 0 "$bin/tessellon-dict" "${args[@]}" >"$work/$side.out" 2>&1 || true
      else
        "$bin/tessellon-dict" "${args[@]}" >"$work/$side.out" 2>&1 || true
      fi
      if [ -f "$work/out.dic" ]; then cat "$work/out.dic" >>"$work/$side.out"; fi
    done
    cases=$((cases + 1))
    if cmp -s "$work/old.out" "$work/new.out"; then
      status=same
    else
      status=DIFFER
      differ=$((differ + 1))
    fi
    printf '%-8s %-44s %s (%s bytes)\n' "$cpu" "$label" "$status" "$(wc -c <"$work/new.out")"
  done
}

for name in "${names[@]}"; do
  list=/usr/share/dict/$name
  same "convert $name" convert "$list" @OUT@ --yes
  same "info $name" info "$list"
  rule=--fold
  [ "$name" = ngerman ] && rule=--fold=de
  same "convert $rule $name" convert "$rule" "$list" @OUT@ --yes
  same "info $rule $name" info "$rule" "$list"
  if [ "$name" = ngerman ]; then
    same "convert --fold $name" convert --fold "$list" @OUT@ --yes
  fi
done
echo "$differ of $cases cases differ"
[ "$differ" = 0 ]
