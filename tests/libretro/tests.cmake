# The libretro core, loaded by its tests as a front end loads it.
if(TARGET test_libretro AND TARGET graphite_libretro)
  add_dependencies(test_libretro graphite_libretro)
  # The system ROM's screen read back by its own fonts (lcd-text's reader).
  target_include_directories(test_libretro PRIVATE ${LIBRETRO_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/rom/system
    ${CMAKE_SOURCE_DIR}/tools)
  # Whether the core was built carrying the system ROM (cmake/libretro.cmake).
  if(core_supports_no_game)
    set(core_carries_system_rom 1)
  else()
    set(core_carries_system_rom 0)
  endif()
  target_compile_definitions(test_libretro PRIVATE GRAPHITE_LIBRETRO_CORE="$<TARGET_FILE:graphite_libretro>"
    GRAPHITE_CORE_CARRIES_SYSTEM_ROM=${core_carries_system_rom})
endif()

# The core in the real RetroArch under Xvfb; skipped (with a line saying why)
# where RetroArch, dbus-run-session, Xvfb, xdotool or ImageMagick is missing.
if(TARGET graphite_libretro AND CMAKE_CROSSCOMPILING)
  add_test(NAME retroarch_under_xvfb COMMAND sh -c
    "echo 'SKIPPED: this machine runs no RetroArch for the processor the core is built for'; exit 77")
  set_tests_properties(retroarch_under_xvfb PROPERTIES SKIP_RETURN_CODE 77)
elseif(TARGET graphite_libretro)
  # A sanitized core needs its runtime loaded before RetroArch's libraries.
  set(core_preload "")
  if(GRAPHITE_SANITIZE)
    foreach(lib libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib} OUTPUT_VARIABLE path
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND core_preload ${path})
    endforeach()
    list(JOIN core_preload ":" core_preload)
  endif()
  add_test(NAME retroarch_under_xvfb
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/retroarch_test.sh $<TARGET_FILE:graphite_libretro>
            $<TARGET_FILE_DIR:graphite_libretro>/graphite_libretro.info ${RUN_DIR}/ti92.rom
            $<TARGET_FILE:window-lcd-text> ${CMAKE_BINARY_DIR}/review "${core_preload}" $<TARGET_FILE:lcd-text>)
  set_tests_properties(retroarch_under_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
