#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of the File panel's profile files.
QList<Scene> profileFileScenes();

}  // namespace zv::tour
