#pragma once

namespace zv {

class ProviderContainer;

// Puts the snapshot and recording sinks into the main preview's sink list, so that the preview
// and the capture use cases share them, and the capture buttons into its Tools tab control row.
void composeCaptureTools(ProviderContainer& container);

}  // namespace zv
