# The picture tests read what the build generates into the run folder.
add_dependencies(test_ui assets)

# The exit dialog ends the process through the launcher. This program's
# launcher is a stand-in that records how it was started (in the file named
# by GRAPHITE_LAUNCH_LOG, so tests running side by side keep apart) and
# ends with code 42.
set(UI_STANDIN_DIR ${CMAKE_BINARY_DIR}/ui-launcher-standin)
file(MAKE_DIRECTORY ${UI_STANDIN_DIR})
file(WRITE ${UI_STANDIN_DIR}/gp2xmenu
"#!/bin/sh
{ pwd; echo \"$0\"; echo \"$#\"; } > \"$GRAPHITE_LAUNCH_LOG\"
exit 42
")
file(CHMOD ${UI_STANDIN_DIR}/gp2xmenu PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
add_library(ui_standin_launcher OBJECT ${CMAKE_SOURCE_DIR}/src/shell/launcher_path.cpp)
target_include_directories(ui_standin_launcher PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(ui_standin_launcher PRIVATE
  GRAPHITE_LAUNCHER_DIR="${UI_STANDIN_DIR}" GRAPHITE_LAUNCHER="${UI_STANDIN_DIR}/gp2xmenu")

file(GLOB ui_exit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/exit/*.cpp)
add_executable(test_ui_exit ${ui_exit_tests})
target_include_directories(test_ui_exit PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_ui_exit PRIVATE graphite_testfresh graphite_testsupport ui_standin_launcher GTest::gtest_main)
target_compile_definitions(test_ui_exit PRIVATE GRAPHITE_UI_STANDIN_DIR="${UI_STANDIN_DIR}")
add_dependencies(test_ui_exit assets)
graphite_whole_test(test_ui_exit 600 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

# The menus in a real window under Xvfb, driven with desktop keys; skipped
# (code 77) where the X tools or the demo ROM are missing. Pictures of the
# screens are kept in review/ for a person to look at.
add_test(NAME ui_menu_window
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/menu_window_test.sh $<TARGET_FILE:graphite> ${RUN_DIR}
          ${CMAKE_BINARY_DIR}/test-tmp/menu-window ${CMAKE_BINARY_DIR}/review)
set_tests_properties(ui_menu_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The settings file's fuzzer (-DGRAPHITE_FUZZ=ON, see cmake/tools.cmake):
# ti92.cfg read and checked against a reader of its own.
if(GRAPHITE_FUZZ)
  graphite_fuzz_instrument(graphite_ui)
  graphite_fuzzer(fuzz-settings)
endif()
