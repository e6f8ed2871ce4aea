#pragma once

#include <QString>

namespace zv {

// Why a program that opens a window cannot do so here, or empty when it can: a window needs a
// display (DISPLAY or WAYLAND_DISPLAY) unless a window-system platform is chosen
// (QT_QPA_PLATFORM, or "-platform" among the arguments). Without one, Qt would abort the program
// while it starts; the program says this instead and ends.
QString missingDisplayReason(int argc, char** argv);

// Whether the arguments ask for the program's usage: --help, -h or --help-all.
bool asksForUsage(int argc, char** argv);

}  // namespace zv
