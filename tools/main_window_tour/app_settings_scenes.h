#pragma once

#include "tour_step.h"

namespace zv::tour {

Scene appSettingsScene();

}  // namespace zv::tour
