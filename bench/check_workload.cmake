# Runs the benchmark on a workload image and fails unless its result bytes
# at 0x100 equal what the same workload computes natively (HOST).
#
# In a cross build both programs run in the emulator (EMULATOR, its words
# joined with '|'), and REFERENCE names the build machine's own benchmark:
# the emulated run must then also report its instruction count, RAM CRC-32
# and, for the whole machine, ticks and frames, to the last digit.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${HOST} OUTPUT_VARIABLE expected RESULT_VARIABLE host_rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT host_rc EQUAL 0)
  message(FATAL_ERROR "host workload failed: ${host_rc}")
endif()
set(args ${ROM})
if(BARE)
  set(args --bare ${ROM})
endif()
execute_process(COMMAND ${emulator} ${BENCH} ${args} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "m68k-bench failed: ${rc}")
endif()
if(NOT out MATCHES "ram\\[0x100\\] ([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+)")
  message(FATAL_ERROR "no result bytes in the output")
endif()
set(got "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "result ${got}, expected ${expected}")
endif()
if(NOT out MATCHES "instructions [1-9][0-9]*")
  message(FATAL_ERROR "no instructions counted")
endif()

if(REFERENCE)
  execute_process(COMMAND ${REFERENCE} ${args} OUTPUT_VARIABLE ref RESULT_VARIABLE ref_rc)
  if(NOT ref_rc EQUAL 0)
    message(FATAL_ERROR "the build machine's m68k-bench failed: ${ref_rc}")
  endif()
  # Every line but the timings.
  string(REGEX REPLACE "(seconds|mips) [^\n]*\n" "" ref_figures "${ref}")
  string(REGEX REPLACE "(seconds|mips) [^\n]*\n" "" figures "${out}")
  message("build machine:\n${ref}")
  if(NOT figures STREQUAL ref_figures)
    message(FATAL_ERROR "figures differ from the build machine's:\n${figures}\nexpected:\n${ref_figures}")
  endif()
endif()
