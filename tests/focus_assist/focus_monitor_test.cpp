/*
 * Feeds raw scores straight into the focus monitor and checks the state it publishes: the score as
 * a percentage of the best one so far, that peak, and the trend against the score before. Scores
 * form a series, and a settings change, an error or switching off ends it, so that the next
 * accepted score starts with a fresh peak and no trend. Results must match the algorithm and
 * region in force and arrive while the monitor is on, which is why the tests enable it first.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace zv::test {
namespace {

using std::chrono::microseconds;

TEST(FocusMonitor, PercentPeakAndTrendOfASeries) {
    ManualClock clock;
    FocusMonitorNotifier monitor(&clock);
    monitor.setEnabled(true);
    struct Row {
        double score, percent, peak;
        FocusMetricTrend trend;
    };
    // The rows share one monitor and depend on their order. After the peak of 150, a score of 120
    // gives 120 / 150 = 80 % and leaves the peak alone; the first row has no predecessor, hence no
    // trend.
    const std::vector<Row> rows{
        {100, 100, 100, FocusMetricTrend::unknown},
        {150, 100, 150, FocusMetricTrend::rising},
        {120, 80, 150, FocusMetricTrend::falling},
        {150, 100, 150, FocusMetricTrend::rising},
        // Threshold 1 % of the peak: 0.5 is below 1.5.
        {150.5, 100, 150.5, FocusMetricTrend::stable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.score);
        // Moving the clock gives each row its own time, so a measuredAt left over from the row
        // before would be noticed.
        clock.advance(200);
        monitor.recordRawEvaluation(FocusAlgorithm::tenengrad, FocusRoiMode::center, row.score,
                                    microseconds(900));
        ASSERT_TRUE(monitor.state().latestResult);
        const FocusMetricResult& r = *monitor.state().latestResult;
        EXPECT_DOUBLE_EQ(r.percent, row.percent);
        EXPECT_DOUBLE_EQ(r.peak, row.peak);
        EXPECT_EQ(r.trend, row.trend);
        EXPECT_EQ(r.measuredAt, clock.now());
        EXPECT_EQ(r.computeTime, microseconds(900));
    }
}

TEST(FocusMonitor, AResultOfChangedSettingsIsIgnored) {
    FocusMonitorNotifier monitor;
    monitor.setEnabled(true);
    monitor.setAlgorithm(FocusAlgorithm::laplacian);
    // Attached after the setup, so that the changes made by setEnabled and setAlgorithm are not
    // counted.
    QSignalSpy changes(&monitor, &NotifierBase::changed);
    // The first result has the wrong algorithm, the second the right algorithm but not the centre
    // region in force.
    monitor.recordRawEvaluation(FocusAlgorithm::brenner, FocusRoiMode::center, 80, microseconds(1));
    monitor.recordRawEvaluation(FocusAlgorithm::laplacian, FocusRoiMode::fullFrame, 80, microseconds(1));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(monitor.state().latestResult);

    monitor.setEnabled(false);
    // The settings match this time, so being switched off is the sole reason to drop the result.
    monitor.recordRawEvaluation(FocusAlgorithm::laplacian, FocusRoiMode::center, 80, microseconds(1));
    monitor.recordError(QStringLiteral("late"));
    EXPECT_EQ(monitor.state(),
              (FocusMonitorState{false, FocusAlgorithm::laplacian, FocusRoiMode::center, {}, {}}));
}

TEST(FocusMonitor, APeakOfZeroGivesZeroPercent) {
    FocusMonitorNotifier monitor;
    monitor.setEnabled(true);
    // Score and peak are both 0 here, and 0 / 0 would give NaN instead of a percentage.
    monitor.recordRawEvaluation(FocusAlgorithm::tenengrad, FocusRoiMode::center, 0, microseconds(1));
    ASSERT_TRUE(monitor.state().latestResult);
    EXPECT_DOUBLE_EQ(monitor.state().latestResult->percent, 0);
}

TEST(FocusMonitor, NewSettingsAndErrorsStartANewSeries) {
    FocusMonitorNotifier monitor;
    monitor.setEnabled(true);
    monitor.recordRawEvaluation(FocusAlgorithm::tenengrad, FocusRoiMode::center, 200, microseconds(1));
    monitor.setRoiMode(FocusRoiMode::fullFrame);
    EXPECT_FALSE(monitor.state().latestResult);
    monitor.recordRawEvaluation(FocusAlgorithm::tenengrad, FocusRoiMode::fullFrame, 50, microseconds(1));
    // Had the peak of 200 survived the new region, it would still stand here.
    EXPECT_DOUBLE_EQ(monitor.state().latestResult->peak, 50);

    monitor.recordError(QStringLiteral("broken"));
    EXPECT_EQ(monitor.state().errorMessage, QStringLiteral("broken"));
    EXPECT_FALSE(monitor.state().latestResult);
    // Lower than the 50 before the error: a series that went on would keep peak 50 and report a
    // falling trend.
    monitor.recordRawEvaluation(FocusAlgorithm::tenengrad, FocusRoiMode::fullFrame, 20, microseconds(1));
    EXPECT_FALSE(monitor.state().errorMessage);
    EXPECT_DOUBLE_EQ(monitor.state().latestResult->peak, 20);
    EXPECT_EQ(monitor.state().latestResult->trend, FocusMetricTrend::unknown);

    // Switching on again keeps the result; switching off drops it and the error.
    monitor.setEnabled(true);
    EXPECT_TRUE(monitor.state().latestResult);
    monitor.setEnabled(false);
    EXPECT_FALSE(monitor.state().latestResult);
}

}  // namespace
}  // namespace zv::test
