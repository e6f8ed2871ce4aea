#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the capture tools on the streaming USB camera.
QList<Scene> captureScenes();

}  // namespace zv::tour
