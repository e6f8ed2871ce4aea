#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The Simulation tab's grid on the simulated eight-camera scenario (simulation-grid.json) and the
// tour's two Bralix cameras.
QList<Scene> simulationScenes();

}  // namespace zv::tour
