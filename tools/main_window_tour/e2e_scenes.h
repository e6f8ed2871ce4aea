#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The whole tool tried end to end as a new user would.
QList<Scene> endToEndScenes();

}  // namespace zv::tour
