#!/usr/bin/env bash
# Line and branch coverage of the dBase reader over a fuzz corpus: builds the
# corpus replayer with clang's source coverage into build/fuzzcov and reports
# the reader's files.
#
#   bench/compare/fuzz_coverage.sh [CORPUS_DIR...]
#
# The corpus defaults to the seeds and what scripts/fuzz has learnt.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build/fuzzcov
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  dirs=("$here/tests/fuzz/corpus/dbase")
  [ -d "$here/build/fuzz/corpus/dbase" ] && dirs+=("$here/build/fuzz/corpus/dbase")
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" -DVORN_BUILD_TESTS=ON -DVORN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target DBaseReaderFuzzCorpus --parallel 4 >/dev/null
rm -f "$build"/replay-*.profraw
LLVM_PROFILE_FILE="$build/replay-%p.profraw" "$build/tests/fuzz/DBaseReaderFuzzCorpus" "${dirs[@]}"
llvm-profdata merge -o "$build/replay.profdata" "$build"/replay-*.profraw
llvm-cov report "$build/tests/fuzz/DBaseReaderFuzzCorpus" -instr-profile="$build/replay.profdata" \
  "$here/src/data/DBaseReader.cpp" "$here/src/data/DBaseHooks.cpp"
