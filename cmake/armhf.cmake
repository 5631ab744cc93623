# Toolchain for 32-bit ARMv7-A with hardware floating point (VFPv3-D16,
# Thumb-2, the hard-float calling convention), as Debian's armhf port builds
# it (debian-cross.cmake).
set(GRAPHITE_CROSS_TRIPLET arm-linux-gnueabihf)
set(GRAPHITE_CROSS_PROCESSOR arm)
set(GRAPHITE_CROSS_QEMU qemu-arm)
set(GRAPHITE_CROSS_FOLDER build-armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
