#include "features/focus_assist/di/focus_assist_providers.h"

#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace zv {

std::shared_ptr<FocusMonitorNotifier> createFocusMonitorNotifier(ProviderContainer&) {
    return std::make_shared<FocusMonitorNotifier>();
}

std::shared_ptr<SharpgaugePluginService> createSharpgaugePluginService(ProviderContainer&) {
    return std::make_shared<SharpgaugePluginService>();
}

std::shared_ptr<MainPreviewFocusFrameSink> createMainPreviewFocusFrameSink(ProviderContainer& c) {
    return std::make_shared<MainPreviewFocusFrameSink>(c.readShared(sharpgaugePluginServiceProvider),
                                                       c.readShared(focusMonitorNotifierProvider));
}

}  // namespace zv
