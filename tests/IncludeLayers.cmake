# Fails when a folder of src/ includes a header from a folder it may not.
#
#   cmake -DSRC_DIR=<src> -P IncludeLayers.cmake
#
# The folders stand in layers, each seeing only those below it:
#   core <- ui <- data <- {graph, query, tables, workbench} <- app <- batch
# The four subsystems do not see each other: the window set in app connects
# their windows. Where one subsystem's logic needs another's, the header is
# named in LOGIC_ACROSS below (and in the README's layout section).

cmake_minimum_required(VERSION 3.25)

set(layers_core core)
set(layers_ui core ui)
set(layers_data core ui data)
foreach(subsystem IN ITEMS graph query tables workbench)
  set(layers_${subsystem} core ui data ${subsystem})
endforeach()
set(layers_app core ui data graph query tables workbench app)
set(layers_batch core ui data graph query tables workbench app batch)

# "<folder>:<header>" pairs: a subsystem's file may include that logic header
# of another subsystem. None today.
set(LOGIC_ACROSS)

if(NOT SRC_DIR OR NOT IS_DIRECTORY "${SRC_DIR}")
  message(FATAL_ERROR "IncludeLayers: SRC_DIR must name the src folder (got \"${SRC_DIR}\")")
endif()

file(GLOB_RECURSE sources RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
set(faults)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(source STREQUAL folder)
    list(APPEND faults "${source}: a source outside the folders of src/")
    continue()
  endif()
  if(NOT DEFINED layers_${folder})
    list(APPEND faults "${source}: folder ${folder} has no place in the layers of IncludeLayers.cmake")
    continue()
  endif()
  file(STRINGS "${SRC_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(target IN_LIST layers_${folder})
      continue()
    endif()
    if("${folder}:${header}" IN_LIST LOGIC_ACROSS)
      continue()
    endif()
    list(JOIN layers_${folder} ", " allowed)
    list(APPEND faults "${source} includes \"${header}\": ${folder} may include only ${allowed}")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers of src/:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "IncludeLayers: ${count} files of src/ include only what their layer may")
