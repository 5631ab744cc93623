# The on-screen keyboard in a real X window: its own program, run as one
# test, since it starts Xvfb and the real executable itself. It reports
# itself skipped where Xvfb, xdotool or ImageMagick's import are missing.
add_executable(test_input_window ${CMAKE_CURRENT_LIST_DIR}/window/keyboard_window_test.cpp)
target_link_libraries(test_input_window PRIVATE graphite_testdevices GTest::gtest_main)
target_compile_definitions(test_input_window PRIVATE GRAPHITE_EXE="$<TARGET_FILE:graphite>")
add_dependencies(test_input_window graphite assets)
add_test(NAME keyboard_window COMMAND test_input_window)
set_tests_properties(keyboard_window PROPERTIES TIMEOUT 180 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
