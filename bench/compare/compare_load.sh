#!/usr/bin/env bash
# Times loading one dBase table as a whole process: Vorn (vorn-batch info)
# against R's foreign::read.dbf. Prints wall time and peak memory of each.
#
#   bench/compare/compare_load.sh BUILD_DIR [TABLE]
#
# TABLE defaults to bench/data/t1m20.dbf (1,000,000 x 20 character fields),
# written with vorn-gentable when missing. R with the foreign package is
# needed for the comparison only (r-base-core, r-cran-foreign); it is not a
# dependency of the project.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=timing.sh
source "$here/timing.sh"
build=${1:?usage: compare_load.sh BUILD_DIR [TABLE]}
table=${2:-$here/../data/t1m20.dbf}

if [ ! -f "$table" ]; then
  mkdir -p "$(dirname "$table")"
  "$build/bench/vorn-gentable" "$table" 1000000 20
fi

printf 'table    %s (%s MB)\n' "$table" "$(( $(stat -c %s "$table") / 1000000 ))"
measure vorn "$build/vorn-batch" info "$table"
if command -v Rscript >/dev/null; then
  measure R Rscript "$here/read_dbf.R" "$table"
else
  echo "R       not installed (apt-get install r-base-core r-cran-foreign)"
fi
