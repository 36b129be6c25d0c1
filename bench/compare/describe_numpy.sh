#!/usr/bin/env bash
# describe_numpy.sh [BUILD] [TABLE] [RUNS]: the description of the group
# F01 = Male and F02 = v1 of the generated table, by vorn-batch describe and by
# the numpy version in describe_numpy.py, run in turn RUNS times (default 5).
# Prints each run's step times (query and describe, reading the table left
# out) and the medians. BUILD defaults to build/test, TABLE to
# bench/data/t1m20.dbf. numpy is needed for this comparison only.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build/test}"
table="${2:-$here/bench/data/t1m20.dbf}"
runs="${3:-5}"
fields=$(seq -f 'F%02g' 1 20 | paste -sd,)
python=/usr/bin/python3
vorn_times=()
numpy_times=()
for _ in $(seq "$runs"); do
  v=$("$build/vorn-batch" describe "$table" --fields "$fields" --term F01=Male --term F02=v1 --timings 2>&1 >/dev/null |
    awk -F'\t' '$1 == "query" { q = $2 } $1 == "describe" { d = $2 } END { print q, d }')
  n=$("$python" "$here/bench/compare/describe_numpy.py" "$table" |
    awk -F'\t' '$1 == "query" { q = $2 } $1 == "describe" { d = $2 } END { print q, d }')
  echo "vorn-batch query/describe: $v    numpy query/describe: $n"
  vorn_times+=("$v")
  numpy_times+=("$n")
done
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
vd=$(printf '%s\n' "${vorn_times[@]}" | awk '{ print $2 }' | median)
nd=$(printf '%s\n' "${numpy_times[@]}" | awk '{ print $2 }' | median)
vq=$(printf '%s\n' "${vorn_times[@]}" | awk '{ print $1 }' | median)
echo "median describe: vorn-batch $vd s, numpy $nd s, numpy / vorn-batch = $(awk -v a="$nd" -v b="$vd" 'BEGIN { printf "%.1f", a / b }')"
echo "median query (both terms): vorn-batch $vq s"
answer=$("$python" "$here/bench/compare/describe_numpy.py" "$table")
echo "answer of numpy: ${answer%%$'\n'*}"
