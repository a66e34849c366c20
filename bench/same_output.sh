#!/usr/bin/env bash
# tessellon-search of two builds, output for output, on the benchmark lists:
#   bench/same_output.sh [NEW_BIN_DIR [OLD_BIN_DIR]]   (default build/bin and build-base/bin)
# Environment: WORK=DIR keeps the normalised lists made here; QUICK=1 leaves out the cases of
# more than a few seconds.
#
# For every case both builds run with the same arguments on the same dictionary file; their
# standard outputs, with the figures of the "Run time" lines blanked (the only field that may
# differ), and their exit statuses must be the same: cmp says so, case by case. The lists:
# /usr/share/dict/american-english (wamerican, a dependency of the build), and normalised
# wamerican-huge and wbritish-insane (installed here), and the first five letters of the
# Stanford GraphBase's words (sgb: python3-networkx's words_dat.txt.gz). Prints one line per
# case and the number of cases that differ; the exit status is 1 when any does. The grid
# shapes' cases (patterns, words to include, distinct words, rectangles of one row or column)
# run when OLD_BIN_DIR's build has them.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
scripts/install-packages wamerican-huge wbritish-insane python3-networkx
new="$(bench_bin "${1:-build/bin}" tessellon-search tessellon-dict)"
old="$(bench_bin "${2:-build-base/bin}" tessellon-search)"
bench_work
export LC_ALL=C
echo "new: $new"
echo "old: $old"
bench_normalise "$new/tessellon-dict"
bench_normalise_list /usr/share/dict/american-english "$work/norm-am.txt"
"$new/tessellon-dict" convert "$work/norm-am.txt" "$work/norm-am.dic" --yes >/dev/null
words_dat=$(dpkg -L python3-networkx | grep '/words_dat.txt.gz$' | head -1)
zcat "$words_dat" | grep -v '^\*' | cut -c1-5 >"$work/sgb.txt"
"$new/tessellon-dict" convert "$work/sgb.txt" "$work/norm-sgb.dic" --yes >/dev/null
cores=$(nproc)

# The cases: the list (am, huge, insane), a bar, the arguments after --dic.
cases=()
for threads in 1 "$cores"; do
  t="--threads $threads"
  for format in report squares count; do
    cases+=(
      "am|$t --format $format HEART"
      "am|$t --format $format BIT QUIET HEART ZZZZZ"
      "am|$t --format $format A"
      "am|$t --format $format --double HEART"
      "am|$t --format $format --double --repeats BIT A"
      "am|$t --all 4 --format $format"
      "am|$t --all 1 --format $format"
      "am|$t --all 1 --double --repeats --format $format"
      "am|$t --all 5 --format $format --shard 3/7 --positions"
      "am|$t --all 5 --format $format --from MOUSE --to PIANO"
      "am|$t --all 4 --double --format $format"
      "am|$t --all 5 --double --format $format --from BREAD --to CRANE --positions"
      "huge|$t --all 4 --format $format --shard 0/5"
      "insane|$t --format $format HEART PLANET"
    )
  done
done
for format in report squares count; do
  t="--threads $cores"
  cases+=(
    "am|$t --all 5 --format $format"
    "am|$t --all 6 --format $format"
    "am|$t --all 5 --double --format $format"
    "huge|$t --all 5 --format $format --shard 1/40 --positions"
    "insane|$t --double --format $format QUARTZ"
  )
  if [ "${QUICK:-0}" != 1 ]; then
    cases+=(
      "am|$t --all 6 --double --format $format"
      "am|--threads 1 --all 5 --format $format"
    )
  fi
done
cases+=("am|--threads $cores --all 6 --double --repeats --format count --shard 2/3 --positions")
# Symmetric cubes: every first word, one first word (shared out over the threads), distinct
# words, words to include, cubes of one letter, shards and ranges, SCOWL's levels (cubes come by the million: each case stays under
# some 20 MB of output).
for threads in 1 "$cores"; do
  t="--threads $threads"
  for format in squares count; do
    cases+=(
      "sgb|$t --all 5 --cube --format $format --from S --to T --positions"
      "sgb|$t --all 5 --cube --distinct --format $format --from S --to T"
      "sgb|$t --cube --format $format WHICH SABER"
      "sgb|$t --cube --distinct --format $format WHICH"
      "sgb|$t --cube --include SABER --format $format"
      "sgb|$t --all 5 --cube --distinct --include ERASE --format $format --from S --to T"
      "am|$t --all 3 --cube --format $format --shard 2/200 --positions"
      "am|$t --all 4 --cube --distinct --format $format --from MOC --to MOD"
      "am|$t --cube --format $format BIT"
      "am|$t --all 1 --cube --positions --format $format"
      "am|$t --cube --distinct --include A --format $format A"
      "huge|$t --levels /usr/share/dict/scowl --max-level 70 --all 6 --cube --format $format --from S --to SH"
    )
  done
done
for format in squares count; do
  cases+=(
    "sgb|--threads $cores --all 5 --cube --format $format"
    "sgb|--threads $cores --all 5 --cube --distinct --format $format"
  )
done
# The other shapes, where the old build has them: patterns (the first row fixed, free, only
# through its mirror, none fitting), words to include, distinct words, rectangles of one row
# or one column.
if "$old/tessellon-search" --help | grep -q -- --pattern; then
  for threads in 1 "$cores"; do
    for format in squares count; do
      t="--threads $threads --format $format"
      cases+=(
        "am|$t --pattern H..../.E.../..A../...R./....T"
        "am|$t --pattern .A.../...../..E../...../....S"
        "am|$t --pattern ...../B..../...../...../....."
        "am|$t --pattern ZZZZ/..../..../...."
        "am|$t --pattern H..../.E.../..A../...R./....T --include HEART --distinct"
        "am|$t --double --pattern HEART/...../...../...../....."
        "am|$t --double --repeats --pattern ...../...../...../...../....Q"
        "am|$t --pattern .A..../....../.....E"
        "am|$t --pattern A/./."
        "am|$t --repeats --pattern BAD"
        "am|$t --include QUIZ"
        "am|$t --include HEARTS"
        "am|$t --all 5 --rows 3 --include ABE --from A --to AC"
        "am|$t --all 5 --rows 3 --include BEARS --from A --to AC --positions"
        "am|$t --all 4 --include ZZZZZ"
        "am|$t --rows 4 --include ABLE BEAR"
        "am|$t --distinct HEART"
        "am|$t --all 4 --distinct --shard 2/5 --positions"
        "am|$t --all 4 --distinct --include ABLE"
        "am|$t --distinct A"
        "am|$t --include A"
        "am|$t --rows 1 HEART"
        "am|$t --all 3 --rows 1"
        "am|$t --all 4 --rows 1 --repeats"
        "am|$t --rows 4 A"
        "am|$t --all 1 --rows 4 --repeats --positions"
        "huge|$t --pattern H...../.E..../..A.../...R../....T./.....S"
        "huge|$t --all 5 --distinct --from A --to AB"
      )
    done
  done
fi

# The output with the run time figures blanked.
blank() { sed -E 's/^(([0-9]+\t)?Run time \(HH:MM:SS\) ).*/\1hh:mm:ss/' "$1"; }

echo "load before: $(uptime)"
differ=0
for entry in "${cases[@]}"; do
  list="${entry%%|*}"
  args="${entry#*|}"
  for side in new old; do
    bin=$new
    [ $side = old ] && bin=$old
    status=0
    # shellcheck disable=SC2086
    "$bin/tessellon-search" --no-progress --dic "$work/norm-$list.dic" $args \
      >"$work/out-$side" 2>"$work/err-$side" || status=$?
    blank "$work/out-$side" >"$work/blank-$side"
    echo "status $status" >>"$work/blank-$side"
  done
  if cmp -s "$work/blank-new" "$work/blank-old"; then
    echo "same       $(wc -c <"$work/out-new") bytes  $list: $args"
  else
    echo "DIFFERENT  $list: $args"
    cmp "$work/blank-new" "$work/blank-old" || true
    differ=$((differ + 1))
  fi
done
echo "load after: $(uptime)"
echo "${#cases[@]} cases, $differ different"
[ "$differ" = 0 ]
