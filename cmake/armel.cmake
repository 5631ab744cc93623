# Toolchain for the handheld's processor: 32-bit ARM, ARMv5TE, little-endian,
# soft-float, as Debian's armel port builds it. The compiler brings its own C
# library (/usr/arm-linux-gnueabi); the other libraries come from armel
# packages unpacked into GRAPHITE_ARMEL_ROOT (tools/dev.sh arm does that).
# Programs built here run on this machine under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GRAPHITE_ARMEL_TRIPLET arm-linux-gnueabi)
set(CMAKE_LIBRARY_ARCHITECTURE ${GRAPHITE_ARMEL_TRIPLET})
set(CMAKE_C_COMPILER ${GRAPHITE_ARMEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GRAPHITE_ARMEL_TRIPLET}-g++)
set(CMAKE_ASM_COMPILER ${GRAPHITE_ARMEL_TRIPLET}-gcc)

if(NOT GRAPHITE_ARMEL_ROOT)
  get_filename_component(GRAPHITE_ARMEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm/sysroot ABSOLUTE)
endif()
set(GRAPHITE_ARMEL_ROOT ${GRAPHITE_ARMEL_ROOT} CACHE PATH "Unpacked armel library packages")
# The compiler checks run in projects of their own and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRAPHITE_ARMEL_ROOT)

set(CMAKE_FIND_ROOT_PATH ${GRAPHITE_ARMEL_ROOT} /usr/${GRAPHITE_ARMEL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR}
    "${GRAPHITE_ARMEL_ROOT}/usr/lib/${GRAPHITE_ARMEL_TRIPLET}/pkgconfig:${GRAPHITE_ARMEL_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GRAPHITE_ARMEL_ROOT})
set(ENV{PKG_CONFIG_PATH} "")

# The libraries' own dependencies (SDL's X11, sound and so on) are found by
# the linker in the same folders (libpulse's private library in its own).
set(GRAPHITE_ARMEL_LIBDIRS
    ${GRAPHITE_ARMEL_ROOT}/lib/${GRAPHITE_ARMEL_TRIPLET}
    ${GRAPHITE_ARMEL_ROOT}/usr/lib/${GRAPHITE_ARMEL_TRIPLET}
    ${GRAPHITE_ARMEL_ROOT}/usr/lib/${GRAPHITE_ARMEL_TRIPLET}/pulseaudio)
set(graphite_armel_link "")
foreach(dir IN LISTS GRAPHITE_ARMEL_LIBDIRS)
  string(APPEND graphite_armel_link " -Wl,-rpath-link,${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${graphite_armel_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${graphite_armel_link}")

# The programs look for their libraries where the device keeps them, not in
# this machine's build folders: no run path is written into them. Under qemu
# the loader is pointed at the sysroot instead.
set(CMAKE_SKIP_BUILD_RPATH ON)
list(JOIN GRAPHITE_ARMEL_LIBDIRS ":" graphite_armel_path)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm -L /usr/${GRAPHITE_ARMEL_TRIPLET} -E LD_LIBRARY_PATH=${graphite_armel_path})
