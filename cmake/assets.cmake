# The pictures, keyboard skin and help text the program reads from its
# working directory, generated into the ready-to-run folder by every build.
# A cross build takes a generator built for the build machine
# (GRAPHITE_HOST_GEN_ASSETS), as for the handler lists.
if(CMAKE_CROSSCOMPILING)
  graphite_host_tool(GRAPHITE_HOST_GEN_ASSETS gen-assets)
  set(assets_gen_command ${GRAPHITE_HOST_GEN_ASSETS})
else()
  add_executable(gen-assets
    ${CMAKE_SOURCE_DIR}/tools/gen-assets.cpp
    ${CMAKE_SOURCE_DIR}/src/ui/font_6x10.cpp
    ${CMAKE_SOURCE_DIR}/src/input/osk_layout.cpp)
  target_include_directories(gen-assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(gen-assets PRIVATE PNG::PNG)
  set(assets_gen_command gen-assets)
endif()

set(GRAPHITE_SKIN_FILES)
foreach(n 1 2 3 4 5)
  foreach(v "" "_t" "_s")
    list(APPEND GRAPHITE_SKIN_FILES ${RUN_DIR}/graphics/default/keys${n}${v}.png)
  endforeach()
endforeach()

add_custom_command(
  OUTPUT ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/splash.png ${GRAPHITE_SKIN_FILES}
  COMMAND ${assets_gen_command} ${RUN_DIR}
  DEPENDS ${assets_gen_command}
  COMMENT "Drawing the background pictures and the default keyboard skin"
  VERBATIM)

add_custom_command(
  OUTPUT ${RUN_DIR}/help.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/help.txt ${RUN_DIR}/help.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/help.txt
  VERBATIM)

add_custom_target(assets ALL DEPENDS
  ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/splash.png ${GRAPHITE_SKIN_FILES}
  ${RUN_DIR}/help.txt)
