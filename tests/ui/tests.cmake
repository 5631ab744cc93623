# The picture tests read what the build generates into the run folder.
add_dependencies(test_ui assets)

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
