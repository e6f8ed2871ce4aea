#pragma once

#include "tour_step.h"

namespace zv::tour {

Scene appSettingsScene();
Scene startupDialogScene();

}  // namespace zv::tour
