#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The Streaming Format panel on the simulated USB camera while it streams, and the Logger after.
QList<Scene> streamingFormatScenes();

}  // namespace zv::tour
