# Configures the fixture for one case and checks that the configure step passes, or fails naming
# the offending link.  -DCASE= -DEXPECT=(pass|<regex of the failure>) -DZV_SOURCE= -DWORK=
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/fixture -B ${WORK} -G Ninja
          -DCASE=${CASE} -DZV_SOURCE=${ZV_SOURCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "expected the configure step to pass:\n${out}\n${err}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "expected the configure step to fail on the upward link:\n${out}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${err}")
  if(NOT flat MATCHES "${EXPECT}")
    message(FATAL_ERROR "the failure does not name the link (${EXPECT}):\n${err}")
  endif()
endif()
