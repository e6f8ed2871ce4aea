/*
 * Applies a new format to the main camera and decides what becomes of the preview when a step
 * fails. call() runs stop, setFormat, health check, store update, event and restart in that order,
 * and keeps a failure until its handler is left. checkHealth() sorts failures: one that looks like
 * a time-out becomes a CameraHealthCheckException after the unhealthy event, and others pass
 * through as they are. That type then tells call() to leave the preview stopped, while earlier
 * failures of other kinds bring it back.
 */
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"

#include <exception>
#include <utility>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"

namespace zv {

namespace {

// The match is case-sensitive. A healthCheckReason() text contains two of these phrases, so a
// time-out reworded by checkHealth() is still recognised by its text.
bool hasTimeoutSignal(const QString& text) {
    return text.contains(QLatin1String("NATIVE_TIMEOUT")) ||
           text.contains(QLatin1String("timed out after")) ||
           text.contains(QLatin1String("did not complete within"));
}

bool platformMessageOrDetailsSignal(const PlatformException& e) {
    return hasTimeoutSignal(e.rawMessage().value_or(QString())) ||
           hasTimeoutSignal(e.details().value_or(QString()));
}

// "3 seconds" for the default limit; shorter limits read in milliseconds.
QString limitText(int ms) {
    // 3000 gives "3 seconds"; 1500 stays "1500 milliseconds" because whole-number division would
    // cut it to 1.
    if (ms % 1000 == 0) return QString::number(ms / 1000) + QStringLiteral(" seconds");
    return QString::number(ms) + QStringLiteral(" milliseconds");
}

// An exception_ptr shows its type only when rethrown, hence the throw and catch inside one
// function.
bool isHealthCheckFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CameraHealthCheckException&) {
        return true;
    } catch (...) {
        return false;
    }
}

LogData formatLogData(const QString& devicePath, int formatIndex) {
    return LogData{{QStringLiteral("devicePath"), devicePath}, {QStringLiteral("formatIndex"), formatIndex}};
}

}  // namespace

// The typed handlers come first: a TimeoutException counts whatever its text says, and a
// PlatformException is judged by its code, message and details. Anything else is judged by its
// error text alone.
bool looksLikeLocalCameraTimeout(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException&) {
        return true;
    } catch (const PlatformException& e) {
        return e.code() == QLatin1String("NATIVE_TIMEOUT") || platformMessageOrDetailsSignal(e);
    } catch (...) {
        return hasTimeoutSignal(errorText(std::current_exception()));
    }
}

// Mirrors the handlers of looksLikeLocalCameraTimeout() but names the evidence found. A
// PlatformException with code NATIVE_TIMEOUT is reported as native even if its message holds a
// signal phrase too, because the code is tested first.
QString localCameraTimeoutReasonType(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException&) {
        return QStringLiteral("format_health_check_timeout");
    } catch (const PlatformException& e) {
        if (e.code() == QLatin1String("NATIVE_TIMEOUT"))
            return QStringLiteral("format_health_check_native_timeout");
        if (platformMessageOrDetailsSignal(e) || hasTimeoutSignal(e.toText())) {
            return QStringLiteral("format_health_check_timeout_signal");
        }
    } catch (...) {
        if (hasTimeoutSignal(errorText(std::current_exception()))) {
            return QStringLiteral("format_health_check_timeout_signal");
        }
    }
    // Reached when no handler found a signal, also for a PlatformException: the catch-all beside
    // it does not get a second look at it.
    return QStringLiteral("format_health_check_unknown_timeout");
}

ApplyMainLocalCameraStreamFormatUseCase::ApplyMainLocalCameraStreamFormatUseCase(
    EventBus& eventBus, LocalCameraMainSessionStore& store, QuorbelDeviceDatasource& gateway,
    LocalCameraStreamOrchestrator& orchestrator, StopStep stopMainPreviewStream,
    StartStep startMainPreviewStream, int healthCheckLimitMs)
    : eventBus_(eventBus),
      store_(store),
      gateway_(gateway),
      orchestrator_(orchestrator),
      stopMainPreviewStream_(std::move(stopMainPreviewStream)),
      startMainPreviewStream_(std::move(startMainPreviewStream)),
      healthCheckLimitMs_(healthCheckLimitMs) {}

QCoro::Task<bool> ApplyMainLocalCameraStreamFormatUseCase::call(
    int formatIndex, std::optional<StartStep> startMainPreviewStream,
    std::optional<StopStep> stopMainPreviewStream) {
    // Both early answers come before any step runs, so the preview, the SDK and the store stay
    // untouched.
    if (!store_.mainLocalSession) co_return false;
    // A copy, because the store may change during the waits below and recordFormatIndex() itself
    // updates it.
    const MainLocalCameraSession session = *store_.mainLocalSession;
    if (session.camera().selectedFormatIndex() == formatIndex) co_return false;

    // The steps are kept in locals for the whole call: a lambda coroutine reads its captures from
    // the function object, which must outlive the task it returned.
    const StartStep start =
        startMainPreviewStream ? std::move(*startMainPreviewStream) : startMainPreviewStream_;
    const StopStep stop = stopMainPreviewStream ? std::move(*stopMainPreviewStream) : stopMainPreviewStream_;
    const QString devicePath = session.camera().devicePath();
    // Read before the stop step, since it decides later whether to restart and is also the answer
    // on success.
    const bool wasStreaming = orchestrator_.isStreaming(LocalCameraStreamKey::main(devicePath));

    bool stoppedPreview = false;
    // Once the restart itself has been tried, a failure must not lead to a second attempt.
    bool restartAttempted = false;
    // A handler cannot contain co_await, so the exception is stored here and the restoring start
    // runs after the try block.
    std::exception_ptr failure;
    try {
        if (wasStreaming) {
            devLogInfo(QStringLiteral("Stopping main preview before applying local camera format"), kLogTag,
                       formatLogData(devicePath, formatIndex));
            auto stopping = stop(devicePath);
            co_await std::move(stopping);
            // Set only once the stop has completed; if the stop step throws, no restore is
            // attempted.
            stoppedPreview = true;
        }
        auto setting = gateway_.setFormat(session.session().handle, formatIndex);
        co_await std::move(setting);
        auto checking = checkHealth(session, formatIndex);
        co_await std::move(checking);
        // The store is updated before the event goes out, so a subscriber that looks up the
        // session finds the new index.
        recordFormatIndex(session, formatIndex);
        eventBus_.publish(std::make_shared<const MainLocalCameraFormatChangedEvent>(devicePath, formatIndex));
        if (wasStreaming) {
            devLogInfo(QStringLiteral("Restarting main preview after applying local camera format"), kLogTag,
                       formatLogData(devicePath, formatIndex));
            // Set before the start is called, so that a start which throws at once counts as tried
            // too.
            restartAttempted = true;
            auto starting = start();
            co_await std::move(starting);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return wasStreaming;

    devLogError(QStringLiteral("Failed to apply main local camera stream format"), kLogTag,
                errorText(failure));
    // The preview is restored when this call stopped it, has not tried a restart and the camera
    // still seems to answer. If setFormat throws while streaming, all three hold and the preview
    // returns; after a CameraHealthCheckException it stays stopped.
    if (stoppedPreview && !restartAttempted && !isHealthCheckFailure(failure)) {
        auto restoring = restorePreview(start);
        co_await std::move(restoring);
    }
    // The caller gets the first failure, whether or not the restore worked.
    std::rethrow_exception(failure);
}

// Takes the session by value, so the coroutine's frame owns the handle and camera data it uses
// after the wait.
QCoro::Task<> ApplyMainLocalCameraStreamFormatUseCase::checkHealth(MainLocalCameraSession session,
                                                                   int formatIndex) {
    const QString reason = healthCheckReason(formatIndex);
    std::exception_ptr failure;
    try {
        auto answer = withTimeout(gateway_.getHeaderVersion(session.session().handle), healthCheckLimitMs_);
        co_await std::move(answer);
    } catch (const TimeoutException&) {
        // The plain time-out is replaced by one that carries the reason, so later texts name the
        // operation, limit and format index.
        failure = std::make_exception_ptr(TimeoutException(reason.toStdString()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // An ordinary error answer shows that the camera still responds; it goes on unchanged, and
    // call() may then restore the preview.
    if (!looksLikeLocalCameraTimeout(failure)) std::rethrow_exception(failure);

    const PreparedLocalCamera& camera = session.camera();
    const LocalCameraHealthDetails details{
        camera.devicePath(),   camera.name(), camera.devicePath(), camera.name(), session.session().id,
        kHealthCheckOperation, reason};
    devLogInfo(QStringLiteral("Local camera unhealthy detected"), kLogTag,
               LogData{{QStringLiteral("reasonType"), localCameraTimeoutReasonType(failure)},
                       {QStringLiteral("cameraId"), details.cameraId},
                       {QStringLiteral("displayName"), details.displayName},
                       {QStringLiteral("devicePath"), details.devicePath},
                       {QStringLiteral("deviceName"), details.deviceName},
                       {QStringLiteral("sessionId"), details.sessionId},
                       {QStringLiteral("operation"), details.operation},
                       {QStringLiteral("reason"), details.reason}});
    // setFormat went through, so the camera runs the new index; the session must say so until the
    // camera selection releases it.
    recordFormatIndex(session, formatIndex);
    // Published before the throw, which ends the coroutine; call() does not announce the unhealthy
    // camera itself.
    eventBus_.publish(std::make_shared<const LocalCameraUnhealthyDetectedEvent>(details));
    throw CameraHealthCheckException(reason);
}

// Builds on the camera of the given session copy, replacing just its selected index, and hands the
// result to the store.
void ApplyMainLocalCameraStreamFormatUseCase::recordFormatIndex(const MainLocalCameraSession& session,
                                                                int formatIndex) {
    store_.updateMainLocalCamera(session.camera().withSelectedFormatIndex(formatIndex));
}

// Swallows and logs its own failure so that it cannot replace the one call() is about to rethrow.
QCoro::Task<> ApplyMainLocalCameraStreamFormatUseCase::restorePreview(StartStep start) {
    try {
        auto starting = start();
        co_await std::move(starting);
    } catch (...) {
        devLogError(QStringLiteral("Failed to restore main preview after format apply failure"), kLogTag,
                    errorText(std::current_exception()));
    }
}

// With a limit of 3000 and index 4 this reads "NATIVE_TIMEOUT: getHeaderVersion did not complete
// within 3 seconds after applying format index 4."
QString ApplyMainLocalCameraStreamFormatUseCase::healthCheckReason(int formatIndex) const {
    return QStringLiteral("NATIVE_TIMEOUT: getHeaderVersion did not complete within ") +
           limitText(healthCheckLimitMs_) + QStringLiteral(" after applying format index ") +
           QString::number(formatIndex) + QStringLiteral(".");
}

}  // namespace zv
