#pragma once

#include <memory>

#include "app/windowing/data/services/window_controller_factory.h"
#include "app/windowing/presentation/providers/window_state_notifier.h"
#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"

namespace zv {

inline const Provider<WindowController> windowControllerProvider{
    [](ProviderContainer&) {
        return std::shared_ptr<WindowController>(createWindowController().release(), [](WindowController* c) {
            c->dispose();
            delete c;
        });
    },
    "windowControllerProvider"};

inline const Provider<WindowStateNotifier> windowStateNotifierProvider{
    [](ProviderContainer& c) {
        return std::make_shared<WindowStateNotifier>(c.readShared(windowControllerProvider),
                                                     c.readShared(appCleanupRegistryProvider));
    },
    "windowStateNotifierProvider"};

}  // namespace zv
