#pragma once

#include <memory>

#include "core/di/provider_container.h"

namespace zv {

class FocusMonitorNotifier;
class MainPreviewFocusFrameSink;
class SharpgaugePluginService;

std::shared_ptr<FocusMonitorNotifier> createFocusMonitorNotifier(ProviderContainer& c);
std::shared_ptr<SharpgaugePluginService> createSharpgaugePluginService(ProviderContainer& c);
std::shared_ptr<MainPreviewFocusFrameSink> createMainPreviewFocusFrameSink(ProviderContainer& c);

// Focus assist's switch, settings and latest result, for the life of the application.
inline const Provider<FocusMonitorNotifier> focusMonitorNotifierProvider{createFocusMonitorNotifier,
                                                                         "focusMonitorNotifierProvider"};
inline const Provider<SharpgaugePluginService> sharpgaugePluginServiceProvider{
    createSharpgaugePluginService, "sharpgaugePluginServiceProvider"};
// The one focus sink of the main preview's local stream.
inline const Provider<MainPreviewFocusFrameSink> mainPreviewFocusFrameSinkProvider{
    createMainPreviewFocusFrameSink, "mainPreviewFocusFrameSinkProvider"};

}  // namespace zv
