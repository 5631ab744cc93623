# The layers hold at build time: a file compiled as the machine's sees the
# headers of the machine and the ground, and a screen's header is not found.
# Each probe is built on its own by ctest; the one that reaches up must fail.
foreach(probe machine_includes_machine machine_includes_screen)
  add_library(layer_probe_${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/${probe}.cpp)
  target_link_libraries(layer_probe_${probe} PRIVATE graphite_machine)
  add_test(NAME layers_${probe}
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${probe})
endforeach()
set_tests_properties(layers_machine_includes_screen PROPERTIES WILL_FAIL TRUE)
# Two builds of one tree at once would race on its shared steps.
set_tests_properties(layers_machine_includes_machine layers_machine_includes_screen PROPERTIES RESOURCE_LOCK build_tree)
