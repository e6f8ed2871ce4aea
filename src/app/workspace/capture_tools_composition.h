#pragma once

namespace zv {

class ProviderContainer;

// Puts the snapshot sink into the main preview's sink list, so that the preview and the capture
// use case share it.
void composeCaptureTools(ProviderContainer& container);

}  // namespace zv
