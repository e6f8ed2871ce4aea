#pragma once

#include <memory>

#include "app/windowing/data/services/window_controller_factory.h"
#include "app/windowing/domain/services/window_close_confirmation.h"
#include "app/windowing/presentation/providers/window_state_notifier.h"
#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"

namespace zv {

// Disposed before it is deleted, so the window lets go of the controller first.
struct DisposingWindowControllerDeleter {
    void operator()(WindowController* controller) const {
        controller->dispose();
        delete controller;
    }
};

inline const Provider<WindowController> windowControllerProvider{
    [](ProviderContainer&) {
        return std::unique_ptr<WindowController, DisposingWindowControllerDeleter>(
            createWindowController().release());
    },
    "windowControllerProvider"};

// What the user's close asks first; the application puts in what it knows (composeWindowClose).
inline const Provider<WindowCloseConfirmation> windowCloseConfirmationProvider{
    [](ProviderContainer&) -> std::unique_ptr<WindowCloseConfirmation> {
        return std::make_unique<AlwaysAllowWindowClose>();
    },
    "windowCloseConfirmationProvider"};

inline const Provider<WindowStateNotifier> windowStateNotifierProvider{
    [](ProviderContainer& c) {
        return std::make_unique<WindowStateNotifier>(c.read(windowControllerProvider),
                                                     c.read(appCleanupRegistryProvider),
                                                     &c.read(windowCloseConfirmationProvider));
    },
    "windowStateNotifierProvider"};

}  // namespace zv
