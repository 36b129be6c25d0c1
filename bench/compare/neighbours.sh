#!/usr/bin/env bash
# The neighbourhood of a group of every second row of bench/data/t1m20.dbf
# (500,000 rows, all 20 fields): vorn-batch against pandas' value counts
# (neighbours_pandas.py), whole processes side by side in one run, then each
# one's own timing of its steps. Usage: bench/compare/neighbours.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build/test}"
table="$here/bench/data/t1m20.dbf"
group="$here/bench/data/group500k.txt"
[ -f "$group" ] || seq 1 2 1000000 > "$group"
fields=$("$build/vorn-batch" info "$table" | tail -n +3 | cut -f1 | paste -sd,)
vorn=("$build/vorn-batch" neighbours "$table" --fields "$fields" --group-file "$group")
python=(/usr/bin/python3 "$here/bench/compare/neighbours_pandas.py" "$table" "$group")

farm-bench -n 5 --timeout 300 --vs "${python[*]}" -- "${vorn[@]}"
echo "steps of vorn-batch (seconds):"
"${vorn[@]}" --timings 2>&1 >/dev/null
echo "steps of pandas (seconds):"
"${python[@]}" 2>&1 >/dev/null
