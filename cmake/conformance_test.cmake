# Runs the processor conformance tool over the recorded cases:
#   cmake -DTOOL=<m68k-conformance> -DDATA=<dir> -DEXPECT=<R1=N,...> [-DRULES_ONLY=1] -P conformance_test.cmake
# A checkout without the recorded cases reports the test as skipped, with
# where to put them; under CI (the CI environment variable set), which has
# them, their absence is an error.
if(NOT EXISTS "${DATA}")
  set(where "put the recorded cases in ${DATA}, or configure with -DGRAPHITE_SHARED_DATA=DIR naming the folder that holds cpu-tests/68000")
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "conformance data not found (CI needs it): ${where}")
  endif()
  message("SKIPPED: conformance data not found: ${where}")
  return()
endif()
set(args --expect ${EXPECT})
if(RULES_ONLY)
  list(PREPEND args --rules-only)
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")  # a cross build's emulator, if any
execute_process(COMMAND ${emulator} ${TOOL} ${args} ${DATA} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "m68k-conformance ended with ${rc}")
endif()
