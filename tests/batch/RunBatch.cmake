# Runs vorn-batch with ARGS (words joined by |) and checks its exit status, its
# output and its error text as CheckRun.cmake does. SORT_KEY, with "+" for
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
include(${CMAKE_CURRENT_LIST_DIR}/CheckRun.cmake)
