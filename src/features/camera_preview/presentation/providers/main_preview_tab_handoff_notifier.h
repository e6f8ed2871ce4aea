#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_preview/presentation/state/main_preview_handoff_state.h"

namespace zv {

class LocalCameraMainSessionStore;
class LocalCameraStreamOrchestrator;
class MainPreviewCommandPort;
class SerialTaskQueue;
class SimulationNotifier;
class SimulationSlotSessionStore;

// Hands the main preview's local stream to the simulation grid when the Simulation tab is entered
// and takes it back when it is left. A local camera streams into one consumer at a time. The steps
// run one after another in the order they were asked for; a failed step is logged and recorded
// and never holds up the next one.
class MainPreviewTabHandoffNotifier : public StateNotifier<MainPreviewHandoffState> {
public:
    // Borrowed, each for the life of the notifier.
    struct Dependencies {
        const LocalCameraMainSessionStore* sessions = nullptr;
        LocalCameraStreamOrchestrator* orchestrator = nullptr;
        MainPreviewCommandPort* preview = nullptr;
        SimulationNotifier* simulation = nullptr;
        const SimulationSlotSessionStore* slotSessions = nullptr;
        // One turn of the event loop, so that what the slot stops set off is applied before the
        // preview is restored. Empty: a zero-length delay.
        std::function<QCoro::Task<void>()> yieldToEventLoop;
    };

    explicit MainPreviewTabHandoffNotifier(Dependencies dependencies);
    ~MainPreviewTabHandoffNotifier() override;

    // Each queues its step and completes with it (failing when it fails).
    QCoro::Task<void> handleEnterSimulation();
    QCoro::Task<void> handleExitSimulation();

private:
    QCoro::Task<void> enqueueTransition(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> enterSimulationStep();
    QCoro::Task<void> exitSimulationStep();
    void update(const MainPreviewHandoffStateChanges& changes);

    Dependencies use_;
    std::unique_ptr<SerialTaskQueue> transitions_;
    // shared: a step under way looks at it after it resumes, whether this notifier is gone or not
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::unique_ptr<MainPreviewTabHandoffNotifier> createMainPreviewTabHandoffNotifier(
    ProviderContainer& container);

// Held for the life of the application.
inline const Provider<MainPreviewTabHandoffNotifier> mainPreviewTabHandoffNotifierProvider{
    createMainPreviewTabHandoffNotifier, "mainPreviewTabHandoffNotifierProvider"};

}  // namespace zv
