# Fails the build when the demo ROM image is not exactly 1 MB.
file(SIZE ${ROM} rom_bytes)
if(NOT rom_bytes EQUAL 1048576)
  message(FATAL_ERROR "${ROM}: ${rom_bytes} bytes, not 1048576")
endif()
