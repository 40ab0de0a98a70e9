# Helpers shared by every subsystem folder, so that a folder's CMakeLists.txt is one call.

set(TEVK_WARNINGS -Wall -Wextra)

# Engines and UI. The engine libraries (the folders named in TEVK_ENGINES, top-level
# CMakeLists.txt) link no widgets: they build on Qt Core and Gui and whatever further Qt modules
# they name, so that the slicer, repair, project files and the printer link run in a headless
# driver. The UI libraries above them add Qt Widgets.
add_library(tevk_qt_engine INTERFACE)
target_link_libraries(tevk_qt_engine INTERFACE Qt5::Core Qt5::Gui)
add_library(tevk_qt_ui INTERFACE)
target_link_libraries(tevk_qt_ui INTERFACE Qt5::Core Qt5::Gui Qt5::Widgets)

# Two precompiled headers, one of the Qt modules every engine includes and one that adds the
# widgets. Building each once and reusing it keeps a clean build on two cores short.
add_library(tevk_pch_engine STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tevk_pch_engine PUBLIC tevk_qt_engine)
target_precompile_headers(tevk_pch_engine PRIVATE <QtCore/QtCore> <QtGui/QtGui>)
add_library(tevk_pch_ui STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tevk_pch_ui PUBLIC tevk_qt_ui)
target_precompile_headers(tevk_pch_ui PRIVATE <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>)

# tevk_use_pch(<target> [ENGINE])
function(tevk_use_pch target)
  if(TEVK_USE_PCH)
    if("${ARGN}" STREQUAL "ENGINE")
      target_precompile_headers(${target} REUSE_FROM tevk_pch_engine)
    else()
      target_precompile_headers(${target} REUSE_FROM tevk_pch_ui)
    endif()
  endif()
endfunction()

# Qt modules and libraries that bring widgets with them; an engine may not link them.
set(TEVK_WIDGET_LIBS Qt5::Widgets Qt5::OpenGL Qt5::PrintSupport Qt5::WebEngineWidgets Qt5::Svg)

# tevk_add_library(<folder> [FOLDERS <other folders...>] [QT <modules...>] [DEPS <targets...>])
# Builds static library tevk_<folder> from every source, header and form in src/<folder>, and
# nothing else. QT names the Qt modules beyond Core and Gui (and Widgets, for a UI library) that
# the folder's own files use (Network, Xml, Sql, ...). FOLDERS names sibling folders under src/ whose files join the same library, for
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
  cmake_parse_arguments(ARG "" "" "FOLDERS;QT;DEPS" ${ARGN})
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
  set(_qt "")
  foreach(_m ${ARG_QT})
    list(APPEND _qt Qt5::${_m})
  endforeach()
  add_library(tevk_${folder} STATIC ${_srcs})
  target_include_directories(tevk_${folder} PUBLIC ${_dirs})
  target_compile_options(tevk_${folder} PRIVATE ${TEVK_WARNINGS})
  list(FIND TEVK_ENGINES ${folder} _engine)
  if(_engine GREATER -1)
    foreach(_dep ${ARG_DEPS} ${_qt})
      list(FIND TEVK_WIDGET_LIBS ${_dep} _widget)
      if(_widget GREATER -1)
        message(FATAL_ERROR "tevk_${folder} is an engine and may not link ${_dep}")
      endif()
    endforeach()
    target_link_libraries(tevk_${folder} PUBLIC tevk_qt_engine ${_qt} ${ARG_DEPS})
    # Every Qt Widgets header includes <QtWidgets/qtwidgetsglobal.h>; the guard folder holds one
    # that stops the build, so a widget include in an engine fails even by its full path. Only
    # the engine's own files see it: users of the library keep the real header.
    target_include_directories(tevk_${folder} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/engine-guard)
    tevk_use_pch(tevk_${folder} ENGINE)
  else()
    target_link_libraries(tevk_${folder} PUBLIC tevk_qt_ui ${_qt} ${ARG_DEPS})
    tevk_use_pch(tevk_${folder})
  endif()
  # The stack check: no tevk_ library may be linked that does not come earlier in
  # TEVK_SUBSYSTEMS than this one (the top-level CMakeLists.txt lists them bottom to top).
  list(FIND TEVK_SUBSYSTEMS ${folder} _own)
  foreach(_dep ${ARG_DEPS})
    if(_dep MATCHES "^tevk_qt_")
      continue()
    endif()
    if(_dep MATCHES "^tevk_(.+)$")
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
    target_link_libraries(${_exe} PRIVATE tevk_qt_ui Qt5::Test tevk_testsupport tevk_resources ${ARG_LIBS})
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
