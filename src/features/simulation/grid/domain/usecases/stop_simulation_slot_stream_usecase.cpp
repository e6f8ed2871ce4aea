/*
 * Stops one streaming slot and reports the outcome as either a stopped or a failed event. The
 * camera type picks the path: the local one ends the worker, then SDK streaming, then gives back
 * the texture, while the Bralix one ends the network session and rewrites the stored camera
 * record. Both hold an error back until cleanup and the session store update are done, and only
 * then publish. Because the slot may change during an await, each checks that the store still
 * holds the same camera before writing to it.
 */
#include "features/simulation/grid/domain/usecases/stop_simulation_slot_stream_usecase.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_texture_holds.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/domain/utils/simulation_error_text.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv {

namespace {

const QString kStopSlotTag = QStringLiteral("StopSimulationSlotStreamUseCase");

}  // namespace

QCoro::Task<> StopSimulationSlotStreamUseCase::operator()(StreamingSimulationSlot slot) {
    // A slot without a camera takes the local path, where the session decides whether there is
    // anything to stop.
    const bool bralix = slot.camera() && slot.camera()->cameraType() == CameraType::bralix;
    auto task = bralix ? stopBralix(std::move(slot)) : stopLocal(std::move(slot));
    co_await std::move(task);
}

QCoro::Task<> StopSimulationSlotStreamUseCase::stopLocal(StreamingSimulationSlot slot) {
    const int slotIndex = slot.slotIndex();
    const auto session =
        std::dynamic_pointer_cast<const LocalSimulationSlotSession>(c_.sessionStore.get(slotIndex));
    // Without a local session there is no handle or device path to stop by, so the slot is simply
    // reported as stopped and turns ready.
    if (!session) {
        publishStopped(slot, slot.camera());
        co_return;
    }
    const QString devicePath = session->camera()->devicePath();
    // Taken before the first await. The handle names the camera to stop and later tells whether
    // the slot still holds that same camera.
    const ZnCameraHandle handle = session->cameraSession().handle;
    std::exception_ptr firstError;
    try {
        const LocalCameraStreamKey key = LocalCameraStreamKey::simulationSlot(slotIndex, devicePath);
        auto stopping = c_.orchestrator.stop(key);
        co_await std::move(stopping);
    } catch (...) {
        firstError = std::current_exception();
    }
    // Has its own try block so that SDK streaming is stopped even when stopping the worker threw.
    try {
        auto sdkStop = c_.gateway.stopStreaming(handle);
        co_await std::move(sdkStop);
    } catch (...) {
        // The first error wins: if both stops fail, the worker's error is the one reported.
        if (!firstError) firstError = std::current_exception();
    }
    // Only a reference the slot holds: after a failed stop, a second one has nothing to give back.
    if (const std::optional<QString> held = c_.textureHolds.take(slotIndex)) c_.textures.release(*held);
    // Either callback may be unset. Both run after a failed stop too, so no old frame or rate
    // stays behind.
    if (callbacks_.clearSoftwareFrame) callbacks_.clearSoftwareFrame(slotIndex);
    if (callbacks_.clearFps) callbacks_.clearFps(slotIndex);

    // The next start writes the format to the camera again. Built from the session present now,
    // so that what another operation stored meanwhile stays, unless it is another camera's.
    const auto present =
        std::dynamic_pointer_cast<const LocalSimulationSlotSession>(c_.sessionStore.get(slotIndex));
    // For example, if the desired format went from 2 to 5 during the awaits, the present session
    // supplies the 5 and it is kept. If the slot meanwhile got a camera with another handle,
    // nothing is written.
    if (present && present->cameraSession().handle == handle) {
        c_.sessionStore.set(std::make_shared<const LocalSimulationSlotSession>(
            slotIndex, present->camera(), present->cameraSession(), present->desiredFormatIndex(),
            std::nullopt));
    }

    // Reported only here, after the texture was released and the session reset, so a failed stop
    // leaves no cleanup undone.
    if (firstError) {
        const QString message = simulationErrorText(firstError);
        devLogError(
            QStringLiteral("Failed to stop simulation stream"), kStopSlotTag, message, std::nullopt,
            LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("devicePath"), devicePath}});
        publishFailure(slotIndex, message);
        co_return;
    }
    publishStopped(slot, slot.camera());
}

QCoro::Task<> StopSimulationSlotStreamUseCase::stopBralix(StreamingSimulationSlot slot) {
    const int slotIndex = slot.slotIndex();
    const auto session =
        std::dynamic_pointer_cast<const BralixSimulationSlotSession>(c_.sessionStore.get(slotIndex));
    // The session's record is preferred to the copy in the slot. Without a session the slot's
    // camera is used, and the cast gives null when it is missing or of another kind.
    std::shared_ptr<const BralixEntity> record =
        session ? session->camera() : std::dynamic_pointer_cast<const BralixEntity>(slot.camera());
    if (!record) {
        publishStopped(slot, slot.camera());
        co_return;
    }
    // A record that says the stream no longer runs (a stop that failed before, a camera that
    // vanished) has nothing to stop: asking the camera again would fail again for ever.
    if (!record->isStreaming()) {
        publishStopped(slot, record);
        co_return;
    }
    const QString ip = record->ip();
    // Checked by the store update after the await: a slot that has since received a camera with
    // another address, or a session of another kind, must not get this record.
    const auto sameCamera = [ip](const SimulationSlotSession& present) {
        const auto* bralix = dynamic_cast<const BralixSimulationSlotSession*>(&present);
        return bralix != nullptr && bralix->camera()->ip() == ip;
    };
    BralixEntityChanges changes;
    // Set before the attempt, so a failed stop marks the record as not streaming too. The next
    // stop of this slot then ends at the isStreaming check above.
    changes.isStreaming = false;
    std::exception_ptr failure;
    try {
        auto stopping = c_.stopBralixSession(record->isStreaming(), ip, record->port());
        changes.streamStatus = co_await std::move(stopping);
    } catch (...) {
        failure = std::current_exception();
        // A failed stop returns no status, so one is built from the last known status, or a
        // default one, with running cleared and the RTSP address removed. The other fields keep
        // their values.
        BralixStreamStatus notRunning = record->streamStatus().value_or(BralixStreamStatus{});
        notRunning.running = false;
        notRunning.rtspUrl.reset();
        changes.streamStatus = notRunning;
    }
    // The shared record is const and other holders may still read it, so the changes go into a new
    // copy.
    const std::shared_ptr<const BralixEntity> stopped = copyBralixRecord(*record, changes);
    if (session) {
        SimulationSlotSessionChanges stored;
        stored.camera = stopped;
        c_.sessionStore.update(slotIndex, stored, sameCamera);
    }
    if (failure) {
        const QString message = simulationErrorText(failure);
        devLogError(QStringLiteral("Failed to stop Bralix simulation stream"), kStopSlotTag, message,
                    std::nullopt,
                    LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("ipAddress"), ip}});
        publishFailure(slotIndex, message);
        co_return;
    }
    publishStopped(slot, stopped);
}

void StopSimulationSlotStreamUseCase::publishStopped(const StreamingSimulationSlot& slot,
                                                     SimulationCamera camera) {
    // The event carries a ready slot with the same index, config and info flag, but with the
    // camera passed in, which may be newer than the slot's own. The slot must have a config, since
    // it is dereferenced here.
    c_.eventBus.publish(std::make_shared<const SimulationSlotStreamingStoppedEvent>(
        ReadySimulationSlot(slot.slotIndex(), std::move(camera), *slot.config(), slot.isInfoHidden())));
}

void StopSimulationSlotStreamUseCase::publishFailure(int slotIndex, const QString& message) {
    c_.eventBus.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(simulation_operation::kStopSimulationSlotStream), message));
}

}  // namespace zv
