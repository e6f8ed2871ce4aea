#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the on-sensor profile of a selected camera.
QList<Scene> ospProfileScenes();

}  // namespace zv::tour
