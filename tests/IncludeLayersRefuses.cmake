# The layer check on a small tree of its own: a graph window that includes a
# query window, and a data file that includes the main window, are named; a
# tree that keeps the layers passes.
#
#   cmake -DCHECK=<IncludeLayers.cmake> -DWORK_DIR=<scratch folder> -P IncludeLayersRefuses.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/good/graph/Window.cpp" "#include \"graph/Window.h\"\n#include \"data/WorkTable.h\"\n")
file(WRITE "${WORK_DIR}/good/app/Windows.cpp" "#include \"graph/Window.h\"\n#include \"query/Query.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${WORK_DIR}/good -P ${CHECK} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "A tree that keeps the layers was refused:\n${out}")
endif()

file(COPY "${WORK_DIR}/good/" DESTINATION "${WORK_DIR}/bad")
file(WRITE "${WORK_DIR}/bad/graph/Other.cpp" "#include \"ui/Text.h\"\n  #  include \"query/FormLClust.h\"\n")
file(WRITE "${WORK_DIR}/bad/data/Reader.cpp" "#include <vector>\n#include \"app/FormKalimor.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${WORK_DIR}/bad -P ${CHECK} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "Includes against the layers passed:\n${out}")
endif()
foreach(expected IN ITEMS "graph/Other.cpp includes \"query/FormLClust.h\"" "data/Reader.cpp includes \"app/FormKalimor.h\"")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not name ${expected}:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "ui/Text.h" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "The check refused an include that its layer may make:\n${out}")
endif()
