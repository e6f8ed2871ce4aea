#pragma once

namespace zv {

class ProviderContainer;

// Puts the simulation grid behind what the features below it use of it: the main preview's tab
// handoff and the Bralix encoder panel reach the grid's notifier and slot sessions.
void composeSimulation(ProviderContainer& container);

}  // namespace zv
