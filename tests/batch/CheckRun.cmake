# The checks of a vorn-batch run, shared by RunBatch.cmake and RunStudy.cmake:
# given its exit status, stdout and stderr (status, out, err), checks the
# status against STATUS and, when EXPECTED is given, that the output equals
# that file byte for byte; when STDOUT_HAS or STDERR_HAS is given, that the
# output or the error text contains it.
if(NOT status EQUAL ${STATUS})
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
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
foreach(stream out err)
  string(TOUPPER "STD${stream}_HAS" wanted)
  if(DEFINED ${wanted})
    string(FIND "${${stream}}" "${${wanted}}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "std${stream} does not say '${${wanted}}': ${${stream}}")
    endif()
  endif()
endforeach()
