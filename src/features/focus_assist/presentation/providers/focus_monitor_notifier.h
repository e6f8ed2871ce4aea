#pragma once

#include <chrono>

#include "core/state/state_notifier.h"
#include "features/focus_assist/domain/entities/focus_assist_entities.h"

namespace zv {

class Clock;

// Whether focus assist is on, what it measures, and the latest result as a share of the best score
// of the current series with its trend. Not kept across runs.
class FocusMonitorNotifier : public StateNotifier<FocusMonitorState> {
public:
    // clock: stamps the results; null means the system clock.
    explicit FocusMonitorNotifier(const Clock* clock = nullptr);

    // Clears the error; switching off also drops the latest result.
    void setEnabled(bool enabled);
    // A different algorithm or region starts a new series.
    void setAlgorithm(FocusAlgorithm algorithm);
    void setRoiMode(FocusRoiMode mode);

    // A result measured with other settings than the current ones is dropped.
    void recordRawEvaluation(FocusAlgorithm algorithm, FocusRoiMode roiMode, double rawScore,
                             std::chrono::microseconds computeTime);
    // Ends the series: the next result starts a new peak.
    void recordError(const QString& message);

private:
    const Clock* clock_;
};

}  // namespace zv
