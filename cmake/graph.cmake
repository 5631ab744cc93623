# The system ROM's graph arithmetic (rom/system/graph): plain C that the ROM
# compiles with its own sources (cmake/rom.cmake) and the PC builds here for
# its tests, beside the arithmetic of calc/ whose values it reads.
file(GLOB GRAPHITE_GRAPH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/rom/system/graph/*.c)
add_library(graphite_graph STATIC ${GRAPHITE_GRAPH_SOURCES})
target_include_directories(graphite_graph PUBLIC ${CMAKE_SOURCE_DIR}/rom/system/graph)
target_link_libraries(graphite_graph PUBLIC graphite_calc)
set_target_properties(graphite_graph PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
