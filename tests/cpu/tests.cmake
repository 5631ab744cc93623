# Processor core tests on memory that stands in for the calculator's map:
# core/ runs on the flat 16 MiB memory, fetch/ on a small banked map with
# exact-size buffers (so the sanitizers see any fetch past a buffer's end).
# Neither links graphite_all, whose memory map would clash with theirs.
file(GLOB cpu_core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/core/*.cpp)
add_executable(test_cpu_core ${cpu_core_tests} ${CMAKE_SOURCE_DIR}/tools/flatmem.cpp)
target_include_directories(test_cpu_core PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(test_cpu_core PRIVATE graphite_cpu graphite_testprocess GTest::gtest_main)
graphite_whole_test(test_cpu_core 120)

file(GLOB cpu_fetch_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fetch/*.cpp)
add_executable(test_cpu_fetch ${cpu_fetch_tests})
target_include_directories(test_cpu_fetch PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(test_cpu_fetch PRIVATE graphite_cpu GTest::gtest_main)
graphite_whole_test(test_cpu_fetch 120)
