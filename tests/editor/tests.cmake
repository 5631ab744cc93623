# The editor's fuzzer (-DGRAPHITE_FUZZ=ON, see cmake/tools.cmake): a comment
# file and a command sequence per input, with the document's invariants
# checked after every command.
if(GRAPHITE_FUZZ)
  graphite_fuzz_instrument(graphite_editor)
  graphite_fuzzer(fuzz-editor)
endif()

# The editor in a real window under Xvfb, driven with desktop keys: alone,
# and opened from the main menu's "Comments" in the emulator. Skipped (code
# 77) where the X tools or the demo ROM are missing; pictures kept in review/.
add_executable(editor-window ${CMAKE_CURRENT_LIST_DIR}/window/editor_window.cpp)
target_link_libraries(editor-window PRIVATE graphite_all graphite_no_launcher)
set_target_properties(editor-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_dependencies(editor-window assets)
foreach(mode editor menu)
  if(mode STREQUAL "editor")
    set(program $<TARGET_FILE:editor-window>)
  else()
    set(program $<TARGET_FILE:graphite>)
  endif()
  add_test(NAME editor_window_${mode}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_editor.sh ${mode} ${program} ${RUN_DIR}
            ${CMAKE_BINARY_DIR}/test-tmp/editor-window-${mode} ${CMAKE_BINARY_DIR}/review)
  set_tests_properties(editor_window_${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()
