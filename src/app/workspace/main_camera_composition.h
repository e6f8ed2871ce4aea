#pragma once

namespace zv {

class ProviderContainer;

// Gives the features below the main camera what they share with it: the Bralix client's stream
// starts and stops queue in the main camera lifecycle guard, and the selection stops the main
// preview before the main camera changes. Called once on a new container, before anything reads
// the Bralix client or the selection.
void composeMainCamera(ProviderContainer& container);

}  // namespace zv
