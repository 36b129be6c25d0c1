# Fails when the build folder is not up to date (a build failed or was not
# run after a change), so that ctest does not run stale test programs.
if(GENERATOR MATCHES "Ninja")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -- -n OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "no work to do")
    message(FATAL_ERROR "The build in ${BUILD_DIR} is not complete: build it again before testing.\n${out}${err}")
  endif()
elseif(GENERATOR MATCHES "Makefiles")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -- -q RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The build in ${BUILD_DIR} is not complete: build it again before testing.")
  endif()
endif()
