#!/usr/bin/env bash
# The scaling table of docs/benchmarks.md: wall time, peak memory and cores
# used (CPU time over wall time) of each command on generated --short tables
# of 20 fields, whole process, one run each (repeat for medians).
#   bench/scaling.sh BUILD_DIR ROWS... (default 1000000 10000000)
# The tables go to ${SCALING_DIR:-/tmp/vorn-scaling} and are deleted after.
set -euo pipefail
build=$1
shift
sizes=("${@:-1000000 10000000}")
dir=${SCALING_DIR:-/tmp/vorn-scaling}
mkdir -p "$dir"
fields=F01,F02,F03,F04,F05,F06,F07,F08,F09,F10,F11,F12,F13,F14,F15,F16,F17,F18,F19,F20
printf '| rows | command | wall s | peak MB | cores |\n|---|---|---|---|---|\n'
for n in ${sizes[@]}; do
  table="$dir/t$n.dbf"
  "$build/bench/vorn-gentable" --short "$table" "$n" 20 > /dev/null
  declare -A commands=(
    [info]="info $table"
    [nodes]="nodes $table --fields $fields"
    [edges]="edges $table --fields $fields"
    [chi2]="chi2 $table --fields F17,F18,F19,F20 --rows F19,F20 --cols F17,F18"
    [freq]="freq $table --field F01"
    [sort]="info $table --sort-key F01;F02;F03;"
  )
  for name in info nodes edges chi2 freq sort; do
    # Elapsed seconds, peak resident KB, user and system seconds.
    /usr/bin/time -o "$dir/stats" -f '%e %M %U %S' "$build/vorn-batch" ${commands[$name]} > /dev/null 2>&1
    read -r wall kb user sys < "$dir/stats"
    awk -v n="$n" -v c="$name" -v w="$wall" -v k="$kb" -v u="$user" -v s="$sys" \
      'BEGIN {printf "| %d | %s | %.2f | %.0f | %.1f |\n", n, c, w, k / 1024, (w > 0 ? (u + s) / w : 0)}'
  done
  rm -f "$table"
done
