#!/usr/bin/env bash
# The description and the neighbourhood of a query's rows, whole processes of
# two builds side by side, on the generated 10^7 x 20 --short table:
#
#   bench/compare/studies_before_after.sh BEFORE_BIN_DIR AFTER_BIN_DIR [RUNS] [TABLE]
#
# A BIN_DIR is a build directory holding vorn-batch (and bench/vorn-gentable).
# Without TABLE, AFTER's generator writes `vorn-gentable --short T.dbf
# 10000000 20` into ${STUDIES_DIR:-/tmp/vorn-studies} and the table is deleted
# after. Each command (`nodes`, `describe`, `neighbours` on all 20 fields,
# the group being the rows of the query F01 = a02, 3,178,426 rows) runs RUNS
# times (default 5) after one warm-up, the two builds in turn; printed are the
# medians of wall time and peak memory, and of each step of --timings. Both
# builds' grids are compared: they must be the same. COMMANDS="describe"
# (any of the three, separated by blanks) measures only those. Needs GNU time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=timing.sh
source "$here/timing.sh"
usage="usage: studies_before_after.sh BEFORE_BIN_DIR AFTER_BIN_DIR [RUNS] [TABLE]"
before=${1:?$usage}
after=${2:?$usage}
runs=${3:-5}
table=${4:-}
dir=${STUDIES_DIR:-/tmp/vorn-studies}
mkdir -p "$dir"
if [ -z "$table" ]; then
  table=$dir/T.dbf
  "$after/bench/vorn-gentable" --short "$table" 10000000 20 >/dev/null
  trap 'rm -f "$dir/T.dbf"' EXIT
fi
fields=$(seq -f 'F%02g' 1 20 | paste -sd,)

printf 'load at start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-7s %8s %10s  %s\n' command build wall_s peak_MiB 'steps (median s)'
for command in ${COMMANDS:-nodes describe neighbours}; do
  args=("$command" "$table" --fields "$fields")
  [ "$command" != nodes ] && args+=(--term F01=a02)
  for build in before after; do
    bin=$before
    [ "$build" = after ] && bin=$after
    "$bin/vorn-batch" "${args[@]}" >"$dir/$build.out" 2>/dev/null
  done
  cmp -s "$dir/before.out" "$dir/after.out" || echo "$command: the two builds print different grids" >&2
  declare -A walls=() peaks=() steps=()
  for ((r = 0; r < runs; ++r)); do
    for build in before after; do
      bin=$before
      [ "$build" = after ] && bin=$after
      /usr/bin/time -f '%e %M' -o "$dir/time" "$bin/vorn-batch" "${args[@]}" --timings >/dev/null \
        2>"$dir/steps"
      read -r wall rss <"$dir/time"
      walls[$build]+="$wall "
      peaks[$build]+="$rss "
      while IFS=$'\t' read -r step seconds; do
        steps[$build:$step]+="$seconds "
      done < <(grep -P '^\w+\t[0-9.]+$' "$dir/steps")
    done
  done
  for build in before after; do
    wall=$(tr ' ' '\n' <<<"${walls[$build]}" | grep . | median)
    rss=$(tr ' ' '\n' <<<"${peaks[$build]}" | grep . | median)
    line=""
    for step in read nodes query describe neighbours; do
      [ -n "${steps[$build:$step]:-}" ] || continue
      line+="$step $(tr ' ' '\n' <<<"${steps[$build:$step]}" | grep . | median)  "
    done
    awk -v c="$command" -v b="$build" -v w="$wall" -v k="$rss" -v s="$line" \
      'BEGIN { printf "%-10s %-7s %8.2f %10.1f  %s\n", c, b, w, k / 1024, s }'
  done
  unset walls peaks steps
done
printf 'load at end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$dir/before.out" "$dir/after.out" "$dir/time" "$dir/steps"
