# Toolchain for 64-bit ARM (ARMv8-A, AArch64), as Debian's arm64 port builds
# it (debian-cross.cmake).
set(GRAPHITE_CROSS_TRIPLET aarch64-linux-gnu)
set(GRAPHITE_CROSS_PROCESSOR aarch64)
set(GRAPHITE_CROSS_QEMU qemu-aarch64)
set(GRAPHITE_CROSS_FOLDER build-arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
