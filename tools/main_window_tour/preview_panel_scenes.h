#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The preview panel itself: its play and stop controls, the rows of both tabs, pan and zoom.
QList<Scene> previewPanelScenes();

}  // namespace zv::tour
