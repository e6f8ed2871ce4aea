#pragma once

namespace zv {

class ProviderContainer;

// Connects the start-up camera dialogs to what only the application has: the main camera
// selection and the full-window dialog title bar.
void composeLocalCameraSelection(ProviderContainer& container);

}  // namespace zv
