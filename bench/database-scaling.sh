#!/usr/bin/env bash
# The database figures of docs/scaling.md: vorn-batch edges and chi2 on a
# generated table loaded into a local PostgreSQL, counted in the database
# (--in-database) against reading the rows first. Whole process, one run
# each: wall seconds (from the clock before and after) and peak resident
# memory (the process's VmHWM, sampled while it runs).
#   bench/database-scaling.sh BUILD_DIR [ROWS] [FIELDS]   (default 10000000 8)
# The server (tests/data/pg-server, on 127.0.0.1) and the table live in
# ${SCALING_DIR:-/tmp/vorn-db-scaling}; both are removed after.
set -euo pipefail
build=$1
rows=${2:-10000000}
fieldCount=${3:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${SCALING_DIR:-/tmp/vorn-db-scaling}
mkdir -p "$dir"
server="$dir/pg"
"$here/tests/data/pg-server" start "$server" > /dev/null
trap '"$here/tests/data/pg-server" stop "$server" > /dev/null; rm -rf "$dir"' EXIT
uri=$(cat "$server/uri")
psql=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/psql

fields=$(seq -f 'F%02g' 1 "$fieldCount" | paste -sd, -)
"$build/bench/vorn-gentable" --short "$dir/t.dbf" "$rows" "$fieldCount" > /dev/null
columns=$(seq -f '"F%02g" text' 1 "$fieldCount" | paste -sd, -)
"$psql" -q "$uri" -c "CREATE TABLE t (vorn_key integer PRIMARY KEY, $columns)"
# The rows as vorn-batch prints them (linear TSV, which COPY's text form
# reads as it stands), each with its row number as the key.
"$build/vorn-batch" rows "$dir/t.dbf" | tail -n +2 | awk 'BEGIN { OFS = "\t" } { print NR, $0 }' |
  "$psql" -q "$uri" -c "COPY t FROM STDIN"
"$psql" -q "$uri" -c "ANALYZE t"
rm -f "$dir/t.dbf"

measure() {
  local name=$1
  shift
  local start end peak=0 hwm pid
  start=$(date +%s.%N)
  "$build/vorn-batch" "$@" > /dev/null &
  pid=$!
  while kill -0 "$pid" 2> /dev/null; do
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    sleep 0.05
  done
  wait "$pid"
  end=$(date +%s.%N)
  awk -v c="$name" -v s="$start" -v e="$end" -v k="$peak" \
    'BEGIN { printf "| %s | %.1f | %.0f |\n", c, e - s, k / 1024 }'
}

last2=$(echo "$fields" | tr , '\n' | tail -n 2 | paste -sd, -)
first2=$(echo "$fields" | tr , '\n' | head -n 2 | paste -sd, -)
echo "$rows rows x $fieldCount fields in PostgreSQL"
printf '| command | wall s | peak MB |\n|---|---|---|\n'
source=("$uri" --table t --order-by vorn_key)
measure "edges, rows read" edges "${source[@]}" --fields "$fields"
measure "edges --in-database" edges "${source[@]}" --fields "$fields" --in-database
measure "chi2, rows read" chi2 "${source[@]}" --fields "$fields" --rows "$first2" --cols "$last2"
measure "chi2 --in-database" chi2 "${source[@]}" --fields "$fields" --rows "$first2" --cols "$last2" --in-database
