#pragma once

#include <QList>

#include "tour_step.h"

namespace zv::tour {

// Files read at the moment they are used turning out other than they were: a picked firmware image
// swapped for a pipe, a media folder that is a file or a loop, a raw snapshot lost beside its
// description, a folder where the recondition cache keeps an image.
QList<Scene> fileReadingScenes();

}  // namespace zv::tour
