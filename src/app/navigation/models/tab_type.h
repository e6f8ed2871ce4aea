#pragma once

// The tab model sits with the navigation, below the features that change tabs.
#include "presentation/navigation/tab_type.h"
