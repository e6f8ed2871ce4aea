#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the host profiles of a selected camera.
QList<Scene> profileScenes();

}  // namespace zv::tour
