#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "presentation/navigation/tab_type.h"

namespace zv {

// Every tab change of the home screen goes through here: the tab changes on screen at once and
// the main preview's local stream follows it into and out of the simulation grid.
class MainPreviewTabTransitionCoordinator {
public:
    explicit MainPreviewTabTransitionCoordinator(ProviderContainer& container) : container_(container) {}

    // The same tab: nothing. Leaving Simulation queues the hand-back without waiting for it;
    // entering it waits for the hand-over.
    QCoro::Task<void> switchTab(TabType tab);

private:
    ProviderContainer& container_;
};

inline const Provider<MainPreviewTabTransitionCoordinator> mainPreviewTabTransitionCoordinatorProvider{
    [](ProviderContainer& c) { return std::make_unique<MainPreviewTabTransitionCoordinator>(c); },
    "mainPreviewTabTransitionCoordinatorProvider"};

}  // namespace zv
