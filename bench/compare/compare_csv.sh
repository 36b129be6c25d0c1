#!/usr/bin/env bash
# Times reading one CSV table as whole processes, side by side and taking
# turns: Vorn (vorn-batch info), pandas read_csv (every column as text) and
# R's data.table::fread (every column as text). Prints each one's median wall
# time and peak memory over RUNS runs, after one warm-up run of each, and the
# ratios of the medians.
#
#   bench/compare/compare_csv.sh BUILD_DIR [TABLE.csv] [RUNS]
#
# TABLE defaults to bench/data/t1m20.csv (1,000,000 x 20 character fields, the
# draws of t1m20.dbf), written with vorn-gentable --csv when missing. pandas
# (python3-pandas, for /usr/bin/python3) and R with data.table
# (r-cran-data.table) are needed for the comparison only; they are not
# dependencies of the project.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: compare_csv.sh BUILD_DIR [TABLE.csv] [RUNS]}
table=${2:-$here/../data/t1m20.csv}
runs=${3:-7}

if [ ! -f "$table" ]; then
  mkdir -p "$(dirname "$table")"
  "$build/bench/vorn-gentable" --csv "$table" 1000000 20
fi

names=(vorn pandas fread)
commands=(
  "$(printf %q "$build/vorn-batch") info $(printf %q "$table")"
  "/usr/bin/python3 $(printf %q "$here/read_csv_pandas.py") $(printf %q "$table")"
  "Rscript $(printf %q "$here/read_csv_fread.R") $(printf %q "$table")"
)

log=$(mktemp)
results=$(mktemp)
trap 'rm -f "$log" "$results"' EXIT

run() {  # index: one timed run, appended to $results as "name wall_s rss_kb"
  local k=$1
  eval "/usr/bin/time -v ${commands[$k]}" >/dev/null 2>"$log"
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  echo "${names[$k]} $wall $rss" >>"$results"
}

printf 'table    %s (%s MB)\n' "$table" "$(( $(stat -c %s "$table") / 1000000 ))"
for k in 0 1 2; do run "$k"; done  # warm-up
: >"$results"
for ((r = 0; r < runs; r++)); do
  for k in 0 1 2; do run "$k"; done
done

median() {  # name column
  awk -v name="$1" -v col="$2" '$1 == name { print $col }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

size=$(stat -c %s "$table")
for name in "${names[@]}"; do
  wall=$(median "$name" 2)
  rss=$(median "$name" 3)
  printf '%-7s median wall %6.3f s  peak %7.1f MiB  (%.2f x the file)\n' "$name" "$wall" \
    "$(echo "$rss / 1024" | bc -l)" "$(echo "$rss * 1024 / $size" | bc -l)"
done
vorn=$(median vorn 2)
printf 'vorn / pandas %.3f (%.1f times faster)\n' "$(echo "$vorn / $(median pandas 2)" | bc -l)" \
  "$(echo "$(median pandas 2) / $vorn" | bc -l)"
printf 'vorn / fread  %.3f (%.1f times faster)\n' "$(echo "$vorn / $(median fread 2)" | bc -l)" \
  "$(echo "$(median fread 2) / $vorn" | bc -l)"
