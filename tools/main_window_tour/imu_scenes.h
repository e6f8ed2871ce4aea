#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the IMU viewer over the live preview.
QList<Scene> imuScenes();

}  // namespace zv::tour
