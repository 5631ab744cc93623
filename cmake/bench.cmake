# Benchmarks: the processor benchmark program and its 68000 workload.

add_executable(m68k-bench bench/m68k-bench.cpp)
target_link_libraries(m68k-bench PRIVATE graphite_all graphite_no_launcher PkgConfig::SDL)
set_target_properties(m68k-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Start-up to the main menu, timed; run it in the run folder.
add_executable(startup-bench bench/startup-bench.cpp)
target_link_libraries(startup-bench PRIVATE graphite_all graphite_no_launcher PkgConfig::SDL)
set_target_properties(startup-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The workload on the host gives the results an emulated run must match.
set(WORKLOAD_DIR ${CMAKE_SOURCE_DIR}/bench/workload)
foreach(variant IN ITEMS full short)
  add_executable(bench-workload-host-${variant} ${WORKLOAD_DIR}/workload.c ${WORKLOAD_DIR}/host_main.c)
  target_compile_definitions(bench-workload-host-${variant} PRIVATE WORKLOAD_HOSTED)
  set_target_properties(bench-workload-host-${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
target_compile_definitions(bench-workload-host-short PRIVATE WORKLOAD_ROUNDS=2)

find_program(M68K_GCC m68k-linux-gnu-gcc)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(M68K_GCC AND M68K_OBJCOPY)
  set(M68K_CFLAGS -m68000 -O2 -Wall -Wextra -nostdlib -ffreestanding -fno-builtin
      -fno-tree-loop-distribute-patterns -fno-pic -fomit-frame-pointer)
  set(workload_roms)
  # r20 and r40: 20 and 40 rounds, whose difference is the cost of 20
  # rounds with the start-up cancelled out.
  foreach(variant IN ITEMS full short r20 r40)
    set(rounds)
    if(variant STREQUAL "short")
      set(rounds -DWORKLOAD_ROUNDS=2)
    elseif(variant MATCHES "^r([0-9]+)$")
      set(rounds -DWORKLOAD_ROUNDS=${CMAKE_MATCH_1})
    endif()
    set(out ${CMAKE_BINARY_DIR}/bench/workload-${variant})
    # The image is the ROM from 0x200000: vectors at offset 0, code after
    # them, initialised data stored behind the code; padded to 1 MiB.
    add_custom_command(OUTPUT ${out}.rom
      COMMAND ${M68K_GCC} ${M68K_CFLAGS} ${rounds} -T ${WORKLOAD_DIR}/link.ld -Wl,-z,noexecstack -Wl,--build-id=none
              ${WORKLOAD_DIR}/start.S ${WORKLOAD_DIR}/workload.c ${WORKLOAD_DIR}/arith.S -o ${out}.elf
      COMMAND ${M68K_OBJCOPY} -O binary --gap-fill=0 --pad-to=0x300000 ${out}.elf ${out}.rom
      DEPENDS ${WORKLOAD_DIR}/start.S ${WORKLOAD_DIR}/workload.c ${WORKLOAD_DIR}/workload.h
              ${WORKLOAD_DIR}/arith.S ${WORKLOAD_DIR}/link.ld
      COMMENT "Building the 68000 benchmark workload (${variant})"
      VERBATIM)
    list(APPEND workload_roms ${out}.rom)
  endforeach()
  # An image from one assembly file: code at 0x200000 (the reset's two
  # longs first, entry at 0x200008), padded to 1 MiB.
  function(add_asm_image name what)
    set(out ${CMAKE_BINARY_DIR}/bench/${name})
    add_custom_command(OUTPUT ${out}.rom
      COMMAND ${M68K_GCC} -m68000 -nostdlib -Wl,-Ttext=0x200000 -Wl,-e,0x200008 -Wl,-z,noexecstack
              -Wl,--build-id=none ${WORKLOAD_DIR}/${name}.S -o ${out}.elf
      COMMAND ${M68K_OBJCOPY} -O binary -j .text --gap-fill=0 --pad-to=0x300000 ${out}.elf ${out}.rom
      DEPENDS ${WORKLOAD_DIR}/${name}.S
      COMMENT "Building the ${what} image"
      VERBATIM)
  endfunction()
  # Ten instructions, for the instruction count itself.
  add_asm_image(count "instruction-count")
  set(count_rom ${CMAKE_BINARY_DIR}/bench/count.rom)
  # A still screen: drawn once, then STOP with the interrupts running.
  add_asm_image(still "still-screen")
  list(APPEND workload_roms ${count_rom} ${CMAKE_BINARY_DIR}/bench/still.rom)
  add_custom_target(bench-workload ALL DEPENDS ${workload_roms})

  if(GRAPHITE_TESTS)
    enable_testing()
    # Cross builds: the checks run the programs in the emulator and compare
    # with the build machine's benchmark (see check_workload.cmake).
    set(bench_reference)
    if(CMAKE_CROSSCOMPILING)
      graphite_host_tool(GRAPHITE_HOST_M68K_BENCH m68k-bench)
      set(bench_reference ${GRAPHITE_HOST_M68K_BENCH})
    endif()
    # Correctness only: the short workload, run by the emulated processor
    # alone and by the whole machine, must leave the host's results. A cross
    # build also runs the whole workload (about 300 million instructions)
    # in each mode, to match the build machine's figures over all of it.
    set(bench_tests workload-short=m68k_bench_workload)
    if(CMAKE_CROSSCOMPILING)
      list(APPEND bench_tests workload-full=m68k_bench_full_same_as_build_machine)
    endif()
    foreach(entry IN LISTS bench_tests)
      string(REPLACE "=" ";" entry ${entry})
      list(GET entry 0 image)
      list(GET entry 1 prefix)
      string(REPLACE "workload-" "bench-workload-host-" host ${image})
      foreach(mode IN ITEMS bare machine)
        set(bare 0)
        if(mode STREQUAL "bare")
          set(bare 1)
        endif()
        add_test(NAME ${prefix}_${mode}
          COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:m68k-bench> -DBARE=${bare}
                  -DHOST=$<TARGET_FILE:${host}> -DROM=${CMAKE_BINARY_DIR}/bench/${image}.rom
                  "-DEMULATOR=${GRAPHITE_EMULATOR_WORDS}" "-DREFERENCE=${bench_reference}"
                  -P ${CMAKE_SOURCE_DIR}/bench/check_workload.cmake)
        set_tests_properties(${prefix}_${mode} PROPERTIES
          ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 900)
      endforeach()
    endforeach()
    # The count includes the final STOP and none of the STOP-wait passes.
    foreach(mode IN ITEMS bare machine)
      set(flag)
      if(mode STREQUAL "bare")
        set(flag --bare)
      endif()
      add_test(NAME m68k_bench_count_${mode} COMMAND m68k-bench ${flag} ${count_rom})
      set_tests_properties(m68k_bench_count_${mode} PROPERTIES
        PASS_REGULAR_EXPRESSION "^instructions 10\n"
        ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    endforeach()
  endif()
endif()

# The guest instructions an ARM build executes, counted under qemu-user by
# its plugin (bench/README.md, bench/arm-count.sh): built for this machine
# where qemu-user is installed. qemu loads it into its own process, so it
# carries no sanitizer and leaves the names it calls to qemu.
if(NOT CMAKE_CROSSCOMPILING AND NOT GRAPHITE_SANITIZE AND NOT GRAPHITE_FUZZ)
  find_program(GRAPHITE_QEMU_USER NAMES qemu-arm qemu-aarch64)
  if(GRAPHITE_QEMU_USER)
    add_library(insn_count MODULE bench/qemu/insn_count.c)
    set_target_properties(insn_count PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
      C_VISIBILITY_PRESET hidden INTERPROCEDURAL_OPTIMIZATION OFF INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
  endif()
endif()
# A cross build names the emulator its programs run in, one word a line,
# for the scripts that run them by hand (bench/arm-count.sh).
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\n" emulator_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/bench/emulator "${emulator_lines}\n")
endif()

# The libretro core's frames, timed or counted by callgrind (bench/README.md).
if(TARGET graphite_libretro)
  add_executable(libretro-bench bench/libretro-bench.cpp)
  target_include_directories(libretro-bench PRIVATE ${LIBRETRO_INCLUDE_DIR})
  target_link_libraries(libretro-bench PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(libretro-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(libretro-bench graphite_libretro)
endif()

# The system ROM's answers and key reactions in emulated time.
add_executable(sysrom-bench bench/sysrom-bench.cpp)
target_include_directories(sysrom-bench PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(sysrom-bench PRIVATE graphite_all graphite_no_launcher)
set_target_properties(sysrom-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The system ROM's backup made, sent and restored, in emulated time.
add_executable(backup-bench bench/backup-bench.cpp)
target_include_directories(backup-bench PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(backup-bench PRIVATE graphite_all graphite_no_launcher)
set_target_properties(backup-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The system ROM's graphs: drawing, a trace step and a table in emulated time.
add_executable(graph-bench bench/graph-bench.cpp)
target_include_directories(graph-bench PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(graph-bench PRIVATE graphite_all graphite_no_launcher)
set_target_properties(graph-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
