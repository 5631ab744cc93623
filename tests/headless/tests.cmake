# The runner is started as the program is, and with the stand-in launcher
# (tests/desktop/tests.cmake) to show it hands over to none.
if(TARGET test_headless)
  add_dependencies(test_headless graphite graphite-standin)
  target_compile_definitions(test_headless PRIVATE
    GRAPHITE_EXE="$<TARGET_FILE:graphite>"
    GRAPHITE_STANDIN_EXE="$<TARGET_FILE:graphite-standin>")
  # It sends calculator files made by the link tests' helper
  # (tests/link/tests.cmake).
  if(TARGET tifiles-maker)
    add_dependencies(test_headless tifiles-maker)
    target_compile_definitions(test_headless PRIVATE TIFILES_MAKER="$<TARGET_FILE:tifiles-maker>")
  endif()
endif()
