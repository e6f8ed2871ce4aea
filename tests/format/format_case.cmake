file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/unformatted.cpp "int  main( ) {return 0 ;}\n")
file(WRITE ${WORK}/formatted.cpp "int main() { return 0; }\n")

execute_process(COMMAND ${ZV_SOURCE}/scripts/format --check ${WORK}/formatted.cpp ${WORK}/unformatted.cpp
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an unformatted file passed the check:\n${out}${err}")
endif()
if(NOT out MATCHES "unformatted\\.cpp" OR out MATCHES "  [^\n]*/formatted\\.cpp")
  message(FATAL_ERROR "the check did not name just the unformatted file:\n${out}${err}")
endif()

execute_process(COMMAND ${ZV_SOURCE}/scripts/format --check ${WORK}/formatted.cpp
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a formatted file failed the check:\n${out}${err}")
endif()
