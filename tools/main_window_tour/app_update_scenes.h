#pragma once

#include "tour_step.h"

namespace zv::tour {

Scene aboutVersionScene();

}  // namespace zv::tour
