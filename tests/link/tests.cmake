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
