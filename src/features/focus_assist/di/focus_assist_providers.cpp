#include "features/focus_assist/di/focus_assist_providers.h"

#include <memory>

#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace zv {

// shared: the focus sink keeps it, and running streams may hold that sink past the container
const Provider<FocusMonitorNotifier> focusMonitorNotifierProvider{
    [](ProviderContainer&) { return std::make_shared<FocusMonitorNotifier>(); },
    "focusMonitorNotifierProvider"};

// shared: as the monitor
const Provider<SharpgaugePluginService> sharpgaugePluginServiceProvider{
    [](ProviderContainer&) { return std::make_shared<SharpgaugePluginService>(); },
    "sharpgaugePluginServiceProvider"};

// shared: every running stream's sink list holds it until that stream's last pass ends, which can
// be after the container is gone; so it keeps what it borrows with it.
const Provider<MainPreviewFocusFrameSink> mainPreviewFocusFrameSinkProvider{
    [](ProviderContainer& c) {
        auto service = c.readShared(sharpgaugePluginServiceProvider);
        auto monitor = c.readShared(focusMonitorNotifierProvider);
        return std::shared_ptr<MainPreviewFocusFrameSink>(
            new MainPreviewFocusFrameSink(*service, *monitor),
            [service, monitor](MainPreviewFocusFrameSink* sink) { delete sink; });
    },
    "mainPreviewFocusFrameSinkProvider"};

}  // namespace zv
