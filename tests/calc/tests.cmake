# The arithmetic's oracles, for the tests alone: GMP for the exact numbers,
# MPFR for the approximate ones. Without them the comparison is skipped.
pkg_check_modules(GMP IMPORTED_TARGET gmp)
pkg_check_modules(MPFR IMPORTED_TARGET mpfr)
if(GMP_FOUND AND MPFR_FOUND)
  target_link_libraries(test_calc PRIVATE PkgConfig::MPFR PkgConfig::GMP)
  target_compile_definitions(test_calc PRIVATE GRAPHITE_CALC_ORACLE=1)
else()
  message(STATUS "GMP or MPFR not found: the arithmetic's oracle comparison is skipped")
endif()
