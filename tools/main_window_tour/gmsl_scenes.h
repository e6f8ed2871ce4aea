#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the GMSL link-margin tool in the Labs tab.
QList<Scene> gmslScenes();

}  // namespace zv::tour
