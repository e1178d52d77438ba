# Finds PCRE2's 8-bit and 16-bit libraries through pkg-config, so that PCRE2
# is a package like any other (CMAKE_DISABLE_FIND_PACKAGE_PCRE2 treats it as
# missing). Sets PCRE2_FOUND and PCRE2_VERSION, and the imported targets
# PkgConfig::PCRE2_8 and PkgConfig::PCRE2_16.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PCRE2_8 QUIET IMPORTED_TARGET libpcre2-8)
  pkg_check_modules(PCRE2_16 QUIET IMPORTED_TARGET libpcre2-16)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(PCRE2
  REQUIRED_VARS PCRE2_8_LINK_LIBRARIES PCRE2_16_LINK_LIBRARIES
  VERSION_VAR PCRE2_16_VERSION)
set(PCRE2_VERSION ${PCRE2_16_VERSION})
