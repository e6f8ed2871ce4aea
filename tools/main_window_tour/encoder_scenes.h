#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the Bralix encoder panel and the tab hand-off of the main preview.
QList<Scene> encoderScenes();

}  // namespace zv::tour
