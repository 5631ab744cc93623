# The system ROM's arithmetic (rom/system/calc): plain C that the ROM links
# for the 68000 and the tests link for the PC.
#
# GRAPHITE_CALC_M68K_OBJECTS (target calc_m68k) are what the ROM links,
# compiled with GRAPHITE_CALC_M68K_FLAGS, the ROM's own C flags. Besides its own code the arithmetic calls only the
# 68000's multiply and divide helpers (__mulsi3, __divsi3, __udivsi3,
# __modsi3, __umodsi3, supplied by the ROM) and memcpy (structure copies);
# the check below fails the build on anything else, such as a libc call,
# 64-bit or floating-point arithmetic, or an instruction the 68000 lacks.
#
# Run as a script (cmake -DNM=... -DSIZE=... -DOBJECTS=... -P calc.cmake)
# it is that check.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(allowed __mulsi3 __divsi3 __udivsi3 __modsi3 __umodsi3 memcpy memset)
  string(REPLACE "," ";" objects "${OBJECTS}")
  execute_process(COMMAND ${NM} --defined-only -g ${objects} OUTPUT_VARIABLE defined_out COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${NM} -u ${objects} OUTPUT_VARIABLE undefined_out COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" defined_lines "${defined_out}")
  set(defined)
  foreach(line IN LISTS defined_lines)
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
      list(APPEND defined ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(REGEX MATCHALL " U [^\n]+" undefined "${undefined_out}")
  set(stray)
  foreach(u IN LISTS undefined)
    string(REGEX REPLACE "^ U " "" sym "${u}")
    if(NOT sym IN_LIST defined AND NOT sym IN_LIST allowed)
      list(APPEND stray ${sym})
    endif()
  endforeach()
  if(stray)
    list(REMOVE_DUPLICATES stray)
    message(FATAL_ERROR "the 68000 arithmetic calls what the ROM does not have: ${stray}")
  endif()
  execute_process(COMMAND ${SIZE} --totals ${objects} OUTPUT_VARIABLE size_out COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE ${STAMP} "${size_out}")
  return()
endif()

set(GRAPHITE_CALC_DIR ${CMAKE_SOURCE_DIR}/rom/system/calc)
file(GLOB GRAPHITE_CALC_SOURCES CONFIGURE_DEPENDS ${GRAPHITE_CALC_DIR}/*.c)
# The system ROM's C flags, one set for the arithmetic and the rest of the
# ROM. GCC merges byte loads and stores into word ones even for the 68000,
# where a word at an odd address is an address error: store merging and the
# load-merging (bswap) pass are switched off. Freestanding also keeps GCC
# from expecting a C library beyond what the ROM brings.
set(GRAPHITE_CALC_M68K_FLAGS -std=c11 -m68000 -mstrict-align -fno-store-merging -fdisable-tree-bswap -msoft-float
    -ffreestanding -fno-tree-loop-distribute-patterns -fno-pic -fno-pie -O2 -g -Wall -Wextra)

add_library(graphite_calc STATIC ${GRAPHITE_CALC_SOURCES})
target_include_directories(graphite_calc PUBLIC ${GRAPHITE_CALC_DIR})
set_target_properties(graphite_calc PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

# The same sources for the 68000, compiled only: calc_m68k.size lists the
# objects' sizes once they pass the check.
find_program(M68K_GCC m68k-linux-gnu-gcc)
find_program(M68K_NM m68k-linux-gnu-nm)
find_program(M68K_SIZE m68k-linux-gnu-size)
if(M68K_GCC AND M68K_NM AND M68K_SIZE)
  set(calc_out ${CMAKE_BINARY_DIR}/rom/calc)
  file(MAKE_DIRECTORY ${calc_out})
  set(calc_objects)
  file(GLOB calc_headers CONFIGURE_DEPENDS ${GRAPHITE_CALC_DIR}/*.h)
  foreach(src IN LISTS GRAPHITE_CALC_SOURCES)
    get_filename_component(stem ${src} NAME_WE)
    add_custom_command(
      OUTPUT ${calc_out}/${stem}.o
      COMMAND ${M68K_GCC} ${GRAPHITE_CALC_M68K_FLAGS} -c ${src} -o ${calc_out}/${stem}.o
      DEPENDS ${src} ${calc_headers}
      COMMENT "Compiling the arithmetic's ${stem}.c for the 68000")
    list(APPEND calc_objects ${calc_out}/${stem}.o)
  endforeach()
  list(JOIN calc_objects "," calc_object_list)
  add_custom_command(
    OUTPUT ${calc_out}/calc_m68k.size
    COMMAND ${CMAKE_COMMAND} -DNM=${M68K_NM} -DSIZE=${M68K_SIZE} -DOBJECTS=${calc_object_list}
            -DSTAMP=${calc_out}/calc_m68k.size -P ${CMAKE_SOURCE_DIR}/cmake/calc.cmake
    DEPENDS ${calc_objects} ${CMAKE_SOURCE_DIR}/cmake/calc.cmake
    COMMENT "Checking the 68000 arithmetic's outside calls")
  add_custom_target(calc_m68k ALL DEPENDS ${calc_out}/calc_m68k.size)
  # The objects the ROM links: the ones the check has passed.
  set(GRAPHITE_CALC_M68K_OBJECTS ${calc_objects})
else()
  message(STATUS "m68k cross compiler not found: the arithmetic is not compiled for the 68000")
endif()

# Benchmark images of the arithmetic on the 68000, one per entry line of
# bench/calc/calc_bench.c (built on demand: bench/calc/times.sh builds
# them and prints each line's instructions and emulated seconds).
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(M68K_GCC AND M68K_OBJCOPY)
  set(calc_bench_src ${CMAKE_SOURCE_DIR}/bench/calc/calc_bench.c)
  set(workload_dir ${CMAKE_SOURCE_DIR}/bench/workload)
  file(STRINGS ${calc_bench_src} calc_bench_rows REGEX "^    (LINE\\(|\\{[a-z_0-9]+, )")
  list(LENGTH calc_bench_rows calc_bench_count)
  math(EXPR calc_bench_last "${calc_bench_count} - 1")
  set(calc_bench_roms)
  foreach(n RANGE ${calc_bench_last})
    set(out ${CMAKE_BINARY_DIR}/bench/calc/line-${n})
    add_custom_command(OUTPUT ${out}.rom
      COMMAND ${M68K_GCC} ${GRAPHITE_CALC_M68K_FLAGS} -nostdlib -fno-pic -fomit-frame-pointer -DCALC_BENCH_LINE=${n}
              -I${GRAPHITE_CALC_DIR} -T ${workload_dir}/link.ld -Wl,-z,noexecstack -Wl,--build-id=none
              ${workload_dir}/start.S ${calc_bench_src} ${GRAPHITE_CALC_SOURCES} ${workload_dir}/arith.S -o ${out}.elf
      COMMAND ${M68K_OBJCOPY} -O binary --gap-fill=0 --pad-to=0x300000 ${out}.elf ${out}.rom
      DEPENDS ${calc_bench_src} ${GRAPHITE_CALC_SOURCES} ${calc_headers} ${workload_dir}/start.S
              ${workload_dir}/arith.S ${workload_dir}/link.ld
      COMMENT "Building the arithmetic's benchmark image ${n}"
      VERBATIM)
    list(APPEND calc_bench_roms ${out}.rom)
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bench/calc)
  add_custom_target(calc-bench DEPENDS ${calc_bench_roms})
endif()
