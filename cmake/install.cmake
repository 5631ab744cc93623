# The desktop install: `cmake --install` puts the program in bin/, its
# shared files (pictures, skins, help, the demo and system ROMs, the samples) in
# share/graphite/, the menu entry, the icons in the usual hicolor sizes and
# the manual page where the desktop and man look for them; `cpack` makes a
# Debian package of the same. Installed, the program finds share/graphite
# from its own place (shell/install_place.h) and works in the user's own
# folder.
include(GNUInstallDirs)

set(GRAPHITE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${GRAPHITE_ICON_DIR}/48x48/apps/graphite.png
  COMMAND gen-assets --icons ${GRAPHITE_ICON_DIR}
  DEPENDS gen-assets
  COMMENT "Drawing the desktop icons"
  VERBATIM)

# The manual page with the version filled in, compressed as Debian keeps
# them.
set(GRAPHITE_MAN_PAGE ${CMAKE_BINARY_DIR}/man/graphite.1)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/graphite.1 ${GRAPHITE_MAN_PAGE} @ONLY)
find_program(GZIP_PROGRAM gzip)
set(GRAPHITE_MAN_INSTALLED ${GRAPHITE_MAN_PAGE})
if(GZIP_PROGRAM)
  set(GRAPHITE_MAN_INSTALLED ${GRAPHITE_MAN_PAGE}.gz)
  add_custom_command(
    OUTPUT ${GRAPHITE_MAN_INSTALLED}
    COMMAND ${GZIP_PROGRAM} -9nkf ${GRAPHITE_MAN_PAGE}
    DEPENDS ${GRAPHITE_MAN_PAGE}
    VERBATIM)
endif()
# The package's changelog and copyright, where Debian keeps them.
set(GRAPHITE_PACKAGE_MAINTAINER "Graphite developers <graphite@graphite.invalid>" CACHE STRING
    "Maintainer named in the Debian package")
set(GRAPHITE_CHANGELOG ${CMAKE_BINARY_DIR}/man/changelog)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/changelog.in ${GRAPHITE_CHANGELOG} @ONLY)
set(GRAPHITE_CHANGELOG_INSTALLED ${GRAPHITE_CHANGELOG})
if(GZIP_PROGRAM)
  set(GRAPHITE_CHANGELOG_INSTALLED ${GRAPHITE_CHANGELOG}.gz)
  add_custom_command(
    OUTPUT ${GRAPHITE_CHANGELOG_INSTALLED}
    COMMAND ${GZIP_PROGRAM} -9nkf ${GRAPHITE_CHANGELOG}
    DEPENDS ${GRAPHITE_CHANGELOG}
    VERBATIM)
endif()
add_custom_target(desktop_files ALL DEPENDS ${GRAPHITE_ICON_DIR}/48x48/apps/graphite.png ${GRAPHITE_MAN_INSTALLED}
  ${GRAPHITE_CHANGELOG_INSTALLED})

install(TARGETS graphite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(share ${CMAKE_INSTALL_DATADIR}/graphite)
install(FILES ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/editor.png ${RUN_DIR}/splash.png ${RUN_DIR}/help.txt
        DESTINATION ${share})
install(DIRECTORY ${RUN_DIR}/graphics DESTINATION ${share})
install(FILES ${GRAPHITE_SAMPLE_FILES} ${GRAPHITE_SAMPLE_BACKUP} DESTINATION ${share}/92)
install(FILES ${GRAPHITE_SAMPLE_MAPPING_FILES} DESTINATION ${share}/kbd)
# Both ROMs under their own names; the user's folder gets the system ROM
# as its ti92.rom (the demo where the system was not built).
if(TARGET demo_rom)
  install(FILES ${CMAKE_BINARY_DIR}/rom/demo/demo.rom DESTINATION ${share})
endif()
if(TARGET system_rom)
  install(FILES ${RUN_DIR}/system.rom DESTINATION ${share})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/graphite.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${GRAPHITE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${GRAPHITE_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${GRAPHITE_CHANGELOG_INSTALLED} ${CMAKE_SOURCE_DIR}/assets/desktop/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/graphite-ti92)

# The Debian package: the libraries it needs found by dpkg-shlibdeps from
# the program itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME graphite-ti92)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${GRAPHITE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the TI-92 graphing calculator")
# (CPack indents the lines after the first itself.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Graphite runs the system ROM of a TI-92 (a 68000 with a 240x128 LCD) in an
SDL window, with an on-screen keyboard, save states, a link port for
calculator files and a GDB server. It comes with a calculator system of its
own, which computes without a ROM dump, and a demo ROM.")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
