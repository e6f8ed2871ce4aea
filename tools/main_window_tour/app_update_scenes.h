#pragma once

#include "tour_step.h"

namespace zv::tour {

// About opened, its version check answered and found in app.log, About closed; pictures named
// "<shotPrefix>-about" and "<shotPrefix>-answered".
QString aboutVersionSteps(const QString& shotPrefix);
Scene aboutVersionScene();

}  // namespace zv::tour
