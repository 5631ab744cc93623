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

# The fuzzers, for clang builds (CC=clang CXX=clang++ in a build
# directory of its own): libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer. The processor, memory map and link code it
# exercises get coverage instrumentation and the sanitizers too.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(lib graphite_cpu graphite_hw graphite_link)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
      target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
    endif()
  endforeach()
  add_executable(fuzz-cpu tools/fuzz-cpu.cpp)
  target_compile_options(fuzz-cpu PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz-cpu PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz-cpu PRIVATE graphite_all graphite_no_launcher)
  set_target_properties(fuzz-cpu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # The link fuzzers: calculator-side bytes during a transfer, and
  # calculator files given to the loader.
  foreach(target fuzz-link-packets fuzz-link-files)
    add_executable(${target} tools/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target} PRIVATE graphite_all graphite_no_launcher)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endforeach()
  if(GRAPHITE_TESTS)
    enable_testing()
    # A short, reproducible fuzzing run from an empty corpus: any sanitizer
    # report or a run past libFuzzer's timeout fails it.
    add_test(NAME fuzz_cpu_smoke COMMAND fuzz-cpu -runs=20000 -seed=1 -timeout=10)
    add_test(NAME fuzz_link_packets_smoke COMMAND fuzz-link-packets -runs=20000 -seed=1 -timeout=10)
    add_test(NAME fuzz_link_files_smoke COMMAND fuzz-link-files -runs=5000 -seed=1 -timeout=10)
    set_tests_properties(fuzz_cpu_smoke fuzz_link_packets_smoke fuzz_link_files_smoke PROPERTIES TIMEOUT 600)
  endif()
endif()
