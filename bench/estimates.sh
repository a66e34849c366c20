#!/usr/bin/env bash
# The estimates of tessellon-search --estimate against the real runs: for symmetric --all 5
# to 8 and double --all 5 to 7 on normalised wamerican-huge and wamerican (american-english),
# the estimated nodes, squares and seconds beside the real ones (the nodes counted exactly by
# bench/tree_count, which walks every first word's tree whole; the squares and seconds of
# the run itself, tessellon-search -f count on every thread, at nice 10), and the ratio of
# each (estimate / real). A run estimated at more than LIMIT seconds (default 60) is measured
# on a shard (--shard 0/M, M the smallest of 10, 100, 1000 that brings it under LIMIT) for the
# estimate and the real run alike. Then the estimate of the double 8 x 8 census of normalised
# wbritish-insane. Every run, estimates included, is at nice 10 (so start the script itself
# without nice).
#   bench/estimates.sh            (BIN=DIR: the build's bin folder; SEED=N; LIMIT=S)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican wamerican-huge wbritish-insane
bin=$(bench_bin "${BIN:-build/bin}" tessellon-search tessellon-dict tree_count)
seed=${SEED:-1}
limit=${LIMIT:-60}
bench_work

bench_normalise_list "$huge" "$work/huge.txt"
bench_normalise_list /usr/share/dict/american-english "$work/american.txt"
bench_normalise_list "$insane" "$work/insane.txt"
for name in huge american insane; do
  "$bin/tessellon-dict" convert "$work/$name.txt" "$work/$name.dic" --yes >/dev/null
  echo "$name: $(wc -l <"$work/$name.txt") words"
done
echo "threads: $(nproc), seed $seed, shards under $limit s; load before: $(uptime)"

value() { awk -F'\t' -v k="$1" '$1 == k { print $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else if (a == 0) printf "="; else printf "inf" }'; }

printf '\n| list | shape | order | shard | nodes est. | nodes | ratio | squares est. | squares | ratio | seconds est. | seconds | ratio |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
within=0
cases=0
for name in huge american; do
  for shape in "5" "6" "7" "8" "5 --double" "6 --double" "7 --double"; do
    order=${shape%% *}
    kind=symmetric
    flags=()
    if [ "$shape" != "$order" ]; then kind=double; flags=(--double); fi
    dic="$work/$name.dic"
    estimate=$(nice -n 10 "$bin/tessellon-search" --dic "$dic" --estimate --all "$order" "${flags[@]}" -f count --seed "$seed")
    shards=1
    for m in 10 100 1000; do
      awk -v s="$(value seconds <<<"$estimate")" -v m=$shards -v l="$limit" 'BEGIN { exit !(s / m > l) }' || break
      shards=$m
    done
    shard=()
    if [ "$shards" -gt 1 ]; then
      shard=(--shard "0/$shards")
      estimate=$(nice -n 10 "$bin/tessellon-search" --dic "$dic" --estimate --all "$order" "${flags[@]}" -f count --seed "$seed" "${shard[@]}")
    fi
    start=$(date +%s%N)
    squares=$(nice -n 10 "$bin/tessellon-search" --dic "$dic" --all "$order" "${flags[@]}" -f count "${shard[@]}" | awk -F'\t' '{ s += $2 } END { printf "%.0f", s }')
    end=$(date +%s%N)
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
    count_flags=(--count)
    [ "$kind" = double ] && count_flags+=(--double)
    [ "$shards" -gt 1 ] && count_flags+=(--shard "0/$shards")
    nodes=$(nice -n 10 "$bin/tree_count" --dic "$dic" --size "$order" --threads "$(nproc)" "${count_flags[@]}" | value nodes)
    e_nodes=$(value nodes <<<"$estimate")
    e_squares=$(value squares <<<"$estimate")
    e_seconds=$(value seconds <<<"$estimate")
    r_nodes=$(ratio "$e_nodes" "$nodes")
    r_squares=$(ratio "$e_squares" "$squares")
    r_seconds=$(ratio "$e_seconds" "$seconds")
    for r in "$r_nodes" "$r_squares" "$r_seconds"; do
      cases=$((cases + 1))
      if [ "$r" = "=" ] || awk -v r="$r" 'BEGIN { exit !(r != "inf" && r >= 0.5 && r <= 2) }'; then
        within=$((within + 1))
      fi
    done
    label=-
    [ "$shards" -gt 1 ] && label="0/$shards"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$kind" \
      "$order" "$label" "$e_nodes" "$nodes" "$r_nodes" "$e_squares" "$squares" "$r_squares" \
      "$e_seconds" "$seconds" "$r_seconds"
  done
done
echo
echo "within a factor of 2: $within of $cases figures; load after: $(uptime)"

echo
echo "The double 8 x 8 census of normalised wbritish-insane, estimated (-f count, every thread):"
nice -n 10 "$bin/tessellon-search" --dic "$work/insane.dic" --estimate --all 8 --double -f count --seed "$seed"
