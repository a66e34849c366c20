#!/usr/bin/env bash
# The ordered writer against the pipe's floor: every 5 x 5 square of wamerican-huge
# (normalised, compressed form) into `wc -l`, beside pipe_floor writing the same number of
# bytes from one hot buffer into the same kind of pipe:
#   bench/writer.sh BIN_DIR [BIN_DIR...]      (e.g. build/bin and an older build's bin; the
#                                              first with pipe_floor writes the floor)
# Environment: ROUNDS=N (default 5), THREADS="1 15" (default: 1 and every core), WORK=DIR
# keeps the dictionary made here, CHECK=0 skips the check that every build's output is the
# first build's on one thread, byte for byte.
#
# In each round every build runs once per thread count, followed by the floor, interleaved;
# printed per thread count and build: the median wall time of the whole pipeline, its ratio to
# the floor's median (over all its runs), and the tool's maximum resident memory (median and
# largest, from /usr/bin/time). The machine is shared: `uptime` is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane time  # bench_normalise makes both lists
[ $# -ge 1 ] || { echo "usage: bench/writer.sh BIN_DIR [BIN_DIR...]" >&2; exit 2; }
bins=()
for dir in "$@"; do bins+=("$(bench_bin "$dir" tessellon-search)"); done
bench_bin "${bins[0]}" tessellon-dict >/dev/null
floor_bin=""
for bin in "${bins[@]}"; do [ -n "$floor_bin" ] || [ ! -x "$bin/pipe_floor" ] || floor_bin="$bin"; done
[ -n "$floor_bin" ] || floor_bin="$(bench_bin "${bins[0]}" pipe_floor)"
rounds="${ROUNDS:-5}"
threads_list="${THREADS:-1 $(nproc)}"
bench_work
export LC_ALL=C
dic="$work/norm-huge.dic"
[ -f "$dic" ] || bench_normalise "${bins[0]}/tessellon-dict" >/dev/null
run=(--dic "$dic" --all 5 --format squares)

bytes=$("${bins[0]}/tessellon-search" "${run[@]}" --threads "$(nproc)" | wc -c)
echo "output: $bytes bytes"
if [ "${CHECK:-1}" != 0 ]; then
  want=$("${bins[0]}/tessellon-search" "${run[@]}" --threads 1 | md5sum)
  for bin in "${bins[@]}"; do
    for threads in $threads_list; do
      got=$("$bin/tessellon-search" "${run[@]}" --threads "$threads" | md5sum)
      [ "$got" = "$want" ] || { echo "$bin on $threads threads: output differs" >&2; exit 1; }
    done
  done
  echo "every build's output is the same on every thread count"
fi

# Wall time in seconds (three decimals) of the pipeline "$@" | wc -l.
pipeline() {
  local start end
  start=$(date +%s%N)
  "$@" | wc -l >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

resident_file="$work/resident.txt"
echo "load before: $(uptime)"
declare -A times resident
for ((round = 0; round < rounds; round++)); do
  for threads in $threads_list; do
    for ((b = 0; b < ${#bins[@]}; b++)); do
      times["$threads|$b"]+="$(pipeline /usr/bin/time -o "$resident_file" -f %M \
        "${bins[b]}/tessellon-search" "${run[@]}" --threads "$threads") "
      resident["$threads|$b"]+="$(cat "$resident_file") "
    done
    times[floor]+="$(pipeline "$floor_bin/pipe_floor" "$bytes") "
  done
done
echo "load after:  $(uptime)"

median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
largest() { tr ' ' '\n' | grep . | sort -n | tail -1; }
floor=$(median <<<"${times[floor]}")
printf '%-8s %-8s %12s %9s %22s\n' threads build "median s" "x floor" "resident MB (largest)"
printf '%-8s %-8s %12s %9s\n' "" floor "$floor" 1.00
for threads in $threads_list; do
  for ((b = 0; b < ${#bins[@]}; b++)); do
    m=$(median <<<"${times["$threads|$b"]}")
    kb=$(median <<<"${resident["$threads|$b"]}")
    top=$(largest <<<"${resident["$threads|$b"]}")
    printf '%-8s %-8s %12s %9s %14s (%s)\n' "$threads" "$((b + 1))" "$m" \
      "$(awk -v a="$m" -v f="$floor" 'BEGIN { printf "%.2f", a / f }')" \
      "$(awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }')" \
      "$(awk -v k="$top" 'BEGIN { printf "%.0f", k / 1024 }')"
  done
done
for ((b = 0; b < ${#bins[@]}; b++)); do echo "build $((b + 1)): ${bins[b]}"; done
