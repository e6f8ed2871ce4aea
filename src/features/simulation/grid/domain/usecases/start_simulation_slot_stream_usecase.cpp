/*
 * Starts the stream of one ready slot and reports the outcome on the event bus. The slot's
 * prepared session comes from the session store, and its format must already be applied. A local
 * start takes a texture, the SDK stream and a worker in that order, then activates the profile; a
 * Bralix start opens a remote session, activates the profile and writes the new camera record back
 * to the store. A failed start gives back what it took and publishes a failure event in place of
 * throwing. A local stream that breaks later comes back through the error sink to
 * handleRuntimeError, which does a similar teardown.
 */
#include "features/simulation/grid/domain/usecases/start_simulation_slot_stream_usecase.h"

#include <optional>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_stream_policy.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/simulation/grid/data/services/simulation_local_stream_sink_factory.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_texture_holds.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/domain/utils/simulation_error_text.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv {

namespace {

const QString kStartSlotTag = QString::fromLatin1(StartSimulationSlotStreamUseCase::kLogTag);

// Lets the sink lambdas return a finished task without being coroutines themselves. Their captures
// are then read before the lambda returns, and no suspended frame depends on the closure.
QCoro::Task<> startSlotNothingToWait() { co_return; }

// The other configuration types start a stream without touching a profile.
bool activatesProfile(const SimulationSlotConfig& config) {
    return config.configType == SimulationConfigType::profile ||
           config.configType == SimulationConfigType::ospProfile;
}

// The exception is raised inside the callers' try blocks, so missing profile data ends like any
// other failed start, with the running stream undone. The reference points into the config;
// callers copy it before they await.
const CompleteProfile& requiredProfile(const SimulationSlotConfig& config) {
    if (!config.profile)
        throw StateError(QStringLiteral("Simulation slot profile config is missing profile data."));
    return *config.profile;
}

}  // namespace

StartSimulationSlotStreamUseCase::StartSimulationSlotStreamUseCase(Collaborators collaborators,
                                                                   SimulationSlotStreamCallbacks callbacks)
    : c_(collaborators), callbacks_(std::move(callbacks)) {}

StartSimulationSlotStreamUseCase::~StartSimulationSlotStreamUseCase() = default;

// A slot without a camera takes the local route, where the session, not the slot, supplies the
// camera.
QCoro::Task<> StartSimulationSlotStreamUseCase::operator()(ReadySimulationSlot slot) {
    const bool bralix = slot.camera() && slot.camera()->cameraType() == CameraType::bralix;
    auto task = bralix ? startBralix(std::move(slot)) : startLocal(std::move(slot));
    co_await std::move(task);
}

// Each resource is flagged or recorded only once it is really held, so the undo part below knows
// how far the start came.
QCoro::Task<> StartSimulationSlotStreamUseCase::startLocal(ReadySimulationSlot slot) {
    const int slotIndex = slot.slotIndex();
    // The cast gives null both for an empty slot and for a session of the other camera kind; both
    // end in the same failure event.
    const auto session =
        std::dynamic_pointer_cast<const LocalSimulationSlotSession>(c_.sessionStore.get(slotIndex));
    if (!session) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot is missing a prepared local camera."));
        co_return;
    }
    // Two empty indexes would compare equal, so the desired one is tested first. Desired 2 with
    // applied empty or 1 is refused; only 2 and 2 goes on.
    if (!session->desiredFormatIndex() || session->desiredFormatIndex() != session->appliedFormatIndex()) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot format must be applied before streaming starts."));
        co_return;
    }
    const std::shared_ptr<const PreparedLocalCamera> camera = session->camera();
    const std::optional<LocalCameraFormatEntity> format = camera->selectedFormat();
    if (!format) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot is missing a valid stream format."));
        co_return;
    }
    // Built on the session's camera rather than the slot's, so the events and the error handler
    // carry the camera that was actually prepared.
    const ReadySimulationSlot working(slotIndex, camera, *slot.config(), slot.isInfoHidden());
    const QString devicePath = camera->devicePath();
    const ZnCameraHandle handle = session->cameraSession().handle;
    const int pixelFormat = static_cast<int>(format->format);
    // handleRuntimeError builds its key from the same slot index and device path; if the two
    // differed, it could not address this worker.
    const LocalCameraStreamKey key = LocalCameraStreamKey::simulationSlot(slotIndex, devicePath);

    // These live outside the try because the undo part after it reads them.
    bool textureReserved = false;
    bool sdkStreaming = false;
    UntakenProfileProperties untaken;
    std::exception_ptr failure;
    try {
        devLogInfo(QStringLiteral("Preparing simulation stream resources"), kStartSlotTag,
                   LogData{{QStringLiteral("slotIndex"), slotIndex},
                           {QStringLiteral("devicePath"), devicePath},
                           {QStringLiteral("width"), format->width},
                           {QStringLiteral("height"), format->height},
                           {QStringLiteral("formatIndex"), format->formatIndex},
                           {QStringLiteral("pixelFormat"), pixelFormat}});
        auto acquiring = c_.textures.acquire(devicePath, format->width, format->height);
        const std::optional<VideoTextureReservation> reservation = co_await std::move(acquiring);
        // Thrown before the hold is marked, so the undo does not release a texture that was never
        // reserved.
        if (!reservation) throw StateError(QStringLiteral("Failed to create simulation texture."));
        // The hold notes which device path this slot took a texture for. Whoever takes it out does
        // the release, so the undo, a stop and the error handler do not release the same reference
        // twice.
        c_.textureHolds.mark(slotIndex, devicePath);
        textureReserved = true;

        devLogInfo(
            QStringLiteral("Starting SDK streaming"), kStartSlotTag,
            LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("handleId"), handle.id()}});
        auto sdkStart = c_.gateway.startStreaming(handle);
        co_await std::move(sdkStart);
        // Set only after the await: if the SDK refuses to start, the undo sends it no stop.
        sdkStreaming = true;

        const LocalCameraStreamExecutionPlan plan = c_.policy.resolve(*camera);
        devLogInfo(QStringLiteral("Starting local stream worker"), kStartSlotTag,
                   LogData{{QStringLiteral("slotIndex"), slotIndex},
                           {QStringLiteral("cameraId"), reservation->cameraId},
                           {QStringLiteral("enableSoftwareRendering"), plan.enableSoftwareRendering},
                           {QStringLiteral("preferDmaBuffer"), plan.preferDmaBuffer}});
        // The sinks can be called after this object is gone. They hold a weak pointer to lifetime_
        // and test it before they use `this` or the callbacks.
        const std::weak_ptr<int> alive = lifetime_;
        LocalCameraFrameSinkList sinks = c_.sinkFactory.build(
            plan.enableSoftwareRendering,
            [this, alive, session, working](int, int errorCode) -> QCoro::Task<> {
                if (alive.expired()) return startSlotNothingToWait();
                // The session captured at the start goes along, so the handler can tell whether
                // the slot still belongs to this stream.
                return handleRuntimeError(session, working, errorCode);
            },
            [this, alive](int slotKey, double fps) {
                if (!alive.expired() && callbacks_.setFps) callbacks_.setFps(slotKey, fps);
            },
            [this, alive](int slotKey, QByteArray bytes, int width, int height, int code,
                          double fps) -> QCoro::Task<> {
                // Without a receiver the frame is dropped, and the finished task returned below
                // lets the worker continue.
                if (!alive.expired() && callbacks_.onSoftwareFrame) {
                    callbacks_.onSoftwareFrame(slotKey, std::move(bytes), width, height, code, fps);
                }
                return startSlotNothingToWait();
            });
        LocalCameraStreamRequest request{
            key,           slotIndex,      devicePath,  reservation->cameraId,        handle.id(),
            format->width, format->height, pixelFormat, plan.enableSoftwareRendering, plan.preferDmaBuffer};
        // Comes after the SDK start, and the undo goes the other way round: worker first, then
        // SDK.
        auto workerStart = c_.orchestrator.start(std::move(request), std::move(sinks));
        co_await std::move(workerStart);

        // Activation runs on the live stream and inside the same try, so a profile that cannot be
        // activated also takes the stream down again.
        if (activatesProfile(*working.config())) {
            const CompleteProfile profile = requiredProfile(*working.config());
            devLogInfo(QStringLiteral("Activating profile after local stream start"), kStartSlotTag,
                       LogData{{QStringLiteral("slotIndex"), slotIndex},
                               {QStringLiteral("profileName"), profile.profileName},
                               {QStringLiteral("devicePath"), devicePath}});
            const std::optional<ProfileLocalSessionContext> context = session->toProfileLocalSessionContext();
            auto activating = c_.profileActivation.activateProfile(camera, profile, context);
            // Whatever the activation hands back travels with the started event; it stays
            // default-constructed when no profile is activated.
            untaken = co_await std::move(activating);
        }
        // Published last, so listeners hear of a streaming slot only after worker and profile are
        // in place.
        c_.eventBus.publish(std::make_shared<const SimulationSlotStreamingStartedEvent>(working.toStreaming(),
                                                                                        std::move(untaken)));
        co_return;
    } catch (...) {
        // Only stored here, since the undo steps must be awaited and a handler cannot do that.
        failure = std::current_exception();
    }

    // Undo in reverse order of what this start took; a failing step must not hide the first failure.
    try {
        // Called without a flag, even if the start failed before the worker, for instance at the
        // texture. An error from it is dropped.
        auto undoWorker = c_.orchestrator.stop(key);
        co_await std::move(undoWorker);
    } catch (...) {
    }
    if (sdkStreaming) {
        try {
            auto undoSdk = c_.gateway.stopStreaming(handle);
            co_await std::move(undoSdk);
        } catch (...) {
        }
    }
    // Only a reference this slot still holds: a stop that ran meanwhile has given it back already.
    if (textureReserved) {
        if (const std::optional<QString> held = c_.textureHolds.take(slotIndex)) c_.textures.release(*held);
    }
    if (callbacks_.clearSoftwareFrame) callbacks_.clearSoftwareFrame(slotIndex);
    // A stopped slot must not go on showing its last rate.
    if (callbacks_.clearFps) callbacks_.clearFps(slotIndex);
    // The text comes from the stored first failure, not from an undo step, and serves both the log
    // and the event.
    const QString message = simulationErrorText(failure);
    devLogError(
        QStringLiteral("Failed to start simulation stream"), kStartSlotTag, message, std::nullopt,
        LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("devicePath"), devicePath}});
    publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream, message);
}

// The prepared session supplies the camera record and must have its format applied, as on the
// local route. There is no texture, worker or SDK handle here, so the remote stream is the one
// thing to undo.
QCoro::Task<> StartSimulationSlotStreamUseCase::startBralix(ReadySimulationSlot slot) {
    const int slotIndex = slot.slotIndex();
    const auto session =
        std::dynamic_pointer_cast<const BralixSimulationSlotSession>(c_.sessionStore.get(slotIndex));
    if (!session) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot is missing a prepared Bralix session."));
        co_return;
    }
    // Tested apart from the mismatch below, so an unresolved format gets a message of its own and
    // two empty indexes cannot pass as equal.
    if (!session->desiredFormatIndex()) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot is missing a resolved Bralix stream format."));
        co_return;
    }
    if (session->appliedFormatIndex() != session->desiredFormatIndex()) {
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream,
                       QStringLiteral("Simulation slot format must be applied before streaming starts."));
        co_return;
    }
    const std::shared_ptr<const BralixEntity> record = session->streamingCamera();
    const QString ip = record->ip();
    const int port = record->port();
    // Read before the start, because a stream that was already running is not this call's to stop
    // after a failure.
    const bool streamedBefore = record->isStreaming();
    bool streamStarted = false;
    try {
        auto starting = c_.startBralixSession(record->selectedCodec(), record->isStreaming(), ip, port,
                                              record->selectedStreamFormat());
        const BralixStreamStatus status = co_await std::move(starting);
        // Set once the remote side has answered. An error in the start call itself leaves it
        // false, and no stop is sent.
        streamStarted = true;

        BralixEntityChanges changes;
        changes.isConnected = true;
        changes.isStreaming = true;
        changes.streamStatus = status;
        // The shared record is const, so the new state goes onto a copy. Activation, session store
        // and event all get this same copy.
        const std::shared_ptr<const BralixEntity> started = copyBralixRecord(*record, changes);
        UntakenProfileProperties untaken;
        if (activatesProfile(*slot.config())) {
            const CompleteProfile profile = requiredProfile(*slot.config());
            // Empty, because a remote camera has no local SDK session to pass to the activation.
            const std::optional<ProfileLocalSessionContext> noLocalSession;
            auto activating = c_.profileActivation.activateProfile(started, profile, noLocalSession);
            untaken = co_await std::move(activating);
        }
        // Onto the session present now, unless the slot was given another camera meanwhile.
        SimulationSlotSessionChanges stored;
        stored.camera = started;
        stored.appliedFormatIndex = session->desiredFormatIndex();
        // The condition looks at the session found at the time of the update: one of another kind,
        // or with another address, is left as it is. The address is captured by value.
        c_.sessionStore.update(slotIndex, stored, [ip](const SimulationSlotSession& present) {
            const auto* bralix = dynamic_cast<const BralixSimulationSlotSession*>(&present);
            return bralix != nullptr && bralix->camera()->ip() == ip;
        });
        c_.eventBus.publish(std::make_shared<const SimulationSlotStreamingStartedEvent>(
            StreamingSimulationSlot(slotIndex, started, *slot.config(), slot.isInfoHidden()),
            std::move(untaken)));
        // Success leaves here, so the undo at the end is reached only through the catch.
        co_return;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const QString message = simulationErrorText(failure);
        devLogError(QStringLiteral("Failed to start Bralix simulation stream"), kStartSlotTag, message,
                    std::nullopt,
                    LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("ipAddress"), ip}});
        // Published before the undo, unlike on the local route, so the failure event does not wait
        // for the remote stop.
        publishFailure(slotIndex, simulation_operation::kStartSimulationSlotStream, message);
    }
    // A stream this start began would run on under a ready slot that no stop reaches.
    if (streamStarted && !streamedBefore) {
        try {
            auto undo = c_.stopBralixSession(true, ip, port);
            co_await std::move(undo);
        } catch (...) {
        }
    }
}

// Tears down a local stream that failed while running, then publishes the stop and the reason. The
// parameters are taken by value so that they outlast the awaits.
QCoro::Task<> StartSimulationSlotStreamUseCase::handleRuntimeError(
    std::shared_ptr<const LocalSimulationSlotSession> session, ReadySimulationSlot working, int errorCode) {
    const int slotIndex = session->slotIndex();
    // A slot that holds no handle any more compares unequal too and ends here, so a late error
    // does not tear down a newer stream.
    const ZnCameraHandle handle = session->cameraSession().handle;
    // The slot was cleared or given another camera since this stream started.
    if (c_.sessionStore.getHandle(slotIndex) != std::optional<ZnCameraHandle>(handle)) co_return;
    const QString devicePath = session->camera()->devicePath();
    // Taken before the first await. Each wait may outlast this object, so after it only locals are
    // used until the pointer has been tested.
    const std::weak_ptr<int> alive = lifetime_;
    try {
        const LocalCameraStreamKey key = LocalCameraStreamKey::simulationSlot(slotIndex, devicePath);
        auto stopping = c_.orchestrator.stop(key);
        co_await std::move(stopping);
    } catch (...) {
    }
    // Tested outside the try, so it also applies when the worker's stop failed; an error there
    // does not keep the rest from being torn down.
    if (alive.expired()) co_return;
    // -3: the SDK no longer knows the handle's camera, so there is no SDK stream to stop.
    if (errorCode != -3) {
        try {
            auto sdkStop = c_.gateway.stopStreaming(handle);
            co_await std::move(sdkStop);
        } catch (...) {
        }
        if (alive.expired()) co_return;
    }
    // Empty if another stop took the hold during the awaits above; the release is then skipped.
    if (const std::optional<QString> held = c_.textureHolds.take(slotIndex)) c_.textures.release(*held);
    if (callbacks_.clearSoftwareFrame) callbacks_.clearSoftwareFrame(slotIndex);
    if (callbacks_.clearFps) callbacks_.clearFps(slotIndex);
    // The stop comes first, carrying the ready slot, and the failure second, so listeners see the
    // slot leave streaming before they get the reason.
    c_.eventBus.publish(std::make_shared<const SimulationSlotStreamingStoppedEvent>(working));
    publishFailure(slotIndex, simulation_operation::kSimulationSlotStreamRuntime,
                   QStringLiteral("Streaming stopped with camera error code %1.").arg(errorCode));
}

// Shared by the refused, failed and broken streams; `operation` tells listeners whether the start
// or the running stream failed.
void StartSimulationSlotStreamUseCase::publishFailure(int slotIndex, const char* operation,
                                                      const QString& message) {
    c_.eventBus.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(operation), message));
}

}  // namespace zv
