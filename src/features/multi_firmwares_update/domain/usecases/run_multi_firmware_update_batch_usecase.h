#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QList>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_update_plan.h"
#include "features/multi_firmwares_update/domain/events/multi_firmware_batch_events.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"

namespace zv {

class FirmwareWritesInProgress;
class MultiFirmwareLocalCameraPreparer;
class MultiFirmwareSessionStore;
struct MultiFwRun;
class UpdateSensorFirmwareUseCase;
class UpdateUvcFirmwareUseCase;

// Runs a batch: every camera at once as its own sequence on the event loop, one camera's tasks one
// after another, at most `permits` flashes over the whole batch, handed out first come first
// served. The first failure keeps every camera from starting a further task; what is already
// flashing or waiting for its turn still runs. Outside test mode a camera is opened again after
// each flash (after a UVC flash only once its bridge had time to restart), unless a sensor flash
// already reset its bridge, which leaves the camera closed; a bridge reset that failed leaves the
// camera open, and the batch then closes and releases it itself.
class RunMultiFirmwareUpdateBatchUseCase {
public:
    static constexpr int kDefaultPermits = 4;
    static constexpr int kDefaultReprepareWaitMs = 3000;
    static inline const QString kSessionMissingMessage = QStringLiteral("Camera session is not available.");
    static inline const QString kRepreparingMessage = QStringLiteral("Re-preparing camera");
    static inline const QString kInterruptedMessage =
        QStringLiteral("The update was stopped because the application is closing.");

    // Waits the given milliseconds, or until `until` is destroyed (the run's interruption for the exit),
    // whichever comes first; tests put their own time in.
    using Wait = std::function<QCoro::Task<void>(int ms, QObject* until)>;

    // Borrows the store and the preparer (they live for the run) and owns its updates.
    RunMultiFirmwareUpdateBatchUseCase(MultiFirmwareSessionStore& store,
                                       MultiFirmwareLocalCameraPreparer& preparer,
                                       std::unique_ptr<const UpdateUvcFirmwareUseCase> updateUvc,
                                       std::unique_ptr<const UpdateSensorFirmwareUseCase> updateSensor,
                                       MultiFirmwareUpdateSchedulerPolicy scheduler = {},
                                       int permits = kDefaultPermits,
                                       int reprepareWaitMs = kDefaultReprepareWaitMs, Wait wait = {});

    // Starts the run at once. The stream holds events until it is read, never ends with an error
    // and closes after its one MultiFirmwareBatchCompletedEvent.
    EventStream<MultiFirmwareBatchEvent> operator()(const QList<MultiFirmwareUpdateTask>& tasks,
                                                    bool isTestMode) const;

    // For the program's exit: every run under way starts no further task, its downloads end, its
    // updates are left at once (each task fails with kInterruptedMessage) and the cameras they ran
    // on are closed and released, also one the SDK is still flashing (its flash is not waited for).
    // whenLeft runs as soon as the updates are left, before any camera is let go (a camera that does
    // not answer may hold the rest up until the exit's limit). Completes once those cameras are let go.
    QCoro::Task<> interruptForExit(std::function<void()> whenLeft = {}) const;
    // Runs that have not ended yet.
    int activeRuns() const;
    // Every run started afterwards lists each camera in writes while its image is being written (never
    // in test mode), so that the window's close can ask first. Borrowed: it outlives the use case.
    void reportWritesTo(FirmwareWritesInProgress* writes) { writes_ = writes; }

private:
    MultiFirmwareSessionStore& store_;
    MultiFirmwareLocalCameraPreparer& preparer_;
    std::unique_ptr<const UpdateUvcFirmwareUseCase> updateUvc_;
    std::unique_ptr<const UpdateSensorFirmwareUseCase> updateSensor_;
    MultiFirmwareUpdateSchedulerPolicy scheduler_;
    int permits_;
    int reprepareWaitMs_;
    Wait wait_;
    FirmwareWritesInProgress* writes_ = nullptr;
    // The runs started, each until it ends; the exit reaches them here.
    mutable std::vector<std::weak_ptr<MultiFwRun>> runs_;
};

}  // namespace zv
