# Genuine calculator files for the link tests, written by the desktop link
# software's file library in a helper of their own; built only where the
# library is installed (tools/dev.sh installs it). The emulator itself never
# links it.
pkg_check_modules(TIFILES QUIET IMPORTED_TARGET tifiles2)
if(TIFILES_FOUND AND TARGET test_link)
  add_executable(tifiles-maker ${CMAKE_CURRENT_SOURCE_DIR}/link/tifiles_maker.c)
  target_link_libraries(tifiles-maker PRIVATE PkgConfig::TIFILES)
  set_target_properties(tifiles-maker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  add_dependencies(test_link tifiles-maker)
  target_compile_definitions(test_link PRIVATE TIFILES_MAKER="$<TARGET_FILE:tifiles-maker>")
else()
  message(STATUS "libtifiles (tifiles2) not found: the tests on its calculator files are skipped")
endif()

# End to end in a real window (Xvfb, keys sent with xdotool): the browser
# picks a library-made variable file, the demo ROM receives it, and the
# memory file written at exit holds its data. Skipped where the tools are
# missing.
if(TARGET test_link)
  add_executable(graphite-e2e-browser ${CMAKE_CURRENT_SOURCE_DIR}/link/e2e_browser_main.cpp)
  target_link_libraries(graphite-e2e-browser PRIVATE graphite_all graphite_no_launcher)
  set_target_properties(graphite-e2e-browser PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  add_dependencies(test_link graphite-e2e-browser)
  set(maker "")
  if(TIFILES_FOUND)
    set(maker $<TARGET_FILE:tifiles-maker>)
  endif()
  add_test(NAME link_browser_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/link/browser_e2e.sh
            $<TARGET_FILE:graphite-e2e-browser> ${RUN_DIR} ${CMAKE_BINARY_DIR}/review "${maker}")
  set_tests_properties(link_browser_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE)
endif()
