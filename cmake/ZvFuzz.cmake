# libFuzzer targets for parsers of outside input (fuzz/, run with scripts/fuzz). -DZV_FUZZ=ON in a
# separate build folder configured with clang: everything is compiled with coverage for the fuzzer
# and with AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz targets get libFuzzer's
# main.
# Clang 14 copies a function's -fsanitize=function prologue (type hash and the distance to its type
# info, measured from the function) into a coroutine's resume/destroy/cleanup clones; coverage puts
# each clone into its own section, so the distance to the original function cannot be assembled
# ("Cannot represent a difference across sections"). That check is therefore off for fuzzing.
option(ZV_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(ZV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZV_FUZZ needs clang: configure with CC=clang CXX=clang++ (scripts/fuzz does)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-sanitize=function -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A fuzz target: an executable with libFuzzer's main in bin/.
function(zv_add_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()
