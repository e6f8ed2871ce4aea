#include "features/focus_assist/di/focus_assist_providers.h"

#include <memory>

#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace zv {

const Provider<FocusMonitorNotifier> focusMonitorNotifierProvider{
    [](ProviderContainer&) { return std::make_unique<FocusMonitorNotifier>(); },
    "focusMonitorNotifierProvider"};

const Provider<SharpgaugePluginService> sharpgaugePluginServiceProvider{
    [](ProviderContainer&) { return std::make_unique<SharpgaugePluginService>(); },
    "sharpgaugePluginServiceProvider"};

// shared: every running stream's sink list holds it until that stream's last pass ends
const Provider<MainPreviewFocusFrameSink> mainPreviewFocusFrameSinkProvider{
    [](ProviderContainer& c) {
        return std::make_shared<MainPreviewFocusFrameSink>(c.read(sharpgaugePluginServiceProvider),
                                                           c.read(focusMonitorNotifierProvider));
    },
    "mainPreviewFocusFrameSinkProvider"};

}  // namespace zv
