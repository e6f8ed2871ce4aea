#pragma once

#include <functional>
#include <memory>

#include "core/di/provider_container.h"

class QWidget;

namespace zv {

// Builds the Tools tab's capture controls for the preview's control row. Empty here: the capture
// tools sit above this folder, so the application puts theirs in.
struct MainPreviewToolsControlsFactory {
    std::function<QWidget*(ProviderContainer&)> create;
};

inline const Provider<MainPreviewToolsControlsFactory> mainPreviewToolsControlsSlotProvider{
    [](ProviderContainer&) { return std::make_unique<MainPreviewToolsControlsFactory>(); },
    "mainPreviewToolsControlsSlotProvider"};

}  // namespace zv
