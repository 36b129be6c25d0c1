#!/usr/bin/env bash
# The data browser's sort by a key of three character fields against R's
# order(tolower(a), tolower(b), tolower(c)) and pandas' sort_values over the
# lower-cased columns, run one after the other in one call. Each tool reads
# the table first and times its sort alone; the lines give the median of
# RUNS runs (default 5) of that sort in seconds, and the ratios.
#
#   bench/compare/compare_sort.sh BUILD_DIR [TABLE] [RUNS]
#
# TABLE defaults to bench/data/t1m20.dbf (1,000,000 x 20 character fields),
# written with vorn-gentable when missing. R with the foreign package and
# python3-pandas are for the comparison only, never project dependencies.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: compare_sort.sh BUILD_DIR [TABLE] [RUNS]}
table=${2:-$here/../data/t1m20.dbf}
runs=${3:-5}
# vorn collates with ICU in this locale (its own data, installed or not); R and
# pandas run in the machine's locale (under "C", R compares bytes, its fastest).
collation=${VORN_LOCALE:-en_US.UTF-8}

if [ ! -f "$table" ]; then
  mkdir -p "$(dirname "$table")"
  "$build/bench/vorn-gentable" "$table" 1000000 20
fi
keys=$("$build/vorn-batch" info "$table" | sed -n '3,5p' | cut -f1 | tr '\n' ' ')
read -r a b c <<<"$keys"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sort_seconds() { grep -a '^sort' | cut -f2; }

vorn=() r=() pandas=()
for ((k = 0; k < runs; k++)); do
  vorn+=("$(LC_ALL=$collation "$build/vorn-batch" rows "$table" --sort-key "$a;$b;$c;" --from 1 --to 1 --timings 2>&1 >/dev/null | sort_seconds)")
  if command -v Rscript >/dev/null; then r+=("$(Rscript "$here/sort_order.R" "$table" "$a" "$b" "$c" | sort_seconds)"); fi
  if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
    pandas+=("$(PYTHONPATH="$here" /usr/bin/python3 "$here/sort_pandas.py" "$table" "$a" "$b" "$c" | sort_seconds)")
  fi
done

v=$(printf '%s\n' "${vorn[@]}" | median)
printf 'table   %s, key %s;%s;%s; (%s runs, median seconds of the sort)\n' "$table" "$a" "$b" "$c" "$runs"
printf 'vorn    %s\n' "$v"
if [ ${#r[@]} -gt 0 ]; then
  rm=$(printf '%s\n' "${r[@]}" | median)
  printf 'R       %s  (%.1fx the time of vorn)\n' "$rm" "$(echo "$rm / $v" | bc -l)"
else
  echo "R       not installed (apt-get install r-base-core r-cran-foreign)"
fi
if [ ${#pandas[@]} -gt 0 ]; then
  pm=$(printf '%s\n' "${pandas[@]}" | median)
  printf 'pandas  %s  (%.1fx the time of vorn)\n' "$pm" "$(echo "$pm / $v" | bc -l)"
else
  echo "pandas  not installed (apt-get install python3-pandas)"
fi
