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

# tevk_add_library(<folder> [FOLDERS <other folders...>] [DEPS <targets...>])
# Builds static library tevk_<folder> from every source, header and form in src/<folder>, and
# nothing else. FOLDERS names sibling folders under src/ whose files join the same library, for
# two subsystems that call each other both ways (the instance and the support managers); each
# such folder is then built only here and has no CMakeLists.txt of its own. DEPS are the
# libraries it links: the tevk_ libraries below it in the stack (see the top-level
# CMakeLists.txt) and the outside libraries its own files use. They are linked PUBLIC, so a
# library's users see what it sees.
#
# The library exports its own folder as its only include directory. Headers are included by
# bare name ("TevkNode.h"), and a file finds exactly the headers of its own folder and of the
# libraries its library links, directly or through them: an include of a library above, or of
# one beside it that it does not link, does not compile.
function(tevk_add_library folder)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tevk_add_library(${folder}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_other ${ARG_FOLDERS})
    list(APPEND _dirs ${CMAKE_SOURCE_DIR}/src/${_other})
  endforeach()
  set(_srcs "")
  foreach(_dir ${_dirs})
    file(GLOB _dir_srcs CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.ui ${_dir}/*.qrc)
    list(APPEND _srcs ${_dir_srcs})
  endforeach()
  add_library(tevk_${folder} STATIC ${_srcs})
  target_include_directories(tevk_${folder} PUBLIC ${_dirs})
  target_link_libraries(tevk_${folder} PUBLIC tevk_qt ${ARG_DEPS})
  target_compile_options(tevk_${folder} PRIVATE ${TEVK_WARNINGS})
  tevk_use_pch(tevk_${folder})
  # The stack check: no tevk_ library may be linked that does not come earlier in
  # TEVK_SUBSYSTEMS than this one (the top-level CMakeLists.txt lists them bottom to top).
  list(FIND TEVK_SUBSYSTEMS ${folder} _own)
  foreach(_dep ${ARG_DEPS})
    if(_dep MATCHES "^tevk_(.+)$" AND NOT _dep STREQUAL "tevk_qt")
      list(FIND TEVK_SUBSYSTEMS ${CMAKE_MATCH_1} _pos)
      if(_pos EQUAL -1 OR _pos GREATER_EQUAL _own)
        message(FATAL_ERROR "tevk_${folder} links ${_dep}, which is not below it in the stack")
      endif()
    endif()
  endforeach()
endfunction()

# tevk_global_targets(<imported targets...>)
# An imported target found by find_package in one subsystem's folder is visible only there,
# while the link interfaces of its library carry the name to every user. Made global, it can
# also be found again by a later subsystem (the package's config file then reuses it).
function(tevk_global_targets)
  foreach(_t ${ARGN})
    get_target_property(_global ${_t} IMPORTED_GLOBAL)
    if(NOT _global)
      set_target_properties(${_t} PROPERTIES IMPORTED_GLOBAL TRUE)
    endif()
  endforeach()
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
