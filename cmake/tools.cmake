# Developer tools: the processor conformance runner and the fuzzer.

# The recorded processor cases sit beside the checkout; a checkout elsewhere
# points at them with -DGRAPHITE_SHARED_DATA=DIR.
get_filename_component(GRAPHITE_SHARED_DATA_DEFAULT ${CMAKE_SOURCE_DIR}/../shared ABSOLUTE)
set(GRAPHITE_SHARED_DATA ${GRAPHITE_SHARED_DATA_DEFAULT} CACHE PATH
    "Folder holding cpu-tests/68000")

# Reading and judging the recorded cases; no processor inside, so the unit
# tests of the rules link it alone.
add_library(m68k_conformance_rules STATIC
  tools/m68k-conformance-json.cpp
  tools/m68k-conformance-rules.cpp)
target_include_directories(m68k_conformance_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools)

# The product's own processor core (graphite_cpu) on the flat memory in
# place of the calculator's memory map.
add_library(graphite_flatmem STATIC tools/flatmem.cpp)
target_include_directories(graphite_flatmem PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)

add_executable(m68k-conformance tools/m68k-conformance.cpp)
target_link_libraries(m68k-conformance PRIVATE m68k_conformance_rules
  "$<LINK_GROUP:RESCAN,graphite_cpu,graphite_flatmem>" ZLIB::ZLIB)
set_target_properties(m68k-conformance PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Rule counts over the shared data set: cases the core is known to treat
# differently from the chip, set aside by rules 1-5, compared leniently by
# rules 6-9, and (known only when the cases run) the final program counters
# that agree in their low 24 bits alone, rule 10.
set(M68K_CONFORMANCE_EXPECT "R1=33153,R2=1500,R3=0,R4=0,R5=821,R6=3679,R7=942,R8=1137,R9=671")

if(GRAPHITE_TESTS)
  enable_testing()
  # Skipped, with a line saying where the data goes, when the checkout has
  # no recorded cases beside it (an error under CI).
  foreach(kind IN ITEMS rules full)
    set(name m68k_conformance)
    set(rules_only 0)
    set(expect ${M68K_CONFORMANCE_EXPECT},R10=3706)
    if(kind STREQUAL "rules")
      set(name m68k_conformance_rules)
      set(rules_only 1)
      set(expect ${M68K_CONFORMANCE_EXPECT})
    endif()
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:m68k-conformance> -DDATA=${GRAPHITE_SHARED_DATA}/cpu-tests/68000
              -DEXPECT=${expect} -DRULES_ONLY=${rules_only}
              "-DEMULATOR=${GRAPHITE_EMULATOR_WORDS}"
              -P ${CMAKE_SOURCE_DIR}/cmake/conformance_test.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900
      SKIP_REGULAR_EXPRESSION "SKIPPED: conformance data not found")
  endforeach()
endif()

# The fuzzers (-DGRAPHITE_FUZZ=ON, clang only, in a build folder of its
# own): libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer. The
# code they exercise gets coverage instrumentation and the sanitizers too.
# The target `fuzzers` builds them all; their runs carry the test label
# `fuzz`, so `ctest -L fuzz` runs just those.
if(GRAPHITE_FUZZ)
  set(GRAPHITE_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs as a test")
  set(GRAPHITE_FUZZ_ARTIFACTS ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  file(MAKE_DIRECTORY ${GRAPHITE_FUZZ_ARTIFACTS})
  add_custom_target(fuzzers)

  # Coverage and sanitizers for a library the fuzzers link; whatever else
  # links it then needs the sanitizer runtimes.
  function(graphite_fuzz_instrument lib)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
      target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
    endif()
  endfunction()

  # A fuzzer from tools/NAME.cpp on the whole emulator, and its test: a
  # bounded run from an empty corpus with a fixed seed. A sanitizer report,
  # a broken check or an input running past libFuzzer's timeout fails it;
  # the input that did is kept in fuzz-artifacts/.
  function(graphite_fuzzer name)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/tools/${name}.cpp)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE graphite_all graphite_no_launcher)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    add_dependencies(fuzzers ${name})
    if(GRAPHITE_TESTS)
      string(REPLACE "-" "_" test ${name})
      add_test(NAME ${test} COMMAND ${name} -max_total_time=${GRAPHITE_FUZZ_SECONDS} -seed=1 -timeout=10
               -artifact_prefix=${GRAPHITE_FUZZ_ARTIFACTS}/${name}-)
      math(EXPR limit "${GRAPHITE_FUZZ_SECONDS} * 3 + 60")
      set_tests_properties(${test} PROPERTIES LABELS fuzz TIMEOUT ${limit})
    endif()
  endfunction()

  foreach(lib graphite_cpu graphite_hw graphite_link graphite_debugger)
    graphite_fuzz_instrument(${lib})
  endforeach()
  # The processor on the memory map; calculator-side bytes during a
  # transfer; calculator files given to the loader; a debugger's bytes
  # to the remote-protocol server.
  foreach(name fuzz-cpu fuzz-link-packets fuzz-link-files fuzz-gdb-packets)
    graphite_fuzzer(${name})
  endforeach()
  if(GRAPHITE_TESTS)
    enable_testing()
  endif()
endif()

# For the desktop: the preloaded shim that lets link software on the
# libticables2 serial cable use a pseudo-terminal joined to the emulator's
# link device (README, "Link to a PC"). It is loaded into programs built
# without the sanitizers, so it never has them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND NOT GRAPHITE_FUZZ)
  add_library(link-cable-shim SHARED tools/link-cable-shim.c)
  target_link_libraries(link-cable-shim PRIVATE dl)
  target_compile_options(link-cable-shim PRIVATE -fno-sanitize=all)
  target_link_options(link-cable-shim PRIVATE -fno-sanitize=all)
  set_target_properties(link-cable-shim PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
    INTERPROCEDURAL_OPTIMIZATION OFF INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
endif()

# lcd-text: the system ROM's screen read back from an LCD picture, by the
# fonts the ROM draws with (rom/system/font.h).
add_executable(lcd-text tools/lcd-text.cpp)
target_include_directories(lcd-text PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(lcd-text PRIVATE PNG::PNG)
set_target_properties(lcd-text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
