#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Scenes of a Bralix camera's AI models: the AI model dialog with its model list and guided upload.
QList<Scene> aiModelScenes();

}  // namespace zv::tour
