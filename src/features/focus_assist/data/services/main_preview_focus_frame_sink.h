#pragma once

#include <optional>

#include <QString>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class Clock;
class FocusMonitorNotifier;
class SharpgaugePluginService;

// Measures the sharpness of the main preview's frames while focus assist is on, at most one frame
// per interval, and hands the score or the reason it failed to the focus monitor. It only borrows
// frames, and no failure of its own reaches the stream.
class MainPreviewFocusFrameSink : public LocalCameraFrameSink {
public:
    static constexpr qint64 kMinimumIntervalMs = 200;
    static inline const QString kDmaFrameError =
        QStringLiteral("Focus assist requires CPU-accessible frames for this stream.");
    static inline const QString kEvaluationFailed =
        QStringLiteral("Focus assist failed to evaluate this frame.");

    // clock: measures the interval; null means the system clock.
    MainPreviewFocusFrameSink(SharpgaugePluginService& service, FocusMonitorNotifier& monitor,
                              const Clock* clock = nullptr, qint64 minimumIntervalMs = kMinimumIntervalMs);

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

    // Runs the measurement itself; onFrame only wraps it.
    void handleFrame(const LocalCameraFramePacket& packet);

private:
    bool isTimeToMeasure() const;
    void evaluate(const LocalCameraRegularFramePacket& packet);
    void reportError(const QString& message);

    SharpgaugePluginService& service_;
    FocusMonitorNotifier& monitor_;
    const Clock* clock_;
    qint64 minimumIntervalMs_;
    std::optional<qint64> lastMeasurementMs_;
    bool busy_ = false;
    std::optional<QString> lastReportedError_;
};

}  // namespace zv
