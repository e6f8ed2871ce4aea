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

function(zv_add_children parent)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child} AND NOT child STREQUAL "tests/support")
      zv_add_dir(${child})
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

# One test executable per area. GUI tests get QApplication on the offscreen platform.
function(zv_add_test name)
  cmake_parse_arguments(A "GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE zv_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE zv_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT A_LABEL)
    set(A_LABEL ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${A_LABEL} TIMEOUT 120)
endfunction()

# Plug-ins a program loads at run time: build them whenever the program is built.
function(zv_depends_on_plugins target)
  foreach(p IN LISTS ARGN)
    if(TARGET ${p})
      add_dependencies(${target} ${p})
    endif()
  endforeach()
endfunction()
