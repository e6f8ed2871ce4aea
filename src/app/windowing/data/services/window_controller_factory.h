#pragma once

#include "app/windowing/data/services/window_controller_platform.h"
