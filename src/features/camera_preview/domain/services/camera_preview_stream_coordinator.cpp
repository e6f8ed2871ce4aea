/*
 * Routes start and stop by the kind of target held in the variant. The local route leaves the work
 * to the two local use cases. The Bralix route looks the camera's record up by address, runs the
 * session use case and writes the record back with the new status. That written record links the
 * calls: a later start or stop takes the streaming flag from it, so both depend on bralixDevice
 * returning what syncBralixDevice stored.
 */
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/camera_preview/domain/usecases/start_main_local_preview_stream_usecase.h"
#include "features/camera_preview/domain/usecases/stop_main_local_preview_stream_usecase.h"

namespace zv {

CameraPreviewStreamCoordinator::CameraPreviewStreamCoordinator(Collaborators collaborators)
    : use_(std::move(collaborators)) {}

CameraPreviewStreamCoordinator::~CameraPreviewStreamCoordinator() = default;

QCoro::Task<StartedCameraPreviewStream> CameraPreviewStreamCoordinator::start(CameraPreviewTarget target) {
    if (const auto* local = std::get_if<LocalCameraPreviewTarget>(&target)) {
        QCoro::Task<StartedCameraPreviewStream> starting = startLocal(use_.startLocal.get(), *local);
        StartedCameraPreviewStream started = co_await std::move(starting);
        co_return started;
    }
    // Whatever is not local is taken as Bralix; std::get throws std::bad_variant_access for a
    // further kind of target, so a new one needs its own branch here and in stop.
    QCoro::Task<StartedCameraPreviewStream> starting =
        startBralix(&use_, std::get<BralixPreviewTarget>(target));
    StartedCameraPreviewStream started = co_await std::move(starting);
    co_return started;
}

// The target comes by value, so the coroutine frame holds its own copy and does not depend on the
// caller's variant.
QCoro::Task<StartedCameraPreviewStream> CameraPreviewStreamCoordinator::startLocal(
    const StartMainLocalPreviewStreamUseCase* use, LocalCameraPreviewTarget target) {
    QCoro::Task<LocalCameraPreviewTarget> starting = use->call(target.devicePath);
    const LocalCameraPreviewTarget running = co_await std::move(starting);
    // The target handed back is the one the use case reports as running, not the one asked for. A
    // local stream has no RTSP address, hence the empty last value.
    co_return StartedCameraPreviewStream{running, running.devicePath, std::nullopt};
}

QCoro::Task<StartedCameraPreviewStream> CameraPreviewStreamCoordinator::startBralix(
    const Collaborators* use, BralixPreviewTarget target) {
    // bralixDevice and syncBralixDevice are called unchecked and must be set, as an empty
    // std::function throws std::bad_function_call. The two AI model functions may be left out: the
    // start then runs without a model load and without a model id.
    const std::optional<BralixEntity> record = use->bralixDevice(target.ip);
    if (!record) throw StateError(QStringLiteral("Selected Bralix is not available."));
    const bool loadAiModel = use->loadAiModelOnStreaming ? use->loadAiModelOnStreaming() : false;
    const std::optional<QString> aiModelId =
        use->bralixAiModelId ? use->bralixAiModelId(target.ip) : std::nullopt;
    const std::optional<BralixCodec> codec = record->selectedCodec();
    const std::optional<BralixStreamFormat> format = record->selectedStreamFormat();
    // A stream the record says runs is taken over, not restarted.
    QCoro::Task<BralixStreamStatus> starting = (*use->startBralix)(
        codec, record->isStreaming(), target.ip, target.port, format, loadAiModel, aiModelId);
    const BralixStreamStatus status = co_await std::move(starting);

    // Runs only after a successful start: a throw from the await leaves the stored record as it
    // was. The flag set here is what a later stop hands to its use case.
    const BralixEntity streaming =
        record->copyWith(BralixEntityChanges{.isStreaming = true, .streamStatus = status});
    use->syncBralixDevice(streaming);
    // Built from the updated record and the returned status, so the preview gets the address of
    // the session now running rather than the one the request carried. cameraType is not assigned
    // and keeps the type's default.
    BralixPreviewTarget running;
    running.id = streaming.ip();
    running.ip = streaming.ip();
    running.displayName = streaming.displayName();
    running.port = streaming.port();
    running.rtspUrl = status.rtspUrl;
    co_return StartedCameraPreviewStream{running, std::nullopt, status.rtspUrl};
}

QCoro::Task<> CameraPreviewStreamCoordinator::stop(CameraPreviewTarget target,
                                                   LocalCameraStreamStopReason reason) {
    // The reason matters to a local stream only; the Bralix branch does not pass it on.
    if (const auto* local = std::get_if<LocalCameraPreviewTarget>(&target)) {
        QCoro::Task<> stopping = use_.stopLocal->call(local->devicePath, reason);
        co_await std::move(stopping);
        co_return;
    }
    QCoro::Task<> stopping = stopBralix(&use_, std::get<BralixPreviewTarget>(target));
    co_await std::move(stopping);
}

QCoro::Task<> CameraPreviewStreamCoordinator::stopBralix(const Collaborators* use,
                                                         BralixPreviewTarget target) {
    const std::optional<BralixEntity> record = use->bralixDevice(target.ip);
    // The camera's state is gone: nothing is left to stop.
    if (!record) co_return;
    // Called even when the record says that nothing streams; the use case gets the flag and
    // decides what to do with it.
    QCoro::Task<BralixStreamStatus> stopping =
        (*use->stopBralix)(record->isStreaming(), target.ip, target.port);
    const BralixStreamStatus status = co_await std::move(stopping);
    use->syncBralixDevice(
        record->copyWith(BralixEntityChanges{.isStreaming = false, .streamStatus = status}));
}

}  // namespace zv
