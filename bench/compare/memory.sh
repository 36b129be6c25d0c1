#!/usr/bin/env bash
# Peak memory and wall time of Read Data alone (vorn-batch info) and of Read
# Data + Create Nodes on every field (vorn-batch nodes), for two builds side by
# side, on the two generated benchmark tables:
#
#   bench/compare/memory.sh BEFORE_BIN_DIR AFTER_BIN_DIR [RUNS]
#
# A BIN_DIR is a build directory holding vorn-batch (and bench/vorn-gentable).
# The tables are bench/data/t1m20.dbf (1,000,000 x 20 fields of 10 characters)
# and bench/data/t1m20s.dbf (the same draws, 3-character values), written with
# AFTER's generator when missing. Each command runs RUNS times (default 3),
# the two builds in turn; the median wall time and peak RSS are printed, with
# the peak as a multiple of the file's size. Needs GNU time (/usr/bin/time).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=timing.sh
source "$here/timing.sh"
before=${1:?usage: memory.sh BEFORE_BIN_DIR AFTER_BIN_DIR [RUNS]}
after=${2:?usage: memory.sh BEFORE_BIN_DIR AFTER_BIN_DIR [RUNS]}
runs=${3:-3}
data=$here/../data

mkdir -p "$data"
[ -f "$data/t1m20.dbf" ] || "$after/bench/vorn-gentable" "$data/t1m20.dbf" 1000000 20
[ -f "$data/t1m20s.dbf" ] || "$after/bench/vorn-gentable" --short "$data/t1m20s.dbf" 1000000 20
fields=$(seq -f 'F%02g' 1 20 | paste -sd,)

for table in t1m20 t1m20s; do
  file=$data/$table.dbf
  size=$(stat -c %s "$file")
  printf '\n%s.dbf  %d MB\n' "$table" $((size / 1000000))
  printf '%-6s %-7s %9s %10s %8s\n' step build wall_s peak_MiB x_file
  for step in info nodes; do
    args=("$step" "$file")
    [ "$step" = nodes ] && args+=(--fields "$fields")
    declare -A walls=() peaks=()
    for ((r = 0; r < runs; ++r)); do
      for build in before after; do
        dir=$before
        [ "$build" = after ] && dir=$after
        read -r wall rss < <(once "$dir/vorn-batch" "${args[@]}")
        walls[$build]+="$wall "
        peaks[$build]+="$rss "
      done
    done
    for build in before after; do
      wall=$(tr ' ' '\n' <<<"${walls[$build]}" | grep . | median)
      rss=$(tr ' ' '\n' <<<"${peaks[$build]}" | grep . | median)
      awk -v s="$step" -v b="$build" -v w="$wall" -v k="$rss" -v f="$size" \
        'BEGIN { printf "%-6s %-7s %9.2f %10.1f %8.2f\n", s, b, w, k / 1024, k * 1024 / f }'
    done
    unset walls peaks
  done
done
