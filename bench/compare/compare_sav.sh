#!/usr/bin/env bash
# Times reading one SPSS file as a whole process: Vorn (vorn-batch info,
# which reads it into the working table) against ReadStat alone
# (readstat-only: ReadStat's parser with handlers that do nothing), in turn,
# RUNS times each. Prints every run's wall time and peak memory, then the
# median of each and the ratio of the medians.
#
#   bench/compare/compare_sav.sh BUILD_DIR [FILE] [RUNS]
#
# FILE defaults to bench/data/t1m20.sav (1,000,000 cases x 20 labelled
# variables, the draws of t1m20.dbf), written with vorn-genstat when missing.
# RUNS defaults to 5. When bench/data/t1m20.dbf is there, vorn-batch info on
# it is measured too: the working table of both files is the same.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: compare_sav.sh BUILD_DIR [FILE] [RUNS]}
file=${2:-$here/../data/t1m20.sav}
runs=${3:-5}

if [ ! -f "$file" ]; then
  mkdir -p "$(dirname "$file")"
  "$build/bench/vorn-genstat" "$file" 1000000 20
fi

declare -A walls rsss
measure() {  # label, command...
  local label=$1
  shift
  local log
  log=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null
  read -r wall rss <"$log"
  rm -f "$log"
  walls[$label]+="$wall "
  rsss[$label]+="$rss "
  printf '%-14s wall %6s s  max RSS %4s MB\n' "$label" "$wall" "$((rss / 1024))"
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

printf 'file           %s (%s MB)\n' "$file" "$(($(stat -L -c %s "$file") / 1000000))"
"$build/vorn-batch" info "$file" >/dev/null  # warm the page cache
for _ in $(seq "$runs"); do
  measure vorn "$build/vorn-batch" info "$file"
  measure readstat-only "$build/bench/readstat-only" "$file"
done
vorn=$(median <<<"${walls[vorn]}")
readstat=$(median <<<"${walls[readstat-only]}")
printf 'median wall    vorn %s s, readstat-only %s s, ratio %s\n' "$vorn" "$readstat" \
  "$(awk -v a="$vorn" -v b="$readstat" 'BEGIN {printf "%.2f", a / b}')"
printf 'median max RSS vorn %s MB, readstat-only %s MB\n' \
  "$(($(median <<<"${rsss[vorn]}") / 1024))" "$(($(median <<<"${rsss[readstat-only]}") / 1024))"
dbf=$here/../data/t1m20.dbf
if [ -f "$dbf" ]; then
  for _ in $(seq "$runs"); do measure vorn-dbf "$build/vorn-batch" info "$dbf"; done
  printf 'median         vorn on %s: wall %s s, max RSS %s MB\n' "$(basename "$dbf")" \
    "$(median <<<"${walls[vorn-dbf]}")" "$(($(median <<<"${rsss[vorn-dbf]}") / 1024))"
fi
