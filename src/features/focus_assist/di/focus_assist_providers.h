#pragma once

#include "core/di/provider_container.h"

namespace zv {

class FocusMonitorNotifier;
class MainPreviewFocusFrameSink;
class SharpgaugePluginService;

// Focus assist's switch, settings and latest result, for the life of the application.
extern const Provider<FocusMonitorNotifier> focusMonitorNotifierProvider;
extern const Provider<SharpgaugePluginService> sharpgaugePluginServiceProvider;
// The one focus sink of the main preview's local stream.
extern const Provider<MainPreviewFocusFrameSink> mainPreviewFocusFrameSinkProvider;

}  // namespace zv
