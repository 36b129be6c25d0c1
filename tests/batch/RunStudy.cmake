# Runs `vorn-batch study FILE ARGS...` on a study of a copy of TABLE made in
# WORK_DIR with a fixed modification time, so that the study's mark of the
# table holds on any checkout. With CHANGE, the copy is touched after the
# study was written, as a table edited since. GROUP is the study's group as
# its JSON text (default none); DATABASE_TABLE, the table of a database TABLE
# the study reads. Then checks as CheckRun.cmake does.
string(REPLACE "|" ";" args "${ARGS}")
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${TABLE} NAME)
set(copy ${WORK_DIR}/${name})
file(COPY_FILE ${TABLE} ${copy})
execute_process(COMMAND touch -d @978307200 ${copy} RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "touch could not set the table's time")
endif()
file(SIZE ${copy} SIZE)
set(TABLE ${copy})
if(NOT DEFINED GROUP)
  set(GROUP null)
endif()
if(DEFINED DATABASE_TABLE)
  set(VERSION 3)
  set(DATABASE_PART ", \"database_table\": \"${DATABASE_TABLE}\"")
else()
  set(VERSION 1)
  set(DATABASE_PART "")
endif()
configure_file(${TEMPLATE} ${WORK_DIR}/study.vornstudy @ONLY)
if(CHANGE)
  execute_process(COMMAND touch -d @978307260 ${copy})
endif()
execute_process(COMMAND ${BATCH} study ${WORK_DIR}/study.vornstudy ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
include(${CMAKE_CURRENT_LIST_DIR}/CheckRun.cmake)
