/*
 * Declares the settings menu, start-up dialog and unreadable settings scenes.
 */
#pragma once

#include "tour_step.h"

namespace zv::tour {

Scene appSettingsScene();
Scene startupDialogScene();
Scene unreadableSettingsScene();

}  // namespace zv::tour
