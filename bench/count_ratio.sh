#!/usr/bin/env bash
# Sets the See Table count (the `table` step of `vorn-batch table --timings`,
# rows F19,F20 x columns F17,F18) beside the plain C read-and-sum of the same
# file, in one run, taking turns; prints the medians and their ratio. The
# cores busy in the count are estimated as the CPU time that `table` adds to
# `nodes` on the same fields over the wall time it adds (medians of each).
#   bench/count_ratio.sh BUILD_DIR TABLE.dbf [ROUNDS] [OTHER_VORN_BATCH]
# With OTHER_VORN_BATCH (an older build, say) its count step is measured too.
set -euo pipefail
build=$1 table=$2 rounds=${3:-7} other=${4:-}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
fields=(--fields F17,F18,F19,F20)
stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
cat "$table" > /dev/null  # into the page cache
probe=() count=() old=() tableWall=() tableCpu=() nodesWall=() nodesCpu=()
for ((i = 0; i < rounds; i++)); do
  probe+=("$("$build/bench/vorn-readsum" "$table" | awk '{print $4}')")
  count+=("$("$build/vorn-batch" table "$table" "${fields[@]}" --rows F19,F20 --cols F17,F18 --timings 2>&1 >/dev/null |
    awk '$1 == "table" {print $2}')")
  if [ -n "$other" ]; then
    old+=("$("$other" table "$table" "${fields[@]}" --rows F19,F20 --cols F17,F18 --timings 2>&1 >/dev/null |
      awk '$1 == "table" {print $2}')")
  fi
  /usr/bin/time -o "$stats" -f '%e %U %S' "$build/vorn-batch" table "$table" "${fields[@]}" --rows F19,F20 \
    --cols F17,F18 > /dev/null 2>&1
  read -r w u s < "$stats"
  tableWall+=("$w") tableCpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}')")
  /usr/bin/time -o "$stats" -f '%e %U %S' "$build/vorn-batch" nodes "$table" "${fields[@]}" > /dev/null 2>&1
  read -r w u s < "$stats"
  nodesWall+=("$w") nodesCpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}')")
done
p=$(printf '%s\n' "${probe[@]}" | median)
c=$(printf '%s\n' "${count[@]}" | median)
tw=$(printf '%s\n' "${tableWall[@]}" | median) tc=$(printf '%s\n' "${tableCpu[@]}" | median)
nw=$(printf '%s\n' "${nodesWall[@]}" | median) nc=$(printf '%s\n' "${nodesCpu[@]}" | median)
echo "plain read-and-sum: $p s (median of $rounds)"
echo "count step:         $c s, ratio $(awk -v c="$c" -v p="$p" 'BEGIN {printf "%.2f", c / p}')"
echo "cores in the count: about $(awk -v a="$tc" -v b="$nc" -v x="$tw" -v y="$nw" \
  'BEGIN {printf "%.1f", (x > y ? (a - b) / (x - y) : 0)}') (whole process: table $tw s, $tc s CPU; nodes $nw s, $nc s CPU)"
if [ -n "$other" ]; then
  o=$(printf '%s\n' "${old[@]}" | median)
  echo "other count step:   $o s, ratio $(awk -v c="$o" -v p="$p" 'BEGIN {printf "%.2f", c / p}')"
fi
