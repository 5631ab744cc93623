# The system ROM's tables checked against the emulator's, and the ROM run
# through the headless runner with its screen read back by its own fonts
# (and once by the lcd-text tool).
if(TARGET test_sysrom)
  target_include_directories(test_sysrom PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
  add_dependencies(test_sysrom lcd-text)
  target_compile_definitions(test_sysrom PRIVATE LCD_TEXT_EXE="$<TARGET_FILE:lcd-text>")
  if(TARGET system_rom)
    add_dependencies(test_sysrom system_rom)
  endif()
endif()
