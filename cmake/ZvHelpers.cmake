# Folder discovery: every area owns its own CMakeLists.txt, so areas can be added without
# touching a shared list.
function(zv_selected dir out)
  set(sel TRUE)
  if(ZV_ONLY AND NOT dir MATCHES "^(src/core|tests/support)$")
    if(NOT dir MATCHES "${ZV_ONLY}")
      set(sel FALSE)
    endif()
  endif()
  set(${out} ${sel} PARENT_SCOPE)
endfunction()

function(zv_add_dir dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    zv_selected(${dir} sel)
    if(sel)
      add_subdirectory(${dir})
    endif()
  endif()
endfunction()

# Each child folder of `parent` that has a CMakeLists.txt. The glob is checked again by every build,
# so a folder added later (or given its CMakeLists.txt later) re-runs the configure step by itself.
function(zv_add_children parent)
  file(GLOB lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(child ${list_file} DIRECTORY)
    if(NOT child STREQUAL "tests/support")
      zv_add_dir(${child})
    endif()
  endforeach()
endfunction()

# The feature folders in the order of ZV_FEATURE_ORDER (cmake/ZvLayers.cmake), lowest first, so that
# each finds the features it links already read. In a narrower build a feature that is not selected
# is read all the same, outside the default build: it is built only when something selected links it.
function(zv_add_features)
  file(GLOB lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src/features
       ${CMAKE_SOURCE_DIR}/src/features/*/CMakeLists.txt)
  foreach(list_file IN LISTS lists)
    get_filename_component(feature ${list_file} DIRECTORY)
    if(NOT feature IN_LIST ZV_FEATURE_ORDER)
      message(FATAL_ERROR "src/features/${feature} has no place in ZV_FEATURE_ORDER (cmake/ZvLayers.cmake): "
                          "list it after the features it builds on.")
    endif()
  endforeach()
  foreach(feature IN LISTS ZV_FEATURE_ORDER)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/features/${feature}/CMakeLists.txt)
      message(FATAL_ERROR "ZV_FEATURE_ORDER lists ${feature}, but src/features/${feature} has no CMakeLists.txt.")
    endif()
    zv_selected(src/features/${feature} selected)
    if(selected)
      add_subdirectory(src/features/${feature})
    else()
      add_subdirectory(src/features/${feature} EXCLUDE_FROM_ALL)
    endif()
  endforeach()
endfunction()

# A static library of every .cpp below the calling folder (optionally a sub-folder list).
function(zv_glob_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS;PUBLIC_INCLUDE" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs "")
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
    list(APPEND srcs ${s})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  foreach(inc IN LISTS A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${inc})
  endforeach()
endfunction()

# A plug-in shared library lib<name>_plugin.so, put where programs find it by bare name.
function(zv_add_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_plugin SHARED ${A_SOURCES})
  set_target_properties(${name}_plugin PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZV_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN")
  target_link_libraries(${name}_plugin PRIVATE ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZV_PLUGINS ${name}_plugin)
endfunction()

# A library lib<name>.so beside the plug-ins that one of them opens itself when a feature first
# needs it (embedder/sibling_library.h), keeping a heavy dependency out of the application until then.
# The plug-in that opens it names it with add_dependencies, so it is built with that plug-in.
function(zv_add_plugin_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZV_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF
    BUILD_RPATH "$ORIGIN")
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# One test executable per area. GUI tests get QApplication on the offscreen platform. TIMEOUT: the
# seconds CTest gives each case before it ends it (120 unless given), a backstop behind the cases'
# own limits; an area whose cases run whole programs gives more.
function(zv_add_test name)
  cmake_parse_arguments(A "GUI" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${A_SOURCES})
  # Tests spend their compile time in optimisation they do not need; -Og keeps them debuggable.
  target_compile_options(${name} PRIVATE ${ZV_TEST_OPTIONS})
  set_target_properties(${name} PROPERTIES ZV_TEST ON)
  if(A_GUI)
    target_link_libraries(${name} PRIVATE zv_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE zv_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT A_LABEL)
    set(A_LABEL ${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT})
endfunction()

# Plug-ins a program loads at run time: build them whenever the program is built.
function(zv_depends_on_plugins target)
  foreach(p IN LISTS ARGN)
    if(TARGET ${p})
      add_dependencies(${target} ${p})
    endif()
  endforeach()
endfunction()

# ---- Build cost --------------------------------------------------------------------------------
# A unit spent its time parsing the same standard, Qt, QCoro and GoogleTest headers and then
# instantiating and generating the same inline code from them. Sources are compiled ZV_UNITY_BATCH
# at a time, so file-local names must be unique within a target (kTag -> kFrameDumpTag), and test
# executables are compiled at -Og. With ZV_PCH=ON the headers are also precompiled once per
# flavour of compile flags and reused by every target of that flavour (GCC takes a precompiled
# header only when the unit has the same code-generation flags and defines at least the macros it
# was built with, so each donor below defines the few macros all its users share).
# zv_finish_targets() applies all of it to every target once the whole tree is read; a target opts
# out with the property ZV_NO_PCH or ZV_NO_UNITY, a source with SKIP_UNITY_BUILD_INCLUSION.
set(ZV_TEST_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-Og>)
# Off by default: with GCC 12 a unit that loads the 70-200 MB headers spends more time instantiating
# templates at its end (and more system time mapping them) than it saves in parsing; measured per
# unit, the same unity unit costs 20-40 % more CPU with them than without.
option(ZV_PCH "Reuse precompiled headers across targets" OFF)
option(ZV_UNITY "Compile targets as unity builds" ON)
# Without precompiled headers about half of a unit is parsing the same headers again; 16 sources per
# unit share that parse and the template instantiations between twice as many files.
set(ZV_UNITY_BATCH 16 CACHE STRING "Sources per unity unit")

set(ZV_PCH_STD
  <algorithm> <any> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque>
  <exception> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <thread>
  <tuple> <unordered_map> <utility> <variant> <vector>)
set(ZV_PCH_QT
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDebug> <QtCore/QHash>
  <QtCore/QList> <QtCore/QMap> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList>
  <QtCore/QThread> <QtCore/QTimer> <QtCore/QVariant> <QtGui/QColor> <QtGui/QFont> <QtGui/QImage>
  <QtGui/QPainter> <QtWidgets/QApplication> <QtWidgets/QBoxLayout> <QtWidgets/QLabel> <QtWidgets/QWidget>
  <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <qcoro/qcorotimer.h>)
set(ZV_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# A library of one empty unit whose only product is the precompiled header its users reuse.
function(zv_pch_donor name)
  cmake_parse_arguments(A "" "" "HEADERS;INCLUDES_FROM;DEFINES;OPTIONS;PROPERTIES" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/zv_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Precompiled-header donor.\n")
  add_library(${name} STATIC ${src})
  foreach(t IN LISTS A_INCLUDES_FROM)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${t},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  target_compile_options(${name} PRIVATE ${A_OPTIONS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF ${A_PROPERTIES})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# Every target `target` links, directly or through others (imported ones included), by name.
function(zv_link_closure target out)
  get_property(known GLOBAL PROPERTY ZV_CLOSURE_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY ZV_CLOSURE_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZV_CLOSURE_${target} "")  # a cycle ends here
  get_target_property(type ${target} TYPE)
  set(items "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND items ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND items ${interface})
  endif()
  set(result "")
  foreach(item IN LISTS items)
    # Names inside generator expressions ($<LINK_ONLY:..>) count too.
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${item}")
    foreach(name IN LISTS names)
      if(TARGET ${name} AND NOT name IN_LIST result)
        get_target_property(alias ${name} ALIASED_TARGET)
        list(APPEND result ${name})
        if(alias)
          list(APPEND result ${alias})
          set(name ${alias})
        endif()
        zv_link_closure(${name} more)
        list(APPEND result ${more})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set_property(GLOBAL PROPERTY ZV_CLOSURE_${target} "${result}")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(zv_finish_targets)
  if(ZV_PCH)
    set(qt_defines QT_CORE_LIB QT_GUI_LIB QT_NO_DEBUG)
    zv_pch_donor(zv_pch_app HEADERS ${ZV_PCH_STD} ${ZV_PCH_QT}
      INCLUDES_FROM Qt6::Widgets QCoro6::Core DEFINES ${qt_defines})
    zv_pch_donor(zv_pch_test HEADERS ${ZV_PCH_STD} ${ZV_PCH_QT} ${ZV_PCH_TEST}
      INCLUDES_FROM Qt6::Widgets QCoro6::Core GTest::gtest GTest::gmock
      DEFINES ${qt_defines} GTEST_HAS_PTHREAD=1 OPTIONS ${ZV_TEST_OPTIONS})
    # Plug-ins hide their symbols and use the standard library, little else in common.
    zv_pch_donor(zv_pch_plugin HEADERS ${ZV_PCH_STD}
      PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Targets without Qt Widgets or QCoro (simulated peers, small tools) share the standard library.
    zv_pch_donor(zv_pch_std HEADERS ${ZV_PCH_STD})
  endif()

  # zv_collect_targets: cmake/ZvLayers.cmake, included by the root before this runs.
  zv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$"
       OR t MATCHES "^zv_pch_")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT sources)
      continue()
    endif()
    get_target_property(is_test ${t} ZV_TEST)
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    # The Qt donors need a user that sees the same headers and defines (QT_GUI_LIB ...).
    zv_link_closure(${t} closure)
    set(qt_user FALSE)
    if("Qt6::Widgets" IN_LIST closure AND "QCoro6::Core" IN_LIST closure)
      set(qt_user TRUE)
    endif()
    if(visibility STREQUAL "hidden")
      set(donor zv_pch_plugin)
    elseif(is_test AND qt_user AND "GTest::gtest" IN_LIST closure)
      set(donor zv_pch_test)
    elseif(qt_user AND NOT is_test)
      set(donor zv_pch_app)
    elseif(NOT is_test)
      set(donor zv_pch_std)
    else()
      set(donor "")
    endif()
    get_target_property(no_pch ${t} ZV_NO_PCH)
    if(ZV_PCH AND donor AND NOT no_pch)
      target_precompile_headers(${t} REUSE_FROM ${donor})
    endif()
    get_target_property(no_unity ${t} ZV_NO_UNITY)
    if(ZV_UNITY AND NOT no_unity)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZV_UNITY_BATCH})
      # Included sources look like headers to GCC, which then warns about every fixture in an
      # anonymous namespace.
      target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
  endforeach()
endfunction()
