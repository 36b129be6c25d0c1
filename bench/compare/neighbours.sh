#!/usr/bin/env bash
# The neighbourhood of a group of every second row of bench/data/t1m20.dbf
# (500,000 rows, all 20 fields): vorn-batch against pandas' value counts
# (neighbours_pandas.py), whole processes side by side in one run (RUNS runs
# each, taking turns, default 5; medians of wall time and peak memory from
# GNU time), then each one's own timing of its steps.
#   Usage: bench/compare/neighbours.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=timing.sh
source "$here/bench/compare/timing.sh"
build="${1:-$here/build/test}"
runs="${2:-5}"
table="$here/bench/data/t1m20.dbf"
group="$here/bench/data/group500k.txt"
[ -f "$group" ] || seq 1 2 1000000 > "$group"
# The field lines of info: four cells (name, type, width, decimals).
fields=$("$build/vorn-batch" info "$table" | awk -F'\t' 'NF == 4 { print $1 }' | paste -sd,)
vorn=("$build/vorn-batch" neighbours "$table" --fields "$fields" --group-file "$group")
python=(/usr/bin/python3 "$here/bench/compare/neighbours_pandas.py" "$table" "$group")

times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT
for _ in $(seq "$runs"); do
  once "${vorn[@]}" 2>/dev/null >>"$times/a"
  once "${python[@]}" 2>/dev/null >>"$times/b"
done
for side in a b; do
  label=$([ "$side" = a ] && echo vorn-batch || echo pandas)
  wall=$(cut -d' ' -f1 "$times/$side" | median)
  rss=$(cut -d' ' -f2 "$times/$side" | median)
  echo "$label: ${wall} s wall, $((rss / 1024)) MiB peak (median of $runs)"
done
echo "steps of vorn-batch (seconds):"
"${vorn[@]}" --timings 2>&1 >/dev/null
echo "steps of pandas (seconds):"
"${python[@]}" 2>&1 >/dev/null
