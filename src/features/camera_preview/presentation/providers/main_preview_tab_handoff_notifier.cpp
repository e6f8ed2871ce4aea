/*
 * Passes a local camera from the main preview to the simulation and back. Entering records whether
 * the preview was streaming and on which device path, stops it, and then tells the simulation.
 * Exiting tells the simulation first and restarts the preview only if the recorded path is still
 * the main camera's. Both steps share that record through the notifier's state, which is why they
 * go through one serial queue.
 */
#include "features/camera_preview/presentation/providers/main_preview_tab_handoff_notifier.h"

#include <exception>
#include <utility>

#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/async/serial_task_queue.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/simulation/di/simulation_providers.h"

namespace zv {

namespace {

const QString kHandoffTag = QStringLiteral("MainPreviewTabHandoffNotifier");

QCoro::Task<void> zeroDelay() {
    auto pause = delay(0);
    co_await std::move(pause);
}

// An empty result means that no local camera has the main session, which the steps take as nothing
// to hand over or restore.
std::optional<QString> mainDevicePath(const LocalCameraMainSessionStore& sessions) {
    if (!sessions.mainLocalSession) return std::nullopt;
    return sessions.mainLocalSession->camera().devicePath();
}

}  // namespace

MainPreviewTabHandoffNotifier::MainPreviewTabHandoffNotifier(Dependencies dependencies)
    : StateNotifier<MainPreviewHandoffState>(MainPreviewHandoffState{}),
      use_(std::move(dependencies)),
      transitions_(std::make_unique<SerialTaskQueue>()) {
    if (!use_.yieldToEventLoop) use_.yieldToEventLoop = zeroDelay;
}

// The flag is set to false, not merely released: a suspended step holds its own reference, so a
// weak pointer would not expire while that step is under way.
MainPreviewTabHandoffNotifier::~MainPreviewTabHandoffNotifier() { *alive_ = false; }

QCoro::Task<void> MainPreviewTabHandoffNotifier::handleEnterSimulation() {
    return enqueueTransition([this] { return enterSimulationStep(); });
}

QCoro::Task<void> MainPreviewTabHandoffNotifier::handleExitSimulation() {
    return enqueueTransition([this] { return exitSimulationStep(); });
}

// The step is passed as a function that has not been called, so that the queue can begin it in its
// turn and it reads the state its predecessor left.
QCoro::Task<void> MainPreviewTabHandoffNotifier::enqueueTransition(std::function<QCoro::Task<void>()> step) {
    return transitions_->run(std::move(step));
}

void MainPreviewTabHandoffNotifier::update(const MainPreviewHandoffStateChanges& changes) {
    setState(state().copyWith(changes));
}

QCoro::Task<void> MainPreviewTabHandoffNotifier::enterSimulationStep() {
    const std::shared_ptr<bool> alive = alive_;
    update({.phase = MainPreviewHandoffPhase::enteringSimulation, .clearErrorMessage = true});
    try {
        const std::optional<QString> path = mainDevicePath(*use_.sessions);
        if (!path) {
            // Drops the record of an earlier visit, so that the next exit does not restart a
            // preview that this entry did not stop.
            setState(state().withoutRestore());
        } else {
            // A stream that is still stopping counts as running.
            const bool streaming = use_.orchestrator->isStreaming(LocalCameraStreamKey::main(*path));
            // Written before the stop, because afterwards the orchestrator could no longer tell
            // that the stream had been running. False is recorded as well, and then the exit
            // leaves the preview alone.
            update({.wasMainPreviewStreaming = streaming, .mainPreviewDevicePath = *path});
            if (streaming) {
                // A refused stop is not a failure of the hand-off; its result is not looked at.
                auto stop = use_.preview->stop(false, LocalCameraStreamStopReason::targetChanged);
                co_await std::move(stop);
                if (!*alive) co_return;
            }
        }
        // Comes after the stop has been awaited, so the simulation does not reach for the camera
        // while the preview's stop is still under way.
        auto entered = use_.simulation->handleSimulationTabEntered();
        co_await std::move(entered);
        if (!*alive) co_return;
        update({.phase = MainPreviewHandoffPhase::idle});
    } catch (...) {
        // The error goes into the log and the state and is not thrown on, so a caller awaiting the
        // step sees it complete and has to look at the phase to learn of the failure.
        const QString text = errorText(std::current_exception());
        devLogError(QStringLiteral("Failed to enter simulation with main preview handoff"), kHandoffTag,
                    text);
        // The restore state stays, so the next exit still brings the preview back.
        if (*alive) update({.phase = MainPreviewHandoffPhase::failed, .errorMessage = text});
    }
}

QCoro::Task<void> MainPreviewTabHandoffNotifier::exitSimulationStep() {
    const std::shared_ptr<bool> alive = alive_;
    update({.phase = MainPreviewHandoffPhase::exitingSimulation, .clearErrorMessage = true});
    try {
        // The simulation is told first, so that its own stops are under way or done before the
        // preview asks for the camera.
        auto exited = use_.simulation->handleSimulationTabExited();
        co_await std::move(exited);
        if (!*alive) co_return;
        auto yielded = use_.yieldToEventLoop();
        co_await std::move(yielded);
        if (!*alive) co_return;

        const std::optional<QString> wanted =
            state().wasMainPreviewStreaming ? state().mainPreviewDevicePath : std::nullopt;
        // Looked up after the awaits, because the main camera may have changed while the
        // simulation was open. If the preview was streaming path A on entry and the main session
        // is now on path B, nothing is stopped or started here. The same holds when no local
        // session is left.
        const std::optional<QString> current = mainDevicePath(*use_.sessions);
        if (wanted && current == wanted) {
            update({.phase = MainPreviewHandoffPhase::restoringPreview});
            // This is only reported. A slot that kept its session does not prevent the restore,
            // since the streams on the path are stopped below either way.
            if (use_.slotSessions->hasLocalSessionForDevicePath(*wanted)) {
                QVariantList slotIndices;
                for (const int index : use_.slotSessions->localSlotIndicesForDevicePath(*wanted))
                    slotIndices << index;
                devLogInfo(
                    QStringLiteral("Simulation retained local sessions for main preview device after exit"),
                    kHandoffTag,
                    LogData{{QStringLiteral("devicePath"), *wanted},
                            {QStringLiteral("slotIndices"), slotIndices}});
            }
            // Main and slot streams alike, running or stopping: the camera must be free for the preview.
            auto stopAll = use_.orchestrator->stopByDevicePath(*wanted);
            co_await std::move(stopAll);
            if (!*alive) co_return;
            // The result is not examined: an ignored or failed start still goes on to idle, and
            // only an exception leads to the failed phase.
            auto start = use_.preview->start();
            co_await std::move(start);
            if (!*alive) co_return;
        }
        update({.phase = MainPreviewHandoffPhase::idle});
    } catch (...) {
        const QString text = errorText(std::current_exception());
        devLogError(QStringLiteral("Failed to exit simulation with main preview handoff"), kHandoffTag, text);
        if (*alive) update({.phase = MainPreviewHandoffPhase::failed, .errorMessage = text});
    }
    // Reached after success and failure alike, so a restore that failed is not tried again on a
    // later exit. The enter step differs: it keeps its record when it fails.
    if (*alive) setState(state().withoutRestore());
}

std::unique_ptr<MainPreviewTabHandoffNotifier> createMainPreviewTabHandoffNotifier(
    ProviderContainer& container) {
    // yieldToEventLoop stays empty here, so the constructor fills in the zero-length delay.
    MainPreviewTabHandoffNotifier::Dependencies use;
    use.sessions = &container.read(localCameraMainSessionStoreProvider);
    use.orchestrator = &container.read(localCameraStreamOrchestratorProvider);
    use.preview = &container.read(mainPreviewCommandPortProvider);
    use.simulation = &container.read(simulationNotifierProvider);
    use.slotSessions = &container.read(simulationSlotSessionStoreProvider);
    return std::make_unique<MainPreviewTabHandoffNotifier>(std::move(use));
}

}  // namespace zv
