# Memory and undefined-behaviour checks for a separate build folder (scripts/sanitize):
# -DZV_SANITIZE=ON builds everything, plug-ins included, with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour ends the program, so a test cannot pass over it.
option(ZV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ZV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
