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
