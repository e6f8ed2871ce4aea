#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes on peers whose answers' headers never end: a Bralix camera (its HTTP and RTSP answers) and
// the firmware catalogue.
QList<Scene> endlessHeaderScenes();

}  // namespace zv::tour
