# Toolchain for 32-bit ARMv7-A with hardware floating point (VFPv3-D16, the
# hard-float calling convention), as Debian's armhf port builds it
# (debian-cross.cmake), but in the ARM instruction set instead of Thumb-2:
# the handlers' conditional instructions then need no IT instruction before
# them (about 5 % fewer instructions per emulated instruction). The Thumb-2
# libraries of the port call and are called from it as usual.
set(GRAPHITE_CROSS_TRIPLET arm-linux-gnueabihf)
set(GRAPHITE_CROSS_PROCESSOR arm)
set(GRAPHITE_CROSS_QEMU qemu-arm)
set(GRAPHITE_CROSS_FOLDER build-armhf)
set(CMAKE_C_FLAGS_INIT -marm)
set(CMAKE_CXX_FLAGS_INIT -marm)
set(CMAKE_ASM_FLAGS_INIT -marm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
