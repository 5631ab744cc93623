# The demo ROM: 68000 sources in rom/demo, assembled and linked with the
# m68k cross tools into a 1 MB image installed as the run folder's ti92.rom.
# The system ROM: C and assembly in rom/system, compiled with the m68k cross
# compiler into a 1 MB image installed beside it as system.rom. Without the
# cross tools the build goes on without them.
#
# Run as a script (cmake -DROM=<image> -P rom.cmake) it checks that the
# image is exactly 1 MB, the size the emulator accepts.
if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE ${ROM} rom_bytes)
  if(NOT rom_bytes EQUAL 1048576)
    message(FATAL_ERROR "${ROM}: ${rom_bytes} bytes, not 1048576")
  endif()
  return()
endif()

find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)

if(M68K_AS AND M68K_LD AND M68K_OBJCOPY)
  set(DEMO_ROM_DIR ${CMAKE_SOURCE_DIR}/rom/demo)
  set(DEMO_ROM_OUT ${CMAKE_BINARY_DIR}/rom/demo)
  file(MAKE_DIRECTORY ${DEMO_ROM_OUT})
  set(demo_objects)
  foreach(src demo font keynames link)
    add_custom_command(
      OUTPUT ${DEMO_ROM_OUT}/${src}.o
      COMMAND ${M68K_AS} -m68000 -g -o ${DEMO_ROM_OUT}/${src}.o ${DEMO_ROM_DIR}/${src}.s
      DEPENDS ${DEMO_ROM_DIR}/${src}.s
      COMMENT "Assembling demo ROM ${src}.s")
    list(APPEND demo_objects ${DEMO_ROM_OUT}/${src}.o)
  endforeach()
  # The image spans 0x200000-0x2FFFFF; gaps and the tail are filled with
  # 0xFF, as in an erased flash. The linked program, with its labels and
  # line numbers, stays beside the image as demo.elf, for a debugger
  # attached with --gdb.
  add_custom_command(
    OUTPUT ${DEMO_ROM_OUT}/demo.elf ${RUN_DIR}/ti92.rom ${RUN_DIR}/demo.elf
    COMMAND ${M68K_LD} -T ${DEMO_ROM_DIR}/demo.ld -Map ${DEMO_ROM_OUT}/demo.map
            -o ${DEMO_ROM_OUT}/demo.elf ${demo_objects}
    COMMAND ${M68K_OBJCOPY} -O binary --gap-fill 0xFF --pad-to 0x300000
            ${DEMO_ROM_OUT}/demo.elf ${DEMO_ROM_OUT}/demo.rom
    COMMAND ${CMAKE_COMMAND} -DROM=${DEMO_ROM_OUT}/demo.rom -P ${CMAKE_SOURCE_DIR}/cmake/rom.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${DEMO_ROM_OUT}/demo.rom ${RUN_DIR}/ti92.rom
    COMMAND ${CMAKE_COMMAND} -E copy ${DEMO_ROM_OUT}/demo.elf ${RUN_DIR}/demo.elf
    DEPENDS ${demo_objects} ${DEMO_ROM_DIR}/demo.ld ${CMAKE_SOURCE_DIR}/cmake/rom.cmake
    COMMENT "Linking the demo ROM into ${RUN_DIR}/ti92.rom")
  add_custom_target(demo_rom ALL DEPENDS ${RUN_DIR}/ti92.rom
    # tools/dev.sh run puts the system ROM in its place for a run: every
    # build puts the demo back, for the tests that boot it.
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DEMO_ROM_OUT}/demo.rom ${RUN_DIR}/ti92.rom)
  set(GRAPHITE_DEMO_ROM ${RUN_DIR}/ti92.rom)
else()
  message(STATUS "m68k cross tools not found: the demo ROM is not built, and the tests that boot it are skipped")
endif()

# The system ROM. The C compiler's support library in Debian's m68k build
# is made for the 68020, so the system brings its own multiply and divide
# (rom/system/lib68k.s) and links nothing else.
find_program(M68K_GCC m68k-linux-gnu-gcc)
# The arithmetic comes compiled and checked from cmake/calc.cmake.
# The graphs' arithmetic (rom/system/graph) is compiled with the rest; the
# PC builds it too, for its tests (cmake/graph.cmake).
file(GLOB SYSTEM_ROM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/rom/system/*.c ${CMAKE_SOURCE_DIR}/rom/system/*.s
  ${CMAKE_SOURCE_DIR}/rom/system/graph/*.c)
file(GLOB SYSTEM_ROM_HEADERS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/rom/system/*.h ${CMAKE_SOURCE_DIR}/rom/system/calc/*.h ${CMAKE_SOURCE_DIR}/rom/system/graph/*.h)
if(NOT (M68K_GCC AND M68K_LD AND M68K_OBJCOPY AND TARGET calc_m68k))
  message(STATUS "m68k cross compiler not found: the system ROM is not built, and the tests that boot it are skipped")
else()
  set(SYSTEM_ROM_DIR ${CMAKE_SOURCE_DIR}/rom/system)
  set(SYSTEM_ROM_OUT ${CMAKE_BINARY_DIR}/rom/system)
  file(MAKE_DIRECTORY ${SYSTEM_ROM_OUT})
  set(system_cflags ${GRAPHITE_CALC_M68K_FLAGS} -I${SYSTEM_ROM_DIR})
  set(system_objects)
  foreach(src IN LISTS SYSTEM_ROM_SOURCES)
    file(RELATIVE_PATH rel ${SYSTEM_ROM_DIR} ${src})
    string(REPLACE "/" "_" obj ${rel})
    set(obj ${SYSTEM_ROM_OUT}/${obj}.o)
    if(src MATCHES "\\.s$")
      add_custom_command(OUTPUT ${obj}
        COMMAND ${M68K_AS} -m68000 -g -o ${obj} ${src}
        DEPENDS ${src} COMMENT "Assembling system ROM ${rel}")
    else()
      add_custom_command(OUTPUT ${obj}
        COMMAND ${M68K_GCC} ${system_cflags} -c -o ${obj} ${src}
        DEPENDS ${src} ${SYSTEM_ROM_HEADERS} COMMENT "Compiling system ROM ${rel}")
    endif()
    list(APPEND system_objects ${obj})
  endforeach()
  list(APPEND system_objects ${GRAPHITE_CALC_M68K_OBJECTS})
  add_custom_command(
    OUTPUT ${SYSTEM_ROM_OUT}/system.elf ${RUN_DIR}/system.rom ${RUN_DIR}/system.elf
    COMMAND ${M68K_LD} -T ${SYSTEM_ROM_DIR}/system.ld -Map ${SYSTEM_ROM_OUT}/system.map
            -o ${SYSTEM_ROM_OUT}/system.elf ${system_objects}
    COMMAND ${M68K_OBJCOPY} -O binary --gap-fill 0xFF --pad-to 0x300000
            ${SYSTEM_ROM_OUT}/system.elf ${SYSTEM_ROM_OUT}/system.rom
    COMMAND ${CMAKE_COMMAND} -DROM=${SYSTEM_ROM_OUT}/system.rom -P ${CMAKE_SOURCE_DIR}/cmake/rom.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${SYSTEM_ROM_OUT}/system.rom ${RUN_DIR}/system.rom
    COMMAND ${CMAKE_COMMAND} -E copy ${SYSTEM_ROM_OUT}/system.elf ${RUN_DIR}/system.elf
    DEPENDS ${system_objects} ${SYSTEM_ROM_DIR}/system.ld ${CMAKE_SOURCE_DIR}/cmake/rom.cmake
    COMMENT "Linking the system ROM into ${RUN_DIR}/system.rom")
  add_custom_target(system_rom ALL DEPENDS ${RUN_DIR}/system.rom)
  add_dependencies(system_rom calc_m68k)
  set(GRAPHITE_SYSTEM_ROM ${RUN_DIR}/system.rom)
endif()
