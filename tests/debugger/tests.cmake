# gdb-multiarch and the program itself are the debugger server's peers. A
# second program's launcher lists the descriptors it was handed.
if(TARGET test_debugger)
  add_executable(fd-lister ${CMAKE_CURRENT_LIST_DIR}/launcher/fd_lister.cpp)
  set_target_properties(fd-lister PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fd-lister-bin)
  graphite_executable(graphite-fdlist ${CMAKE_BINARY_DIR}/fdlist-bin ${CMAKE_BINARY_DIR}/fd-lister-bin
                      ${CMAKE_BINARY_DIR}/fd-lister-bin/fd-lister)
  add_dependencies(test_debugger graphite graphite-fdlist fd-lister)
  target_compile_definitions(test_debugger PRIVATE GRAPHITE_EXE="$<TARGET_FILE:graphite>"
                             GRAPHITE_FDLIST_EXE="$<TARGET_FILE:graphite-fdlist>")
endif()
