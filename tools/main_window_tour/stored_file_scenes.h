#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The settings' lock, the settings' organisation-wide file, the profiles, the rotated logs and the
// stored logo found to be no regular files, an earlier version's stale settings lock, and the log
// export passing such a log over.
QList<Scene> storedFileScenes();

}  // namespace zv::tour
