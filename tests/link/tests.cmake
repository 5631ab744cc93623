# Genuine calculator files for the link tests, written by the desktop link
# software's file library in a helper of their own; built only where the
# library is installed (tools/dev.sh installs it). The emulator itself never
# links it.
pkg_check_modules(TIFILES QUIET IMPORTED_TARGET tifiles2)
if(TIFILES_FOUND AND TARGET test_link)
  add_executable(tifiles-maker ${CMAKE_CURRENT_SOURCE_DIR}/link/helpers/tifiles_maker.c)
  target_link_libraries(tifiles-maker PRIVATE PkgConfig::TIFILES)
  set_target_properties(tifiles-maker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  add_dependencies(test_link tifiles-maker)
  target_compile_definitions(test_link PRIVATE TIFILES_MAKER="$<TARGET_FILE:tifiles-maker>")
else()
  message(STATUS "libtifiles (tifiles2) not found: the tests on its calculator files are skipped")
endif()

# End to end in a real window (Xvfb, keys sent with xdotool) on the program
# itself: from the main menu the browser picks a library-made variable file,
# the demo ROM receives it, and the memory file written at exit holds its
# data. Skipped where the tools are missing.
if(TARGET test_link)
  add_dependencies(test_link graphite)
  set(maker "")
  if(TIFILES_FOUND)
    set(maker $<TARGET_FILE:tifiles-maker>)
  endif()
  add_dependencies(test_link window-lcd-text)
  add_test(NAME link_browser_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/link/helpers/browser_e2e.sh
            ${RUN_DIR} ${CMAKE_BINARY_DIR}/review $<TARGET_FILE:window-lcd-text> "${maker}")
  set_tests_properties(link_browser_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# A real computer-side peer: the desktop link software's protocol library
# sends and receives variables through its gray serial cable model, whose
# port is a pseudo-terminal joined by socat to the emulator's link device
# and named to the library by the cable shim (tools/link-cable-shim.c).
# The cable library's pkg-config file asks for libusb's development files,
# which nothing here needs: the libraries are found directly.
find_path(TILP_INCLUDE_DIR ticalcs.h PATH_SUFFIXES tilp2)
find_library(TICALCS_LIBRARY ticalcs2)
find_library(TICABLES_LIBRARY ticables2)
find_library(TIFILES_LIBRARY tifiles2)
pkg_check_modules(GLIB QUIET IMPORTED_TARGET glib-2.0)
if(TILP_INCLUDE_DIR AND TICALCS_LIBRARY AND TICABLES_LIBRARY AND TIFILES_LIBRARY AND GLIB_FOUND
   AND TARGET test_link)
  add_executable(ticalcs-peer ${CMAKE_CURRENT_SOURCE_DIR}/link/helpers/ticalcs_peer.c)
  target_include_directories(ticalcs-peer PRIVATE ${TILP_INCLUDE_DIR})
  target_link_libraries(ticalcs-peer PRIVATE ${TICALCS_LIBRARY} ${TICABLES_LIBRARY} ${TIFILES_LIBRARY} PkgConfig::GLIB)
  set_target_properties(ticalcs-peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  add_dependencies(test_link ticalcs-peer)
  set(peer $<TARGET_FILE:ticalcs-peer>)
else()
  set(peer "")
  message(STATUS "libticalcs (ticalcs2, ticables2) not found: the link peer test is skipped")
endif()
if(TARGET ticalcs-peer AND TARGET link-cable-shim)
  add_dependencies(test_link link-cable-shim)
endif()

if(TARGET test_link)
  set(peer_args "" "")
  if(TARGET ticalcs-peer AND TARGET link-cable-shim)
    set(peer_args $<TARGET_FILE:ticalcs-peer> $<TARGET_FILE:link-cable-shim>)
  endif()
  add_test(NAME link_peer_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/link/helpers/peer_e2e.sh
            ${RUN_DIR} ${CMAKE_BINARY_DIR}/review $<TARGET_FILE:window-lcd-text> "${maker}" ${peer_args})
  set_tests_properties(link_peer_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # The same library against the system ROM: a program sent, listed in the
  # variables screen, and taken back byte for byte, asked for and sent.
  if(TARGET system_rom)
    add_dependencies(test_link system_rom)
  endif()
  add_test(NAME link_sysrom_peer_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/link/helpers/sysrom_peer_e2e.sh
            ${RUN_DIR} ${CMAKE_BINARY_DIR}/review $<TARGET_FILE:window-lcd-text> "${maker}" ${peer_args})
  set_tests_properties(link_sysrom_peer_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# The helpers stand beside third-party libraries that are not built with
# the sanitizers (and the shim is preloaded into them): they never are.
foreach(helper tifiles-maker ticalcs-peer)
  if(TARGET ${helper})
    target_compile_options(${helper} PRIVATE -fno-sanitize=all)
    target_link_options(${helper} PRIVATE -fno-sanitize=all)
  endif()
endforeach()
