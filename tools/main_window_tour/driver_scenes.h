#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of camera driver installation in the Labs tab, on a board played by the stand-ins.
QList<Scene> driverScenes();

}  // namespace zv::tour
