# graphite_libretro.so: the program as a libretro core, built from the same
# sources where libretro.h is found (Debian: retroarch-dev).
#
# The front end that loads the core (RetroArch) links SDL 2, whose exported
# names overlap SDL 1.2's. The core therefore carries its own SDL 1.2 and
# SDL_image, linked from their static archives, and exports nothing but the
# retro_* interface: every SDL name it uses resolves inside it. SDL_image's
# archive is not position-independent; the core reads its PNG pictures with
# libpng itself (src/libretro/libretro_png.cpp). The
# subsystems are compiled a second time as position-independent objects for
# it (the program's own libraries are position-dependent in Release).
find_path(LIBRETRO_INCLUDE_DIR libretro.h
  PATHS /usr/include/libretro-common /usr/local/include/libretro-common
  NO_CMAKE_FIND_ROOT_PATH)
if(LIBRETRO_INCLUDE_DIR)
  set(graphite_libretro_default ON)
else()
  set(graphite_libretro_default OFF)
endif()
# The packer is built natively whether or not the core is, so a cross build's
# host folder always has it.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(pack-assets ${CMAKE_SOURCE_DIR}/tools/pack-assets.cpp)
  target_link_libraries(pack-assets PRIVATE ZLIB::ZLIB)
endif()
option(GRAPHITE_LIBRETRO "Build the libretro core graphite_libretro.so (needs libretro.h)" ${graphite_libretro_default})
if(NOT GRAPHITE_LIBRETRO)
  return()
endif()
if(NOT LIBRETRO_INCLUDE_DIR)
  message(FATAL_ERROR "GRAPHITE_LIBRETRO needs libretro.h (Debian: retroarch-dev)")
endif()

find_library(GRAPHITE_SDL_STATIC NAMES libSDL.a)
if(NOT GRAPHITE_SDL_STATIC)
  message(FATAL_ERROR "GRAPHITE_LIBRETRO needs SDL 1.2's static archive (libsdl1.2-dev)")
endif()

find_package(Threads REQUIRED)
set(LIBRETRO_DIR ${CMAKE_BINARY_DIR}/libretro)
set(core_objects)
# The SDL program and what lies below it; the core runs nothing else.
set(core_views)
foreach(sub IN LISTS GRAPHITE_CLOSURE_desktop)
  list(APPEND core_views ${CMAKE_BINARY_DIR}/include-views/${sub})
endforeach()
foreach(sub IN LISTS GRAPHITE_CLOSURE_desktop)
  get_target_property(srcs graphite_${sub} SOURCES)
  add_library(graphite_${sub}_pic OBJECT ${srcs})
  set_target_properties(graphite_${sub}_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(views)
  foreach(below IN LISTS GRAPHITE_CLOSURE_${sub})
    list(APPEND views ${CMAKE_BINARY_DIR}/include-views/${below})
  endforeach()
  target_include_directories(graphite_${sub}_pic PRIVATE ${views} $<TARGET_PROPERTY:graphite_${sub},INCLUDE_DIRECTORIES>)
  target_compile_options(graphite_${sub}_pic PRIVATE $<TARGET_PROPERTY:graphite_${sub},COMPILE_OPTIONS>)
  target_compile_definitions(graphite_${sub}_pic PRIVATE $<TARGET_PROPERTY:graphite_${sub},COMPILE_DEFINITIONS>)
  target_include_directories(graphite_${sub}_pic PRIVATE ${SDL_INCLUDE_DIRS} ${SDL_IMAGE_INCLUDE_DIRS})
  target_link_libraries(graphite_${sub}_pic PRIVATE PNG::PNG ZLIB::ZLIB)
  list(APPEND core_objects $<TARGET_OBJECTS:graphite_${sub}_pic>)
endforeach()
add_dependencies(graphite_cpu_pic cpu_handler_lists)

# With only the dummy video driver taken from it (libretro_sdl_drivers.cpp),
# the archive needs nothing beyond the C library's threads and dl.
set(core_sdl_deps pthread dl m)

# The pictures, keyboard skins and help text go inside the core, compressed:
# a small tool packs the ready-to-run folder's copies into a source file. A
# cross build runs the build machine's own build of it.
if(CMAKE_CROSSCOMPILING)
  graphite_host_tool(GRAPHITE_HOST_PACK_ASSETS pack-assets)
  add_executable(pack-assets IMPORTED)
  set_target_properties(pack-assets PROPERTIES IMPORTED_LOCATION ${GRAPHITE_HOST_PACK_ASSETS})
endif()
set(core_asset_names menu.png help.png editor.png splash.png help.txt)
foreach(f IN LISTS GRAPHITE_SKIN_FILES)
  file(RELATIVE_PATH name ${RUN_DIR} ${f})
  list(APPEND core_asset_names ${name})
endforeach()
set(core_asset_files)
foreach(name IN LISTS core_asset_names)
  list(APPEND core_asset_files ${RUN_DIR}/${name})
endforeach()
set(core_assets_source ${LIBRETRO_DIR}/packed_assets_data.cpp)
add_custom_command(
  OUTPUT ${core_assets_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIBRETRO_DIR}
  COMMAND pack-assets ${core_assets_source} ${RUN_DIR} ${core_asset_names}
  DEPENDS pack-assets ${core_asset_files}
  COMMENT "Packing the pictures, skins and help text into the core"
  VERBATIM)

# Graphite's own system ROM goes inside too (1 MB, about 30 KB packed), so
# the core starts without content. A cross build takes the build machine's
# image (GRAPHITE_HOST_SYSTEM_ROM, which tools/dev.sh passes) rather than
# building it again. Without one the core starts only with content and does
# not offer to start without.
if(CMAKE_CROSSCOMPILING)
  set(GRAPHITE_HOST_SYSTEM_ROM "" CACHE FILEPATH "The system ROM built by the build machine, for the libretro core")
  set(core_system_rom ${GRAPHITE_HOST_SYSTEM_ROM})
  set(core_system_rom_target "")
elseif(TARGET system_rom)
  set(core_system_rom ${GRAPHITE_SYSTEM_ROM})
  set(core_system_rom_target system_rom)
else()
  set(core_system_rom "")
endif()
if(core_system_rom AND (core_system_rom_target OR EXISTS ${core_system_rom}))
  get_filename_component(core_system_rom_dir ${core_system_rom} DIRECTORY)
  get_filename_component(core_system_rom_name ${core_system_rom} NAME)
  set(core_system_rom_source ${LIBRETRO_DIR}/packed_system_rom_data.cpp)
  add_custom_command(
    OUTPUT ${core_system_rom_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LIBRETRO_DIR}
    COMMAND pack-assets --table packed_system_rom packed_system_rom_count ${core_system_rom_source}
            ${core_system_rom_dir} ${core_system_rom_name}
    DEPENDS pack-assets ${core_system_rom} ${core_system_rom_target}
    COMMENT "Packing the system ROM into the core"
    VERBATIM)
  set(core_supports_no_game true)
  message(STATUS "libretro core: carries the system ROM ${core_system_rom}, and starts without content")
else()
  set(core_system_rom_source ${CMAKE_SOURCE_DIR}/src/libretro/packed_system_rom_none.cpp)
  set(core_supports_no_game false)
  message(STATUS "libretro core: built without the system ROM (no m68k cross compiler, or no "
    "GRAPHITE_HOST_SYSTEM_ROM in a cross build): it starts only with content")
endif()

add_library(graphite_libretro SHARED ${CMAKE_SOURCE_DIR}/src/libretro/libretro_core.cpp
  ${CMAKE_SOURCE_DIR}/src/libretro/libretro_png.cpp ${CMAKE_SOURCE_DIR}/src/libretro/libretro_sdl_drivers.cpp
  ${CMAKE_SOURCE_DIR}/src/libretro/packed_assets.cpp ${core_assets_source} ${core_system_rom_source}
  ${core_objects})
set_target_properties(graphite_libretro PROPERTIES
  PREFIX "" OUTPUT_NAME graphite_libretro
  LIBRARY_OUTPUT_DIRECTORY ${LIBRETRO_DIR}
  POSITION_INDEPENDENT_CODE ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/libretro/libretro.map)
target_include_directories(graphite_libretro PRIVATE ${core_views} ${CMAKE_SOURCE_DIR}/src/libretro ${LIBRETRO_INCLUDE_DIR}
  ${SDL_INCLUDE_DIRS} ${SDL_IMAGE_INCLUDE_DIRS})
target_link_libraries(graphite_libretro PRIVATE ${GRAPHITE_SDL_STATIC}
  ${core_sdl_deps} PNG::PNG ZLIB::ZLIB Threads::Threads)
target_link_directories(graphite_libretro PRIVATE ${SDL_STATIC_LIBRARY_DIRS})
# Every symbol of the static archives stays local, and the version script
# exports the libretro interface alone.
target_link_options(graphite_libretro PRIVATE
  -Wl,--exclude-libs,ALL
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/libretro/libretro.map)
if(NOT GRAPHITE_SANITIZE)
  # Nothing left unresolved: a name the core needs must come from a library
  # it names, never from whatever the front end happens to have loaded.
  target_link_options(graphite_libretro PRIVATE -Wl,-z,defs)
endif()

# The info file beside the core: the two files a front end installs. It
# offers the start without content only for a core that carries the system
# ROM.
set(core_info ${CMAKE_SOURCE_DIR}/src/libretro/graphite_libretro.info)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${core_info})
file(READ ${core_info} core_info_text)
if(NOT core_supports_no_game)
  string(REPLACE "supports_no_game = \"true\"" "supports_no_game = \"false\"" core_info_text "${core_info_text}")
  string(REPLACE "Start Core without content boots Graphite's own system ROM, which the core carries."
    "This build carries no system ROM: it starts only with content." core_info_text "${core_info_text}")
endif()
file(GENERATE OUTPUT ${LIBRETRO_DIR}/graphite_libretro.info CONTENT "${core_info_text}")
add_dependencies(graphite_libretro assets)
