#pragma once

#include "app/windowing/presentation/widgets/custom_title_bar.h"
