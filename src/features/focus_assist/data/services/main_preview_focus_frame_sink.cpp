/*
 * Turns stream callbacks into sharpness measurements and passes each outcome to the focus monitor.
 * A frame passes three gates in handleFrame (monitor on, not a statistics packet, interval over)
 * before evaluate borrows its buffer and calls the plug-in service. Scores go to
 * recordRawEvaluation; failures go through reportError, which remembers the last message. onStart
 * clears the timing and error memory, so the first suitable frame of a stream is measured without
 * waiting.
 */
#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"

#include <exception>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace zv {

MainPreviewFocusFrameSink::MainPreviewFocusFrameSink(SharpgaugePluginService& service,
                                                     FocusMonitorNotifier& monitor, const Clock* clock,
                                                     qint64 minimumIntervalMs)
    : service_(service),
      monitor_(monitor),
      clock_(clock ? clock : &SystemClock::instance()),
      minimumIntervalMs_(minimumIntervalMs) {}

QCoro::Task<> MainPreviewFocusFrameSink::onStart(const LocalCameraStreamSession&) {
    lastMeasurementMs_.reset();
    busy_ = false;
    lastReportedError_.reset();
    co_return;
}

QCoro::Task<> MainPreviewFocusFrameSink::onStop(const LocalCameraStreamSession&) { co_return; }

QCoro::Task<> MainPreviewFocusFrameSink::onError(const LocalCameraStreamErrorEvent&) { co_return; }

QCoro::Task<> MainPreviewFocusFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    handleFrame(packet);
    co_return;
}

// With an interval of 200 and a last measurement at 1000 ms, a frame at 1199 is skipped and one at
// 1200 is measured. Skipped frames are dropped, not queued.
bool MainPreviewFocusFrameSink::isTimeToMeasure() const {
    if (busy_) return false;
    if (!lastMeasurementMs_) return true;
    return clock_->elapsedMs() - *lastMeasurementMs_ >= minimumIntervalMs_;
}

void MainPreviewFocusFrameSink::handleFrame(const LocalCameraFramePacket& packet) {
    if (!monitor_.state().enabled) return;
    // Leaves before the time check, because a packet that got further would restart the interval
    // without giving a score.
    if (dynamic_cast<const LocalCameraFrameStatsPacket*>(&packet) != nullptr) return;
    if (!isTimeToMeasure()) return;
    busy_ = true;
    try {
        if (const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet)) {
            evaluate(*regular);
        } else if (dynamic_cast<const LocalCameraDmaFramePacket*>(&packet) != nullptr) {
            reportError(kDmaFrameError);
        }
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        devLog(QStringLiteral("Focus frame evaluation failed"), QStringLiteral("MainPreviewFocusFrameSink"),
               LogLevel::warning, std::nullopt, std::nullopt,
               LogData{{QStringLiteral("error"), text}, {QStringLiteral("stackTrace"), QString()}});
        // A plug-in failure keeps its own message; for other exceptions the user gets the general
        // text and the detail goes only to the log.
        const auto* plugin = dynamic_cast<const SharpgaugePluginException*>(&e);
        reportError(plugin ? plugin->message() : kEvaluationFailed);
    } catch (...) {
        devLog(QStringLiteral("Focus frame evaluation failed"), QStringLiteral("MainPreviewFocusFrameSink"),
               LogLevel::warning);
        reportError(kEvaluationFailed);
    }
    // Taken after the work and also after a failure, so the interval is a pause between
    // measurements: one that runs from 1000 to 1050 ms allows the next at 1250, and a failing
    // stream is not retried on every frame.
    lastMeasurementMs_ = clock_->elapsedMs();
    busy_ = false;
}

void MainPreviewFocusFrameSink::evaluate(const LocalCameraRegularFramePacket& packet) {
    // The settings the frame is measured with travel with its result: the monitor drops a result of
    // settings the user has changed since.
    const FocusAlgorithm algorithm = monitor_.state().algorithm;
    const FocusRoiMode roiMode = monitor_.state().roiMode;
    // The plug-in call stays inside the callback because the address is only borrowed for its
    // duration; only the score and the time leave it.
    const SharpgaugeRawEvaluation result =
        packet.bufferLease().borrowAddress([&](std::int64_t address, std::int64_t size) {
            return service_.evaluatePointer(algorithm, reinterpret_cast<const std::uint8_t*>(address),
                                            static_cast<int>(size), static_cast<int>(packet.width()),
                                            static_cast<int>(packet.height()),
                                            static_cast<int>(packet.format()), roiMode);
        });
    lastReportedError_.reset();
    monitor_.recordRawEvaluation(algorithm, roiMode, result.score, result.computeTime);
}

void MainPreviewFocusFrameSink::reportError(const QString& message) {
    if (lastReportedError_ == message) return;
    lastReportedError_ = message;
    monitor_.recordError(message);
}

}  // namespace zv
