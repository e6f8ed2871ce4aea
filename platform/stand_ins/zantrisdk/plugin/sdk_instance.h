#pragma once

#include <memory>

#include "simulated_sdk.h"

namespace zantrisim {

// The simulation of the loaded plug-in, shared with the library's direct entry points (frame
// grabs run on streaming workers and reach the same cameras). Empty before registration and
// after the plug-in is destroyed.
std::shared_ptr<SimulatedSdk> currentSdk();
void setCurrentSdk(std::shared_ptr<SimulatedSdk> sdk);
// Forgets the simulation only when it is still the current one (a newer host may have replaced it).
void clearCurrentSdk(const SimulatedSdk* sdk);

}  // namespace zantrisim
