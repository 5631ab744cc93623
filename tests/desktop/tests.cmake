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

if(TARGET test_desktop)
  add_dependencies(test_desktop graphite graphite-standin)
  target_compile_definitions(test_desktop PRIVATE
    GRAPHITE_EXE="$<TARGET_FILE:graphite>"
    GRAPHITE_STANDIN_EXE="$<TARGET_FILE:graphite-standin>"
    GRAPHITE_STANDIN_DIR="${STANDIN_DIR}"
    GRAPHITE_VERSION="${PROJECT_VERSION}")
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

# The desktop install into a staging folder, the program started from
# there, and the Debian package (tests/desktop/install_test.sh).
add_test(NAME desktop_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR} "${CMAKE_CROSSCOMPILING}")
set_tests_properties(desktop_install PROPERTIES TIMEOUT 300)
