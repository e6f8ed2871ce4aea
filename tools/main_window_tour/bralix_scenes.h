#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes on a selected Bralix camera: its RTSP picture in the preview.
QList<Scene> bralixScenes();

}  // namespace zv::tour
