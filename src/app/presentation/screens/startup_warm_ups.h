#pragma once

#include <vector>

#include "app/presentation/screens/simulation_provider_initializer.h"

namespace zv {

// The providers the first screen creates after the first frame, in order, so stored choices are
// loaded early; their loading is not awaited. Each subsystem with a bootstrap adds its step here.
std::vector<SimulationProviderInitializer::WarmUp> startupWarmUps();

}  // namespace zv
