# The arithmetic's oracles, for the tests alone: GMP for the exact numbers,
# MPFR for the approximate ones. Without them the comparison is skipped.
pkg_check_modules(GMP IMPORTED_TARGET gmp)
pkg_check_modules(MPFR IMPORTED_TARGET mpfr)
if(GMP_FOUND AND MPFR_FOUND)
  target_link_libraries(test_calc PRIVATE PkgConfig::MPFR PkgConfig::GMP)
  target_compile_definitions(test_calc PRIVATE GRAPHITE_CALC_ORACLE=1)
else()
  message(STATUS "GMP or MPFR not found: the arithmetic's oracle comparison is skipped")
endif()

# The arithmetic as the ROM compiles it (for the 68000, with its divu.w and
# mulu.w), run under qemu-m68k, against the same program built for the PC:
# both print a digest of 20000 random lines' answers and errors. (Not in a
# cross build, whose PC program runs under its own emulator.)
find_program(QEMU_M68K qemu-m68k)
find_file(M68K_LIBC libc.a PATHS /usr/m68k-linux-gnu/lib NO_DEFAULT_PATH)
if(M68K_GCC AND QEMU_M68K AND M68K_LIBC AND TARGET calc_m68k AND NOT CMAKE_CROSSCOMPILING)
  add_executable(calc_same_lines ${CMAKE_CURRENT_LIST_DIR}/same_lines.c)
  target_link_libraries(calc_same_lines PRIVATE graphite_calc)
  set(same_out ${CMAKE_BINARY_DIR}/rom/calc/same_lines-m68k)
  set(same_objects)
  foreach(src IN LISTS GRAPHITE_CALC_SOURCES)
    get_filename_component(stem ${src} NAME_WE)
    list(APPEND same_objects ${CMAKE_BINARY_DIR}/rom/calc/${stem}.o)
  endforeach()
  add_custom_command(OUTPUT ${same_out}
    COMMAND ${M68K_GCC} -static -O1 -I${GRAPHITE_CALC_DIR} ${CMAKE_CURRENT_LIST_DIR}/same_lines.c ${same_objects}
            -o ${same_out}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/same_lines.c ${same_objects} ${GRAPHITE_CALC_DIR}/calc.h
    COMMENT "Linking the arithmetic's line digest for the 68000")
  add_custom_target(calc_same_lines_m68k ALL DEPENDS ${same_out})
  add_dependencies(calc_same_lines_m68k calc_m68k)
  add_test(NAME calc_same_on_68000
    COMMAND ${CMAKE_COMMAND} -DPC=$<TARGET_FILE:calc_same_lines> -DTARGET=${same_out} -DQEMU=${QEMU_M68K}
            -P ${CMAKE_CURRENT_LIST_DIR}/same_lines.cmake)
  set_tests_properties(calc_same_on_68000 PROPERTIES TIMEOUT 300)
else()
  message(STATUS "m68k compiler, its C library or qemu-m68k missing: the arithmetic's 68000 digest is not compared")
endif()
