# Debian's Libnest2D config ships a Findclipper.cmake that sets the wrong result variable, so
# its find_dependency(clipper) always fails. This one is found first (CMAKE_MODULE_PATH).
find_package(PkgConfig REQUIRED)
pkg_check_modules(_CLIPPER QUIET IMPORTED_TARGET polyclipping)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(clipper REQUIRED_VARS _CLIPPER_LINK_LIBRARIES VERSION_VAR _CLIPPER_VERSION)
if(clipper_FOUND AND NOT TARGET clipper::clipper)
  add_library(clipper::clipper INTERFACE IMPORTED)
  target_link_libraries(clipper::clipper INTERFACE PkgConfig::_CLIPPER)
endif()
