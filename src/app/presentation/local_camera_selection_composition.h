#pragma once

namespace zv {

class ProviderContainer;

// Gives the start-up camera dialogs what only the application has: the full-window dialog title
// bar.
void composeLocalCameraSelection(ProviderContainer& container);

}  // namespace zv
