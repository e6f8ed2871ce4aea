#pragma once

#include "tour_step.h"

namespace zv::tour {

// The File panel of the Tools tab: its actions, the log archive and the Options dialog.
Scene fileToolsScene();

}  // namespace zv::tour
