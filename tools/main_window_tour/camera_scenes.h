#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes on a selected camera: choosing the main camera, and its firmware (information, the version
// list with Save As, an update from the catalogue).
QList<Scene> cameraScenes();

}  // namespace zv::tour
