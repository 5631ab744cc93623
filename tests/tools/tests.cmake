# Unit tests of the conformance runner's reader and rules (no processor).
add_executable(test_tools ${CMAKE_CURRENT_LIST_DIR}/conformance_rules_test.cpp)
target_link_libraries(test_tools PRIVATE m68k_conformance_rules GTest::gtest_main)
graphite_whole_test(test_tools 1500)
