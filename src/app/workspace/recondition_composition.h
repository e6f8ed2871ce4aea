#pragma once

namespace zv {

class ProviderContainer;

// Gives the firmware panel its recondition screen and lets the recondition release the main
// camera before it flashes a bridge.
void composeRecondition(ProviderContainer& container);

}  // namespace zv
