# shellcheck shell=bash
# Whole-process timing with GNU time (/usr/bin/time), shared by the
# comparison scripts: source it.

# measure LABEL COMMAND...: runs COMMAND once and prints LABEL with its wall
# time and peak memory.
measure() {
  local label=$1
  shift
  local log
  log=$(mktemp)
  /usr/bin/time -v "$@" >/dev/null 2>"$log"
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  rm -f "$log"
  printf '%-8s wall %s  max RSS %s MB\n' "$label" "$wall" "$((rss / 1024))"
}

# once COMMAND...: runs COMMAND once and prints "wall_seconds max_rss_kilobytes".
once() {
  local log
  log=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null
  cat "$log"
  rm -f "$log"
}

# median: the median of the numbers on standard input, one a line (the
# upper one of an even count).
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
