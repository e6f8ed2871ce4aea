#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The recondition tool on the simulated FX3 boot loader (scenario recondition-fx3.json).
QList<Scene> reconditionScenes();

}  // namespace zv::tour
