# The pictures, keyboard skin and help text the program reads from its
# working directory, generated into the ready-to-run folder by every build.
# A cross build runs the build machine's own generator, as for the handler
# lists.
if(CMAKE_CROSSCOMPILING)
  graphite_host_tool(GRAPHITE_HOST_GEN_ASSETS gen-assets)
  add_executable(gen-assets IMPORTED)
  set_target_properties(gen-assets PROPERTIES IMPORTED_LOCATION ${GRAPHITE_HOST_GEN_ASSETS})
else()
  add_executable(gen-assets
    ${CMAKE_SOURCE_DIR}/tools/gen-assets.cpp
    ${CMAKE_SOURCE_DIR}/src/gfx/font_6x10.cpp
    ${CMAKE_SOURCE_DIR}/src/input/osk_layout.cpp
    ${CMAKE_SOURCE_DIR}/src/link/calc_file.cpp)
  target_include_directories(gen-assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(gen-assets PRIVATE PNG::PNG)
endif()

set(GRAPHITE_SKIN_FILES)
foreach(skin default sunlight)
  foreach(n 1 2 3 4 5)
    foreach(v "" "_t" "_s")
      list(APPEND GRAPHITE_SKIN_FILES ${RUN_DIR}/graphics/${skin}/keys${n}${v}.png)
    endforeach()
  endforeach()
endforeach()

# The sample calculator files gen-assets writes into 92/, and the sample
# mappings copied into kbd/: things to try in the browser.
set(GRAPHITE_SAMPLE_FILES ${RUN_DIR}/92/note.92t ${RUN_DIR}/92/hello.92p)
# The backup the system ROM made of its variables (with the two samples
# received) is kept as a file: copied as it is.
add_custom_command(
  OUTPUT ${RUN_DIR}/92/backup.92b
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/92/backup.92b ${RUN_DIR}/92/backup.92b
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/92/backup.92b
  VERBATIM)
set(GRAPHITE_SAMPLE_BACKUP ${RUN_DIR}/92/backup.92b)
set(GRAPHITE_SAMPLE_MAPPINGS numbers.kbd menus.kbd)
set(GRAPHITE_SAMPLE_MAPPING_FILES)
foreach(m ${GRAPHITE_SAMPLE_MAPPINGS})
  add_custom_command(
    OUTPUT ${RUN_DIR}/kbd/${m}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/kbd/${m} ${RUN_DIR}/kbd/${m}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/kbd/${m}
    VERBATIM)
  list(APPEND GRAPHITE_SAMPLE_MAPPING_FILES ${RUN_DIR}/kbd/${m})
endforeach()

add_custom_command(
  OUTPUT ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/editor.png ${RUN_DIR}/splash.png ${GRAPHITE_SKIN_FILES}
         ${GRAPHITE_SAMPLE_FILES}
  COMMAND gen-assets ${RUN_DIR}
  DEPENDS gen-assets
  COMMENT "Drawing the background pictures and the keyboard skins"
  VERBATIM)

add_custom_command(
  OUTPUT ${RUN_DIR}/help.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/help.txt ${RUN_DIR}/help.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/help.txt
  VERBATIM)

add_custom_target(assets ALL DEPENDS
  ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/editor.png ${RUN_DIR}/splash.png ${GRAPHITE_SKIN_FILES}
  ${RUN_DIR}/help.txt ${GRAPHITE_SAMPLE_MAPPING_FILES} ${GRAPHITE_SAMPLE_BACKUP})
