#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the batch firmware update in the Labs tab.
QList<Scene> multiFirmwareScenes();

}  // namespace zv::tour
