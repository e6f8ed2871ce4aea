// A media route file handed to the camera SDK (the simulated SDK reads it as the real one does): any
// text the user picks in the route configuration. A file that is no YAML gives code::invalidHandle
// with the reason, one without usable routes code::invalidArgument; a file it takes has at least
// one route. An exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "simulated_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int count = 0;
    std::string error;
    const int result = zantrisim::readRoutes(in, count, error);
    if (result == zantrisim::code::ok && count < 1) __builtin_trap();
    if (result == zantrisim::code::invalidHandle && error.empty()) __builtin_trap();
    if (result != zantrisim::code::ok && result != zantrisim::code::invalidHandle &&
        result != zantrisim::code::invalidArgument)
        __builtin_trap();
    return 0;
}
