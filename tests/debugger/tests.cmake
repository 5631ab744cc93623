# gdb-multiarch and the program itself are the debugger server's peers.
if(TARGET test_debugger)
  add_dependencies(test_debugger graphite)
  target_compile_definitions(test_debugger PRIVATE GRAPHITE_EXE="$<TARGET_FILE:graphite>")
endif()
