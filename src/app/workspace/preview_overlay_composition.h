#pragma once

namespace zv {

class ProviderContainer;

// Tells the preview overlays and focus assist, which sit below the main preview, whether it
// streams and whether its target is a local camera.
void composePreviewOverlays(ProviderContainer& container);

}  // namespace zv
