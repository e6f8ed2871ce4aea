#pragma once

#include <memory>

#include "app/windowing/domain/services/window_controller.h"

namespace zv {

// The controller of the running window system: embedded when the program is the embedded
// bundle, desktop otherwise.
std::unique_ptr<WindowController> createWindowController();

}  // namespace zv
