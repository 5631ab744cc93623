# The common part of the toolchain files for Debian's cross compilers
# (armel.cmake, armhf.cmake, arm64.cmake), which set first
#   GRAPHITE_CROSS_TRIPLET    the compiler's triplet (arm-linux-gnueabi, ...)
#   GRAPHITE_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR
#   GRAPHITE_CROSS_QEMU       the qemu-user program that runs its programs
#   GRAPHITE_CROSS_FOLDER     the build folder whose sysroot/ is the default
# The compiler brings its own C library (/usr/TRIPLET); the other libraries
# come from that architecture's Debian packages unpacked into
# GRAPHITE_SYSROOT (tools/dev.sh arm does that). Programs built here run on
# this machine under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${GRAPHITE_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${GRAPHITE_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${GRAPHITE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GRAPHITE_CROSS_TRIPLET}-g++)
set(CMAKE_ASM_COMPILER ${GRAPHITE_CROSS_TRIPLET}-gcc)

if(NOT GRAPHITE_SYSROOT)
  get_filename_component(GRAPHITE_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../${GRAPHITE_CROSS_FOLDER}/sysroot ABSOLUTE)
endif()
set(GRAPHITE_SYSROOT ${GRAPHITE_SYSROOT} CACHE PATH "Unpacked library packages of the target architecture")
# The compiler checks run in projects of their own and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRAPHITE_SYSROOT)

set(CMAKE_FIND_ROOT_PATH ${GRAPHITE_SYSROOT} /usr/${GRAPHITE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR}
    "${GRAPHITE_SYSROOT}/usr/lib/${GRAPHITE_CROSS_TRIPLET}/pkgconfig:${GRAPHITE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GRAPHITE_SYSROOT})
set(ENV{PKG_CONFIG_PATH} "")

# The libraries' own dependencies (SDL's X11, sound and so on) are found by
# the linker in the same folders (libpulse's private library in its own).
set(GRAPHITE_CROSS_LIBDIRS
    ${GRAPHITE_SYSROOT}/lib/${GRAPHITE_CROSS_TRIPLET}
    ${GRAPHITE_SYSROOT}/usr/lib/${GRAPHITE_CROSS_TRIPLET}
    ${GRAPHITE_SYSROOT}/usr/lib/${GRAPHITE_CROSS_TRIPLET}/pulseaudio)
set(graphite_cross_link "")
foreach(dir IN LISTS GRAPHITE_CROSS_LIBDIRS)
  string(APPEND graphite_cross_link " -Wl,-rpath-link,${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${graphite_cross_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${graphite_cross_link}")

# The programs look for their libraries where the device keeps them, not in
# this machine's build folders: no run path is written into them. Under qemu
# the loader is pointed at the sysroot instead.
set(CMAKE_SKIP_BUILD_RPATH ON)
list(JOIN GRAPHITE_CROSS_LIBDIRS ":" graphite_cross_path)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${GRAPHITE_CROSS_QEMU} -L /usr/${GRAPHITE_CROSS_TRIPLET} -E LD_LIBRARY_PATH=${graphite_cross_path})
