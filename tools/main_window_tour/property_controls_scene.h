#pragma once

#include "tour_step.h"

namespace zv::tour {

// The camera controls of the simulated USB camera: its ISP view with the values read, then the UVC view.
Scene propertyControlsScene();

}  // namespace zv::tour
