/*
 * Selects the new tab before any camera work, so a slow stream does not delay the screen, and then
 * starts the hand-off that fits the change. A switch that neither leaves nor enters simulation
 * starts none.
 */
#include "features/camera_preview/presentation/providers/main_preview_tab_transition_coordinator.h"

#include <qcoro/qcorotask.h>

#include "features/camera_preview/presentation/providers/main_preview_tab_handoff_notifier.h"
#include "presentation/navigation/current_tab_provider.h"

namespace zv {

QCoro::Task<void> MainPreviewTabTransitionCoordinator::switchTab(TabType tab) {
    auto& tabs = container_.read(currentTabProvider);
    // Copied before selectTab changes it, since the tab being left decides whether a hand-back is
    // due.
    const TabType current = tabs.state();
    if (current == tab) co_return;
    tabs.selectTab(tab);
    if (current == TabType::simulation) {
        // Runs on in the background; the notifier records its outcome.
        auto handBack = container_.read(mainPreviewTabHandoffNotifierProvider).handleExitSimulation();
        co_return;
    }
    if (tab == TabType::simulation) {
        auto handOver = container_.read(mainPreviewTabHandoffNotifierProvider).handleEnterSimulation();
        co_await std::move(handOver);
    }
}

}  // namespace zv
