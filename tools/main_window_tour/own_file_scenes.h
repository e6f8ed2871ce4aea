#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// The program's own files, and files the user picked, found to be no regular files.
QList<Scene> ownFileScenes();

}  // namespace zv::tour
