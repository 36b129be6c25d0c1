#!/usr/bin/env bash
# Reading a dBase table before and after a change to the reader: two
# LoadBench programs (from two builds) run in turn on the same table, and
# the median of each one's read time is printed.
#
#   bench/compare/load_before_after.sh BEFORE/LoadBench AFTER/LoadBench [TABLE] [RUNS]
#
# TABLE defaults to bench/data/t1m20.dbf; RUNS to 7 of each, taken in turn so
# that a drift of the machine's speed touches both alike.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=${1:?usage: load_before_after.sh BEFORE AFTER [TABLE] [RUNS]}
after=${2:?usage: load_before_after.sh BEFORE AFTER [TABLE] [RUNS]}
table=${3:-$here/../data/t1m20.dbf}
runs=${4:-7}

once() {  # program -> milliseconds of one read
  VORN_BENCH_TABLE=$table "$1" --benchmark_min_time=1x --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_ReadDBaseTable/ { print $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

b=() a=()
for _ in $(seq "$runs"); do
  b+=("$(once "$before")")
  a+=("$(once "$after")")
done
mb=$(printf '%s\n' "${b[@]}" | median)
ma=$(printf '%s\n' "${a[@]}" | median)
echo "table   $table"
echo "before  median ${mb} ms over $runs runs"
echo "after   median ${ma} ms over $runs runs"
awk -v a="$ma" -v b="$mb" 'BEGIN { printf "after/before %.3f\n", a / b }'
