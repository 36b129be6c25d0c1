#!/bin/sh
# Runs vorn-batch with a --sort-key, which CMake cannot pass in a list since
# the key's separator is its own list separator: the key is given with "+"
# for each ";".
#   RunSortKey.sh BATCH STATUS EXPECTED|- STDERR_HAS|- KEY COMMAND TABLE [ARGS...]
batch=$1 status=$2 expected=$3 stderr_has=$4 key=$(printf '%s' "$5" | tr + ';')
shift 5
command=$1 table=$2
shift 2
err=$(mktemp)
out=$(mktemp)
trap 'rm -f "$err" "$out"' EXIT
"$batch" "$command" "$table" --sort-key "$key" "$@" >"$out" 2>"$err"
got=$?
if [ "$got" -ne "$status" ]; then
  echo "exit status $got, expected $status"; cat "$err"; exit 1
fi
if [ "$expected" != "-" ] && ! cmp -s "$out" "$expected"; then
  echo "output differs from $expected"; diff "$expected" "$out" | head -20; exit 1
fi
if [ "$stderr_has" != "-" ] && ! grep -qF -- "$stderr_has" "$err"; then
  echo "stderr does not say '$stderr_has':"; cat "$err"; exit 1
fi
exit 0
