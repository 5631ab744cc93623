# The processor core: the handler families live in src/cpu/handlers/, and
# their lists of representative opcodes are generated at build time by
# running the decoder's own pattern expansion (tools/gen-handlers).
#
# A cross build (the handheld) cannot run a generator built for the target:
# it takes one built for the build machine through GRAPHITE_HOST_GEN_HANDLERS.
if(CMAKE_CROSSCOMPILING)
  graphite_host_tool(GRAPHITE_HOST_GEN_HANDLERS gen-handlers)
  set(cpu_gen_command ${GRAPHITE_HOST_GEN_HANDLERS})
  set(cpu_gen_depends ${GRAPHITE_HOST_GEN_HANDLERS})
else()
  add_executable(gen-handlers
    ${CMAKE_SOURCE_DIR}/tools/gen-handlers.cpp
    ${CMAKE_SOURCE_DIR}/src/cpu/patterns.cpp)
  target_include_directories(gen-handlers PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set(cpu_gen_command gen-handlers)
  set(cpu_gen_depends gen-handlers)
endif()

set(CPU_HANDLER_FAMILIES arith logic shift bit bcd move branch system)
set(CPU_GEN_DIR ${CMAKE_BINARY_DIR}/gen/cpu)
set(cpu_gen_outputs)
set(cpu_family_sources)
foreach(f IN LISTS CPU_HANDLER_FAMILIES)
  list(APPEND cpu_gen_outputs ${CPU_GEN_DIR}/handlers_${f}.inc)
  list(APPEND cpu_family_sources ${CMAKE_SOURCE_DIR}/src/cpu/handlers/${f}.cpp)
endforeach()
add_custom_command(
  OUTPUT ${cpu_gen_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CPU_GEN_DIR}
  COMMAND ${cpu_gen_command} ${CPU_GEN_DIR}
  DEPENDS ${cpu_gen_depends}
  COMMENT "Generating the opcode handler lists"
  VERBATIM)
add_custom_target(cpu_handler_lists DEPENDS ${cpu_gen_outputs})

target_sources(graphite_cpu PRIVATE ${cpu_family_sources} ${cpu_gen_outputs})
target_include_directories(graphite_cpu PRIVATE ${CMAKE_BINARY_DIR}/gen)
add_dependencies(graphite_cpu cpu_handler_lists)

# The handlers store the flag words one by one: packing two of them into a
# vector register first costs more than the stores it saves.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(graphite_cpu PRIVATE -fno-tree-slp-vectorize)
endif()

# Scheduling before register allocation lets the allocator put the next
# handler's argument straight into its register at the end of every
# handler (a load, an add and an indirect jump) instead of building it in
# another register and copying it over; x86 leaves this pass off by default.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(graphite_cpu PRIVATE -fschedule-insns -fsched-pressure)
endif()
