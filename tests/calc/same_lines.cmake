# Runs the line digest on the PC and under qemu-m68k and fails unless the
# two print the same.
execute_process(COMMAND ${PC} OUTPUT_VARIABLE pc RESULT_VARIABLE pc_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${QEMU} ${TARGET} OUTPUT_VARIABLE m68k RESULT_VARIABLE m68k_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
message("PC:    ${pc}\n68000: ${m68k}")
if(NOT pc_rc EQUAL 0 OR NOT m68k_rc EQUAL 0)
  message(FATAL_ERROR "a run failed: PC ${pc_rc}, 68000 ${m68k_rc}")
endif()
if(NOT pc STREQUAL m68k)
  message(FATAL_ERROR "the 68000 build answers differently")
endif()
