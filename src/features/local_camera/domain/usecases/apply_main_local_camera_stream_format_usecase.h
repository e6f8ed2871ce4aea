#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

// Changes the stream format of the main local camera: stops the running preview, sets the format
// in the SDK, checks that the camera still answers, records the new index in the main session,
// announces it and restarts the preview. Calls are not serialised here; callers run them inside
// the main camera lifecycle guard. The caller keeps the use case alive until call() completes.
class ApplyMainLocalCameraStreamFormatUseCase {
public:
    // Stops the main preview; given the camera's device path.
    using StopStep = std::function<QCoro::Task<>(QString)>;
    // Starts the main preview.
    using StartStep = std::function<QCoro::Task<>()>;

    static constexpr int kDefaultHealthCheckLimitMs = 3000;
    static inline const QString kLogTag = QStringLiteral("ApplyMainLocalCameraStreamFormatUseCase");
    static inline const QString kHealthCheckOperation =
        QStringLiteral("format health check getHeaderVersion");

    ApplyMainLocalCameraStreamFormatUseCase(EventBus& eventBus, LocalCameraMainSessionStore& store,
                                            QuorbelDeviceDatasource& gateway,
                                            LocalCameraStreamOrchestrator& orchestrator,
                                            StopStep stopMainPreviewStream, StartStep startMainPreviewStream,
                                            int healthCheckLimitMs = kDefaultHealthCheckLimitMs);

    // False when there is no main session or formatIndex is already selected (nothing done);
    // after a successful change true when the preview was streaming and has been restarted, false
    // when it was not streaming. Given steps replace the defaults for this call only.
    QCoro::Task<bool> call(int formatIndex, std::optional<StartStep> startMainPreviewStream = std::nullopt,
                           std::optional<StopStep> stopMainPreviewStream = std::nullopt);

private:
    QCoro::Task<> checkHealth(MainLocalCameraSession session, int formatIndex);
    void recordFormatIndex(const MainLocalCameraSession& session, int formatIndex);
    QCoro::Task<> restorePreview(StartStep start);
    QString healthCheckReason(int formatIndex) const;

    EventBus& eventBus_;
    LocalCameraMainSessionStore& store_;
    QuorbelDeviceDatasource& gateway_;
    LocalCameraStreamOrchestrator& orchestrator_;
    StopStep stopMainPreviewStream_;
    StartStep startMainPreviewStream_;
    int healthCheckLimitMs_;
};

// Whether a failure of the health check means the camera went silent.
bool looksLikeLocalCameraTimeout(const std::exception_ptr& failure);
// The log's reasonType of a failure that looks like a time-out: "format_health_check_timeout",
// "format_health_check_native_timeout", "format_health_check_timeout_signal" or
// "format_health_check_unknown_timeout".
QString localCameraTimeoutReasonType(const std::exception_ptr& failure);

}  // namespace zv
