#!/usr/bin/env bash
# Sets the read step of `vorn-batch info --timings` beside a plain C program
# that read()s the same file in 1 MiB chunks and sums its bytes, in one run,
# alternating the two; prints the medians and their ratio.
#   bench/read_ratio.sh BUILD_DIR TABLE.dbf [ROUNDS] [OTHER_VORN_BATCH]
# With OTHER_VORN_BATCH (an older build, say) its read step is measured too.
set -euo pipefail
build=$1 table=$2 rounds=${3:-7} other=${4:-}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
cat "$table" > /dev/null  # into the page cache
probe=() read=() old=()
for ((i = 0; i < rounds; i++)); do
  probe+=("$("$build/bench/vorn-readsum" "$table" | awk '{print $4}')")
  read+=("$("$build/vorn-batch" info "$table" --timings 2>&1 | awk '$1 == "read" {print $2}')")
  if [ -n "$other" ]; then old+=("$("$other" info "$table" --timings 2>&1 | awk '$1 == "read" {print $2}')"); fi
done
p=$(printf '%s\n' "${probe[@]}" | median)
r=$(printf '%s\n' "${read[@]}" | median)
echo "plain read-and-sum: $p s (median of $rounds)"
echo "vorn read step:     $r s, ratio $(awk -v r="$r" -v p="$p" 'BEGIN {printf "%.2f", r / p}')"
if [ -n "$other" ]; then
  o=$(printf '%s\n' "${old[@]}" | median)
  echo "other read step:    $o s, ratio $(awk -v r="$o" -v p="$p" 'BEGIN {printf "%.2f", r / p}')"
fi
