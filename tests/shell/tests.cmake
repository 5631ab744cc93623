# The exit dialog ends the process through the launcher. This program's
# launcher is a stand-in that records how it was started (in the file named
# by GRAPHITE_LAUNCH_LOG, so tests running side by side keep apart) and
# ends with code 42.
set(SHELL_STANDIN_DIR ${CMAKE_BINARY_DIR}/shell-launcher-standin)
file(MAKE_DIRECTORY ${SHELL_STANDIN_DIR})
file(WRITE ${SHELL_STANDIN_DIR}/gp2xmenu
"#!/bin/sh
{ pwd; echo \"$0\"; echo \"$#\"; } > \"$GRAPHITE_LAUNCH_LOG\"
exit 42
")
file(CHMOD ${SHELL_STANDIN_DIR}/gp2xmenu PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
add_library(shell_standin_launcher OBJECT ${CMAKE_SOURCE_DIR}/src/shell/launcher_path.cpp)
target_link_libraries(shell_standin_launcher PRIVATE graphite_desktop)
target_compile_definitions(shell_standin_launcher PRIVATE
  GRAPHITE_LAUNCHER_DIR="${SHELL_STANDIN_DIR}" GRAPHITE_LAUNCHER="${SHELL_STANDIN_DIR}/gp2xmenu")

file(GLOB ui_exit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/exit/*.cpp)
add_executable(test_shell_exit ${ui_exit_tests})
target_include_directories(test_shell_exit PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_shell_exit PRIVATE graphite_shell graphite_testfresh_program shell_standin_launcher GTest::gtest_main)
target_compile_definitions(test_shell_exit PRIVATE GRAPHITE_SHELL_STANDIN_DIR="${SHELL_STANDIN_DIR}")
add_dependencies(test_shell_exit assets)
graphite_whole_test(test_shell_exit 600 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

# The menus in a real window under Xvfb, driven with desktop keys; skipped
# (code 77) where the X tools or the demo ROM are missing. Pictures of the
# screens are kept in review/ for a person to look at.
