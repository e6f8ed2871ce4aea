/*
 * Starts and stops the preview stream of the main local camera session kept in the store. A start
 * checks the session and its format, then acquires a texture, sets the format, starts the SDK's
 * stream and finally the orchestrator's; if one of these steps fails, what was set up is undone. A
 * stop ends the orchestrator's stream, then the SDK's if the reason asks for it, and releases the
 * texture. Texture and stream key both come from the device path, so a stop must name the path its
 * start used.
 */
#include "features/local_camera/data/services/main_local_preview_stream_service_impl.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"

namespace zv {

namespace {

const QString kPreviewServiceTag = QStringLiteral("MainLocalPreviewStreamService");

}  // namespace

MainLocalPreviewStreamServiceImpl::MainLocalPreviewStreamServiceImpl(
    LocalCameraMainSessionStore& store, QuorbelDeviceDatasource& gateway, VideoTextureRegistry& textures,
    LocalCameraStreamOrchestrator& orchestrator, const LocalCameraStreamPolicy& policy)
    : store_(store), gateway_(gateway), textures_(textures), orchestrator_(orchestrator), policy_(policy) {}

// Whether stop() also ends the SDK's stream on the handle. For sessionReleased it does not: the
// session factory marks the handle's lease as streaming and closes it, which stops the stream
// there.
bool MainLocalPreviewStreamServiceImpl::stopsSdkStreaming(LocalCameraStreamStopReason reason) {
    switch (reason) {
        case LocalCameraStreamStopReason::userRequested:
        case LocalCameraStreamStopReason::targetChanged:
        case LocalCameraStreamStopReason::formatChanged:
        case LocalCameraStreamStopReason::startFailed:
            return true;
        case LocalCameraStreamStopReason::sessionReleased:
        case LocalCameraStreamStopReason::deviceDisconnected:
        case LocalCameraStreamStopReason::workerFatalError:
            return false;
    }
    // Reached only by a value that is none of the cases. The switch has no default, so a compiler
    // can warn when a new reason is not sorted in.
    return false;
}

// The checks throw before anything is set up. From the texture on, a failure is undone, logged and
// thrown again with its own type.
QCoro::Task<StartedMainLocalPreviewStream> MainLocalPreviewStreamServiceImpl::start(
    SinkBuilder sinkBuilder, QString expectedDevicePath) {
    // A copy: the store may be given another session while this start waits.
    const std::optional<MainLocalCameraSession> main = store_.mainLocalSession;
    if (!main) throw StateError(QStringLiteral("No main local camera session is selected."));
    // Stays valid across the waits below, because main lives in the coroutine's frame.
    const PreparedLocalCamera& camera = main->camera();
    // The caller chose a camera by path, and the store may have been given another since. Without
    // this check the preview would start on the wrong camera.
    if (camera.devicePath() != expectedDevicePath) {
        throw StateError(QStringLiteral("Main local camera session changed before preview start. Expected ") +
                         expectedDevicePath + QStringLiteral(" but found ") + camera.devicePath() +
                         QStringLiteral("."));
    }
    const std::optional<LocalCameraFormatEntity> format = camera.selectedFormat();
    if (!format) throw StateError(QStringLiteral("Main local camera is missing a selected stream format."));
    // Before the texture and the SDK's buffers are made for it.
    if (auto refusal =
            LocalCameraFrameBounds::refusal(format->width, format->height, znValue(format->format))) {
        throw ArgumentError(*refusal);
    }

    const QString devicePath = camera.devicePath();
    const ZnCameraHandle handle = main->session().handle;
    const int pixelFormat = static_cast<int>(format->format);
    const LocalCameraStreamKey key = LocalCameraStreamKey::main(devicePath);
    // Built before the streaming check, so a fresh start and a repeated one answer with the same
    // fields.
    const StartedMainLocalPreviewStream started{devicePath,    devicePath,     camera.name(), key,
                                                format->width, format->height, pixelFormat};

    // A repeated start changes nothing: no second texture is acquired, the format is not set
    // again, and sinkBuilder is not called, so the running stream keeps its sinks.
    if (orchestrator_.isStreaming(key)) co_return started;

    // These two flags record how far the start came. Each is set only after its step went through,
    // so a failed startStreaming, for example, releases the texture but sends the SDK no stop.
    bool textureAcquired = false;
    bool sdkStreaming = false;
    std::exception_ptr failure;
    try {
        auto acquiring = textures_.acquire(devicePath, format->width, format->height);
        const std::optional<VideoTextureReservation> reservation = co_await std::move(acquiring);
        if (!reservation) throw StateError(QStringLiteral("Failed to create main preview texture."));
        textureAcquired = true;

        devLogInfo(QStringLiteral("Applying main local preview stream format before streaming"),
                   kPreviewServiceTag,
                   LogData{{QStringLiteral("devicePath"), devicePath},
                           {QStringLiteral("formatIndex"), format->formatIndex},
                           {QStringLiteral("width"), format->width},
                           {QStringLiteral("height"), format->height},
                           {QStringLiteral("format"), pixelFormat}});
        // Must come before startStreaming: the request below tells the orchestrator this format's
        // size and pixel format, and the SDK has to be delivering just that.
        auto setting = gateway_.setFormat(handle, format->formatIndex);
        co_await std::move(setting);
        auto starting = gateway_.startStreaming(handle);
        co_await std::move(starting);
        sdkStreaming = true;

        const LocalCameraStreamExecutionPlan plan = policy_.resolve(camera);
        // Called with the SDK already streaming but still inside the try, so an exception from the
        // builder also stops the stream and releases the texture.
        LocalCameraFrameSinkList sinks =
            sinkBuilder(MainLocalPreviewStreamSinkContext{devicePath, plan.enableSoftwareRendering});
        // Ties the parts together: the texture's cameraId, the SDK handle's id, and the plan's
        // rendering choice, which the sinks were built with too.
        LocalCameraStreamRequest request{key,
                                         -1,
                                         devicePath,
                                         reservation->cameraId,
                                         handle.id(),
                                         format->width,
                                         format->height,
                                         pixelFormat,
                                         plan.enableSoftwareRendering,
                                         plan.preferDmaBuffer};
        auto orchestratorStart = orchestrator_.start(std::move(request), std::move(sinks));
        co_await std::move(orchestratorStart);
        devLogInfo(
            QStringLiteral("Main local preview stream started"), kPreviewServiceTag,
            LogData{{QStringLiteral("devicePath"), devicePath}, {QStringLiteral("handleId"), handle.id()}});
        co_return started;
    } catch (...) {
        failure = std::current_exception();
    }

    // Undo in reverse order of what this call set up; a failing step must not hide the first failure.
    try {
        // Tried even when the orchestrator's start was never reached; an error from it is dropped
        // in favour of the first failure.
        auto undoStop = orchestrator_.stop(key);
        co_await std::move(undoStop);
    } catch (...) {
    }
    if (sdkStreaming) {
        try {
            auto undoSdkStop = gateway_.stopStreaming(handle);
            co_await std::move(undoSdkStop);
        } catch (...) {
        }
    }
    if (textureAcquired) {
        try {
            textures_.release(devicePath);
        } catch (...) {
        }
    }
    devLogError(QStringLiteral("Failed to start main local preview stream"), kPreviewServiceTag,
                errorText(failure), std::nullopt, LogData{{QStringLiteral("devicePath"), devicePath}});
    std::rethrow_exception(failure);
}

// Runs each step even when the one before failed, and throws the first error at the end. The
// texture is released also when nothing was streaming.
QCoro::Task<> MainLocalPreviewStreamServiceImpl::stop(QString devicePath,
                                                      LocalCameraStreamStopReason reason) {
    const std::optional<MainLocalCameraSession> main = store_.mainLocalSession;
    const LocalCameraStreamKey key = LocalCameraStreamKey::main(devicePath);
    // Read before the orchestrator is stopped: afterwards the key would no longer count as
    // streaming, and the SDK's stop below would be skipped.
    const bool wasStreaming = orchestrator_.isStreaming(key);
    devLogInfo(QStringLiteral("Stopping main local preview stream"), kPreviewServiceTag,
               LogData{{QStringLiteral("devicePath"), devicePath},
                       {QStringLiteral("reason"), memberName(reason)},
                       {QStringLiteral("wasStreaming"), wasStreaming}});

    std::exception_ptr firstError;
    if (wasStreaming) {
        try {
            auto stopping = orchestrator_.stop(key);
            co_await std::move(stopping);
        } catch (...) {
            firstError = std::current_exception();
        }
    }

    // The handle comes from the store's session, so the path must match. If the store has moved on
    // to camera B while A is being stopped, B's handle is left alone.
    if (wasStreaming && stopsSdkStreaming(reason) && main && main->camera().devicePath() == devicePath) {
        try {
            auto sdkStopping = gateway_.stopStreaming(main->session().handle);
            co_await std::move(sdkStopping);
        } catch (const PlatformException& e) {
            // The handle is gone, and its stream with it, so this is a warning and not a failed
            // stop.
            if (e.code() == QLatin1String("INVALID_HANDLE")) {
                devLogWarning(QStringLiteral("Main local preview SDK stream was already released"),
                              kPreviewServiceTag, LogData{{QStringLiteral("devicePath"), devicePath}});
            } else if (!firstError) {
                // An error from the orchestrator's stop came earlier and is kept.
                firstError = std::current_exception();
            }
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }

    // The registry keeps the texture for this device's next start.
    textures_.release(devicePath);

    // Thrown only now, so that a failed stop does not keep the texture from being released.
    if (firstError) {
        devLogError(QStringLiteral("Failed while stopping main local preview stream"), kPreviewServiceTag,
                    errorText(firstError), std::nullopt, LogData{{QStringLiteral("devicePath"), devicePath}});
        std::rethrow_exception(firstError);
    }
}

}  // namespace zv
