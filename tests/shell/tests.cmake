# A second executable whose launcher is a stand-in script that records how it
# was started, so the exit path can be observed.
set(STANDIN_DIR ${CMAKE_BINARY_DIR}/launcher-standin)
file(MAKE_DIRECTORY ${STANDIN_DIR})
file(WRITE ${STANDIN_DIR}/gp2xmenu
"#!/bin/sh
{ pwd; echo \"$0\"; echo \"$#\"; } > launched.log
exit 42
")
file(CHMOD ${STANDIN_DIR}/gp2xmenu PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
graphite_executable(graphite-standin ${CMAKE_BINARY_DIR}/standin-bin ${STANDIN_DIR} ${STANDIN_DIR}/gp2xmenu)

if(TARGET test_shell)
  add_dependencies(test_shell graphite graphite-standin)
  target_compile_definitions(test_shell PRIVATE
    GRAPHITE_EXE="$<TARGET_FILE:graphite>"
    GRAPHITE_STANDIN_EXE="$<TARGET_FILE:graphite-standin>"
    GRAPHITE_STANDIN_DIR="${STANDIN_DIR}")
  # The headless runner's tests send calculator files made by the link
  # tests' helper (tests/link/tests.cmake, included before this file).
  if(TARGET tifiles-maker)
    add_dependencies(test_shell tifiles-maker)
    target_compile_definitions(test_shell PRIVATE TIFILES_MAKER="$<TARGET_FILE:tifiles-maker>")
  endif()
endif()

# The program in a real X window on a virtual display; skipped (with a line
# saying why) where Xvfb, xdotool or ImageMagick is missing. Pictures for
# review are kept in build/review/.
add_test(NAME window_under_xvfb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:graphite> ${RUN_DIR} ${CMAKE_BINARY_DIR}/review)
# The tests in real windows run beside the others: each has a display the
# server numbered itself, and waits for the program's answers however long
# a loaded machine takes to give them.
set_tests_properties(window_under_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The libretro core, loaded by the shell tests as a front end loads it.
if(TARGET test_shell AND TARGET graphite_libretro)
  add_dependencies(test_shell graphite_libretro)
  target_include_directories(test_shell PRIVATE ${LIBRETRO_INCLUDE_DIR})
  target_compile_definitions(test_shell PRIVATE GRAPHITE_LIBRETRO_CORE="$<TARGET_FILE:graphite_libretro>")
endif()

# The core in the real RetroArch under Xvfb; skipped (with a line saying why)
# where RetroArch, dbus-run-session, Xvfb, xdotool or ImageMagick is missing.
if(TARGET graphite_libretro AND CMAKE_CROSSCOMPILING)
  add_test(NAME retroarch_under_xvfb COMMAND sh -c
    "echo 'SKIPPED: this machine runs no RetroArch for the processor the core is built for'; exit 77")
  set_tests_properties(retroarch_under_xvfb PROPERTIES SKIP_RETURN_CODE 77)
elseif(TARGET graphite_libretro)
  # A sanitized core needs its runtime loaded before RetroArch's libraries.
  set(core_preload "")
  if(GRAPHITE_SANITIZE)
    foreach(lib libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib} OUTPUT_VARIABLE path
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND core_preload ${path})
    endforeach()
    list(JOIN core_preload ":" core_preload)
  endif()
  add_test(NAME retroarch_under_xvfb
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/retroarch_test.sh $<TARGET_FILE:graphite_libretro> ${RUN_DIR}/ti92.rom
            $<TARGET_FILE:window-lcd-text> ${CMAKE_BINARY_DIR}/review "${core_preload}")
  set_tests_properties(retroarch_under_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
