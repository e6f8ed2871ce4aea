#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// A newcomer's first hour on the simulated FX3 boot loader (scenario recondition-fx3.json): the
// camera reconditioned, then used for everything else.
QList<Scene> newcomerScenes();

}  // namespace zv::tour
