# A cross build cannot run at build time the programs it builds for the
# target: it takes the build machine's own build of a tool, named by the
# cache variable VAR (tools/dev.sh arm passes them).
function(graphite_host_tool var tool)
  set(${var} "" CACHE FILEPATH "${tool} built for the build machine")
  if(NOT ${var})
    message(FATAL_ERROR "Cross builds need -D${var}=<${tool} built for the build machine>")
  endif()
endfunction()

# Test scripts (cmake -P) that run target programs start them through the
# emulator of a cross build: its words joined with '|' in one -D argument,
# split again by the script. Empty in a native build.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" GRAPHITE_EMULATOR_WORDS)
