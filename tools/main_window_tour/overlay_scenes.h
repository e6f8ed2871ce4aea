#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes over the live preview: the composition grid, focus assist and zoom.
QList<Scene> overlayScenes();

}  // namespace zv::tour
