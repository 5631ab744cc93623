# The editor's fuzzer, for clang builds (CC=clang CXX=clang++ in a build
# directory of its own): a comment file and a command sequence per input,
# with the document's invariants checked after every command.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(graphite_editor PRIVATE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(graphite_editor INTERFACE -fsanitize=address,undefined)
  add_executable(fuzz-editor ${CMAKE_SOURCE_DIR}/tools/fuzz-editor.cpp)
  target_compile_options(fuzz-editor PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz-editor PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz-editor PRIVATE graphite_all graphite_no_launcher)
  set_target_properties(fuzz-editor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # A short, reproducible run from an empty corpus: a sanitizer report, a
  # broken invariant or a run past libFuzzer's timeout fails it.
  add_test(NAME fuzz_editor_smoke COMMAND fuzz-editor -runs=20000 -seed=1 -timeout=10)
  set_tests_properties(fuzz_editor_smoke PROPERTIES TIMEOUT 600)
endif()

# The editor alone in a real window, and its end-to-end test under Xvfb
# (skipped where Xvfb, xdotool or ImageMagick are missing).
add_executable(editor-window ${CMAKE_CURRENT_LIST_DIR}/window/editor_window.cpp)
target_link_libraries(editor-window PRIVATE graphite_all graphite_no_launcher)
set_target_properties(editor-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_dependencies(editor-window assets)
set(REVIEW_DIR ${CMAKE_BINARY_DIR}/review)
file(MAKE_DIRECTORY ${REVIEW_DIR})
add_test(NAME editor_window_e2e
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_editor.sh ${RUN_DIR} ${REVIEW_DIR} $<TARGET_FILE:editor-window> comment.txt)
set_tests_properties(editor_window_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL ON)
