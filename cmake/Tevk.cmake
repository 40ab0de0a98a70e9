# Helpers shared by every subsystem folder, so that a folder's CMakeLists.txt is one call.

set(TEVK_WARNINGS -Wall -Wextra)

# Every target shares one precompiled header of the Qt modules nearly all files include.
# Building it once and reusing it keeps a clean build on two cores short.
# Every target links the same Qt modules (tevk_qt), so that all compile with the same QT_*_LIB
# definitions and can use the one header (GCC ignores a header built with other macros).
add_library(tevk_qt INTERFACE)
target_link_libraries(tevk_qt INTERFACE Qt5::Core Qt5::Gui Qt5::Widgets Qt5::OpenGL Qt5::Network Qt5::Sql
                                        Qt5::Xml Qt5::PrintSupport Qt5::Concurrent Qt5::Test Qt5::Svg)
add_library(tevk_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tevk_pch PUBLIC tevk_qt)
target_precompile_headers(tevk_pch PRIVATE
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>)

function(tevk_use_pch target)
  if(TEVK_USE_PCH)
    target_precompile_headers(${target} REUSE_FROM tevk_pch)
  endif()
endfunction()

# Files of another folder that are compiled into the scene graph library (see
# src/scenegraph/CMakeLists.txt); they are left out of their own folder's library.
set_property(GLOBAL PROPERTY TEVK_FOREIGN_SOURCES "")

# tevk_add_library(<folder> [DEPS <targets...>] [EXTRA_SOURCES <files...>])
# Builds static library tevk_<folder> from every source, header and form in src/<folder>.
function(tevk_add_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  get_property(_foreign GLOBAL PROPERTY TEVK_FOREIGN_SOURCES)
  if(_foreign)
    list(REMOVE_ITEM _srcs ${_foreign})
  endif()
  add_library(tevk_${folder} STATIC ${_srcs} ${ARG_EXTRA_SOURCES})
  # Headers are included by bare name ("TevkNode.h") from any folder; which library may use
  # which is decided by the link dependencies, not by the include path.
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
  target_include_directories(tevk_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src ${_dirs})
  target_link_libraries(tevk_${folder} PUBLIC tevk_qt ${ARG_DEPS})
  target_compile_options(tevk_${folder} PRIVATE ${TEVK_WARNINGS})
  tevk_use_pch(tevk_${folder})
endfunction()

# tevk_add_tests(LIBS <targets...> [RESOURCE_LOCK <name>])
# One QtTest executable per tst_*.cpp in the calling folder. The file name chooses the label:
# tst_gl_* need the X display and OpenGL, tst_net_* talk to a fake on loopback, the rest are unit.
function(tevk_add_tests)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.h)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_exe ${_folder}_${_name})
    add_executable(${_exe} ${_t} ${_helpers})
    # The resource bundles are linked into each executable directly: inside a static library
    # their unreferenced registration objects would be dropped by the linker.
    target_link_libraries(${_exe} PRIVATE tevk_qt tevk_testsupport tevk_resources ${ARG_LIBS})
    target_compile_options(${_exe} PRIVATE ${TEVK_WARNINGS})
    target_compile_definitions(${_exe} PRIVATE TEVK_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
    tevk_use_pch(${_exe})
    add_test(NAME ${_exe} COMMAND ${_exe})
    if(_name MATCHES "^tst_gl_")
      set(_label gl)
      set(_env "")
    elseif(_name MATCHES "^tst_net_")
      set(_label net)
      set(_env "QT_QPA_PLATFORM=offscreen")
    else()
      set(_label unit)
      set(_env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${_exe} PROPERTIES LABELS ${_label} TIMEOUT 600 ENVIRONMENT "${_env}")
    if(ARG_RESOURCE_LOCK)
      set_tests_properties(${_exe} PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
  endforeach()
endfunction()
