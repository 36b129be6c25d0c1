#!/usr/bin/env bash
# Times the chi-square test of a table of two row fields against two column
# fields as whole processes: Vorn (vorn-batch chi2: read, nodes, table, test)
# against R (foreign::read.dbf, table(), chisq.test) and Python (pandas
# crosstab, scipy chi2_contingency). Prints wall time and peak memory of each,
# RUNS runs each taking turns (default 5), and the answers of all three.
#
#   bench/compare/compare_chi2.sh BUILD_DIR [TABLE] [R1 R2 C1 C2] [RUNS]
#
# TABLE defaults to bench/data/t1m20.dbf, the fields to F01 F02 F03 F04.
# R (r-base-core, r-cran-foreign) and Python (python3-pandas, python3-scipy)
# are needed for the comparison only; they are not dependencies of the project.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=timing.sh
source "$here/timing.sh"
build=${1:?usage: compare_chi2.sh BUILD_DIR [TABLE] [R1 R2 C1 C2] [RUNS]}
table=${2:-$here/../data/t1m20.dbf}
r1=${3:-F01} r2=${4:-F02} c1=${5:-F03} c2=${6:-F04}
runs=${7:-5}

if [ ! -f "$table" ]; then
  mkdir -p "$(dirname "$table")"
  "$build/bench/vorn-gentable" "$table" 1000000 20
fi

vorn=("$build/vorn-batch" chi2 "$table" --fields "$r1,$r2,$c1,$c2" --rows "$r1,$r2" --cols "$c1,$c2")
r=(Rscript "$here/chi2_table.R" "$table" "$r1" "$r2" "$c1" "$c2")
py=(/usr/bin/python3 "$here/chi2_pandas.py" "$table" "$r1" "$r2" "$c1" "$c2")

echo "answers:"
"${vorn[@]}" | sed -n '2p;11,13p' | tr '\n' ' '
echo
"${r[@]}"
"${py[@]}"

for ((k = 1; k <= runs; ++k)); do
  measure vorn "${vorn[@]}"
  measure R "${r[@]}"
  measure python "${py[@]}"
done
