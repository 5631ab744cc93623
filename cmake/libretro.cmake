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

add_library(graphite_libretro SHARED ${CMAKE_SOURCE_DIR}/src/libretro/libretro_core.cpp
  ${CMAKE_SOURCE_DIR}/src/libretro/libretro_png.cpp ${CMAKE_SOURCE_DIR}/src/libretro/libretro_sdl_drivers.cpp
  ${core_objects})
set_target_properties(graphite_libretro PROPERTIES
  PREFIX "" OUTPUT_NAME graphite_libretro
  LIBRARY_OUTPUT_DIRECTORY ${LIBRETRO_DIR}
  POSITION_INDEPENDENT_CODE ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/libretro/libretro.map)
target_include_directories(graphite_libretro PRIVATE ${core_views} ${LIBRETRO_INCLUDE_DIR}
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

# What the core reads when the front end's system folder has nothing of its
# own: the program's pictures, keyboard skins and help text, in a folder
# laid out as the system folder's graphite/ would be.
add_custom_command(TARGET graphite_libretro POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIBRETRO_DIR}/graphite
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${RUN_DIR}/menu.png ${RUN_DIR}/help.png ${RUN_DIR}/editor.png ${RUN_DIR}/splash.png
          ${RUN_DIR}/help.txt ${LIBRETRO_DIR}/graphite/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUN_DIR}/graphics ${LIBRETRO_DIR}/graphite/graphics
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/src/libretro/graphite_libretro.info ${LIBRETRO_DIR}/
  VERBATIM)
add_dependencies(graphite_libretro assets)
