# Toolchain for the handheld's processor: 32-bit ARM, ARMv5TE, little-endian,
# soft-float, as Debian's armel port builds it (debian-cross.cmake).
set(GRAPHITE_CROSS_TRIPLET arm-linux-gnueabi)
set(GRAPHITE_CROSS_PROCESSOR arm)
set(GRAPHITE_CROSS_QEMU qemu-arm)
set(GRAPHITE_CROSS_FOLDER build-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
