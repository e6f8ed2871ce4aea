/*
 * Keeps focus assist's settings and turns raw scores into a percentage of the best score and a
 * trend. Each change is made on a fresh state and published with one setState call. The stored
 * result also carries the series: its peak and raw score are the base for the next one, so
 * dropping it starts over.
 */
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

#include <algorithm>
#include <cmath>

#include "core/async/clock.h"

namespace zv {

FocusMonitorNotifier::FocusMonitorNotifier(const Clock* clock)
    : StateNotifier(FocusMonitorState{}), clock_(clock ? clock : &SystemClock::instance()) {}

void FocusMonitorNotifier::setEnabled(bool enabled) {
    FocusMonitorState next = state();
    next.enabled = enabled;
    next.errorMessage.reset();
    // Switching on while already on keeps the result and its peak.
    if (!enabled) next.latestResult.reset();
    setState(std::move(next));
}

void FocusMonitorNotifier::setAlgorithm(FocusAlgorithm algorithm) {
    if (state().algorithm == algorithm) return;
    FocusMonitorState next = state();
    next.algorithm = algorithm;
    next.latestResult.reset();
    next.errorMessage.reset();
    setState(std::move(next));
}

void FocusMonitorNotifier::setRoiMode(FocusRoiMode mode) {
    if (state().roiMode == mode) return;
    FocusMonitorState next = state();
    next.roiMode = mode;
    next.latestResult.reset();
    next.errorMessage.reset();
    setState(std::move(next));
}

void FocusMonitorNotifier::recordRawEvaluation(FocusAlgorithm algorithm, FocusRoiMode roiMode,
                                               double rawScore, std::chrono::microseconds computeTime) {
    const FocusMonitorState& current = state();
    // A measurement can finish after the user switched off or chose other settings; its score must
    // not enter the new series.
    if (!current.enabled || algorithm != current.algorithm || roiMode != current.roiMode) return;
    const std::optional<FocusMetricResult>& previous = current.latestResult;
    const bool sameSeries = previous && previous->algorithm == algorithm && previous->roiMode == roiMode;
    const double peak = sameSeries ? std::max(previous->peak, rawScore) : rawScore;
    // A score of 45 against a peak of 50 gives 90. The check on the peak avoids dividing by zero.
    const double percent = peak > 0 ? std::clamp(rawScore / peak * 100, 0.0, 100.0) : 0.0;
    FocusMetricTrend trend = FocusMetricTrend::unknown;
    if (previous) {
        // Changes within 1 % of the peak count as noise: with a peak of 50, going from 48 to 48.4
        // is stable and to 49 is rising. The floor of 0.001 takes over for peaks below 0.1.
        const double threshold = std::max(peak * 0.01, 0.001);
        const double delta = rawScore - previous->rawScore;
        if (std::abs(delta) > threshold) {
            trend = delta > 0 ? FocusMetricTrend::rising : FocusMetricTrend::falling;
        } else {
            trend = FocusMetricTrend::stable;
        }
    }
    FocusMonitorState next = current;
    next.latestResult =
        FocusMetricResult{algorithm, roiMode, rawScore, percent, peak, trend, computeTime, clock_->now()};
    next.errorMessage.reset();
    setState(std::move(next));
}

void FocusMonitorNotifier::recordError(const QString& message) {
    const FocusMonitorState& current = state();
    if (!current.enabled) return;
    // The same error with no result left to drop would change nothing, so listeners are not
    // called.
    if (current.errorMessage == message && !current.latestResult) return;
    // Built without copying the result that is dropped anyway (GCC 12 warns on that copy).
    setState(FocusMonitorState{current.enabled, current.algorithm, current.roiMode, std::nullopt, message});
}

}  // namespace zv
