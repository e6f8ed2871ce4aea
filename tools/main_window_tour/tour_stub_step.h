#pragma once

#include <string>

namespace zv::tour {

// A private folder of links to the driver board stand-ins' pkexec, sync, sudo and systemctl (made on
// the first call, removed when the tour ends), for the installer's programs: the stub step takes one
// away and gives it back there. Empty when it cannot be made.
std::string driverProgramFolder();

}  // namespace zv::tour
