# Runs vorn-batch with ARGS (words joined by |) and checks its exit status and, when
# EXPECTED is given, that its output equals that file byte for byte; when
# STDERR_HAS is given, that the error text contains it. SORT_KEY, with "+" for
# each ";" of the key (a list separator to CMake), goes in as --sort-key after
# the command and the table.
string(REPLACE "|" ";" args "${ARGS}")
if(DEFINED SORT_KEY)
  string(REPLACE "+" ";" key "${SORT_KEY}")
  list(SUBLIST args 0 2 head)
  set(tail ${args})
  list(REMOVE_AT tail 0 1)
  execute_process(COMMAND ${BATCH} ${head} --sort-key "${key}" ${tail}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND ${BATCH} ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT status EQUAL ${STATUS})
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstderr: ${err}")
endif()
# With UPDATE_GOLDEN on (scripts/update-golden), the expected file is
# rewritten from the current output instead of compared: a deliberate change
# of output is then one command and a reviewable diff.
if(DEFINED EXPECTED AND UPDATE_GOLDEN)
  file(WRITE ${EXPECTED} "${out}")
  message(STATUS "rewrote ${EXPECTED}")
  return()
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} want)
  if(NOT out STREQUAL want)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual.tsv "${out}")
    message(FATAL_ERROR "output differs from ${EXPECTED}\n--- got ---\n${out}")
  endif()
endif()
if(DEFINED STDERR_HAS)
  string(FIND "${err}" "${STDERR_HAS}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "stderr does not say '${STDERR_HAS}': ${err}")
  endif()
endif()
