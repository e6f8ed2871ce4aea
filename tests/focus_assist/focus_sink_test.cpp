/*
 * Sends frames through the focus sink with a fake plugin function, a manual clock and a real
 * monitor. The checks cover when the sink measures, what it passes to the plugin, and how answers
 * and errors reach the monitor and the log. The sink measures at most once per 200 ms, so a test
 * that wants another measurement has to advance the clock first or announce a new stream.
 */
#include <cmath>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "focus_test_support.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

LocalCameraStreamSession anySession() {
    const auto key = LocalCameraStreamKey::main(QStringLiteral("/dev/video0"));
    return LocalCameraStreamSession{key, LocalCameraStreamRequest{key, -1, {}}, QDateTime::currentDateTime()};
}

TEST(FocusSink, A60FpsStreamIsMeasuredAboutEvery200Ms) {
    FocusSinkFixture f;
    auto packet = regularFrame(f.pixels);
    std::vector<qint64> measuredAt;
    // The interval counts from the last measured frame: 11 * 17 = 187 ms is too early, 12 * 17 =
    // 204 ms is enough. The loop ends at frame 59 (1003 ms), just before the next one would be due
    // at 1020 ms.
    for (int i = 0; i < 60; ++i) {
        const int before = FakeSharpgauge::calls;
        f.frame(*packet);
        if (FakeSharpgauge::calls > before) measuredAt.push_back(f.clock.elapsedMs());
        f.clock.advance(17);
    }
    // 17 ms apart: frames 0, 12, 24, 36 and 48 (at 0, 204, 408, 612 and 816 ms).
    EXPECT_EQ(measuredAt, (std::vector<qint64>{0, 204, 408, 612, 816}));
    ASSERT_TRUE(f.monitor.state().latestResult);
    EXPECT_DOUBLE_EQ(f.monitor.state().latestResult->rawScore, 10);
}

TEST(FocusSink, MeasuresNothingWhileOffOrForFrameRateReports) {
    FocusSinkFixture f;
    f.monitor.setEnabled(false);
    auto packet = regularFrame(f.pixels);
    // With 300 ms between the frames the interval has passed each time, so it cannot be what holds
    // the measurement back.
    for (int i = 0; i < 3; ++i, f.clock.advance(300)) f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::calls, 0);
    EXPECT_EQ(f.monitor.state(), FocusMonitorState{});

    f.monitor.setEnabled(true);
    f.frame(LocalCameraFrameStatsPacket(LocalCameraStreamKey::main(QStringLiteral("/dev/video0")), 0.0));
    EXPECT_EQ(FakeSharpgauge::calls, 0);
    f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::calls, 1) << "a report without pixels does not use up the interval";
}

TEST(FocusSink, DmaFramesReportTheirErrorOnce) {
    FocusSinkFixture f;
    // The fixture has already enabled the monitor, so that change is not in the count.
    QSignalSpy changes(&f.monitor, &NotifierBase::changed);
    auto packet = dmaFrame();
    // At 250 ms apart each of the five frames is due, yet the monitor changes once: a repeated
    // error is not reported again.
    for (int i = 0; i < 5; ++i, f.clock.advance(250)) f.frame(*packet);
    EXPECT_EQ(f.monitor.state().errorMessage,
              QStringLiteral("Focus assist requires CPU-accessible frames for this stream."));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(FakeSharpgauge::calls, 0);
}

TEST(FocusSink, AFailureThenASuccessStartsANewSeries) {
    FocusSinkFixture f;
    LogCapture log;
    auto packet = regularFrame(f.pixels);
    FakeSharpgauge::answer = 100;
    f.frame(*packet);
    f.clock.advance(200);
    // A negative answer is an error code, not a score. The monitor gets the plain message, while
    // the log entry also carries the code.
    FakeSharpgauge::answer = -3;
    f.frame(*packet);
    EXPECT_EQ(f.monitor.state().errorMessage, QStringLiteral("Focus assist could not resolve a valid ROI."));
    EXPECT_FALSE(f.monitor.state().latestResult);
    const auto warnings = log.withMessage(QStringLiteral("Focus frame evaluation failed"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].tag, QStringLiteral("MainPreviewFocusFrameSink"));
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    EXPECT_EQ(warnings[0].value(QStringLiteral("error")),
              QVariant(QStringLiteral("Focus assist could not resolve a valid ROI. (code: -3)")));

    f.clock.advance(200);
    // If the peak of 100 had survived the error, this score would read 40 % instead of 100 %.
    FakeSharpgauge::answer = 40;
    f.frame(*packet);
    ASSERT_TRUE(f.monitor.state().latestResult);
    EXPECT_FALSE(f.monitor.state().errorMessage);
    EXPECT_DOUBLE_EQ(f.monitor.state().latestResult->peak, 40) << "the peak before the error is gone";
    EXPECT_DOUBLE_EQ(f.monitor.state().latestResult->percent, 100);
    EXPECT_EQ(f.monitor.state().latestResult->trend, FocusMetricTrend::unknown);

    // The same failure again after a success reaches the monitor again.
    f.clock.advance(200);
    // The sink holds back a repeat of the same error, so the success in between has to clear what
    // it remembers.
    FakeSharpgauge::answer = -3;
    f.frame(*packet);
    EXPECT_TRUE(f.monitor.state().errorMessage);
}

TEST(FocusSink, AnAnswerThatIsNotAScoreGivesTheGeneralMessage) {
    FocusSinkFixture f;
    // NaN compares false with everything, so a test for negative codes alone would let it pass as
    // a score.
    FakeSharpgauge::answer = std::nan("");
    auto packet = regularFrame(f.pixels);
    f.frame(*packet);
    EXPECT_EQ(f.monitor.state().errorMessage, QStringLiteral("Focus assist failed to evaluate this frame."));
}

TEST(FocusSink, AStreamStartMeasuresItsFirstFrameAtOnce) {
    FocusSinkFixture f;
    auto packet = regularFrame(f.pixels);
    f.frame(*packet);
    f.clock.advance(50);
    f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::calls, 1);
    const LocalCameraStreamSession session = anySession();
    // The clock still stands at 50 ms, where the frame before was skipped; the new stream start is
    // what makes the next one due.
    await(f.sink.onStart(session));
    f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::calls, 2);
}

TEST(FocusSink, MeasuresWithTheMonitorsAlgorithmAndRegion) {
    FocusSinkFixture f;
    auto packet = regularFrame(f.pixels);
    f.monitor.setAlgorithm(FocusAlgorithm::laplacian);
    f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::lastAlgorithm, 2);
    // The region is passed as x, y, width and height in fractions of the frame: the centre leaves
    // 0.3 free on each side, since 0.3 + 0.4 + 0.3 = 1.
    EXPECT_EQ(std::vector<double>(FakeSharpgauge::lastRoi, FakeSharpgauge::lastRoi + 4),
              (std::vector<double>{0.3, 0.3, 0.4, 0.4}));
    f.monitor.setRoiMode(FocusRoiMode::fullFrame);
    f.monitor.setAlgorithm(FocusAlgorithm::brenner);
    // Without this step the second frame would fall within the interval, and the values of the
    // first call would be read again.
    f.clock.advance(200);
    f.frame(*packet);
    EXPECT_EQ(FakeSharpgauge::lastAlgorithm, 1);
    EXPECT_EQ(std::vector<double>(FakeSharpgauge::lastRoi, FakeSharpgauge::lastRoi + 4),
              (std::vector<double>{0.0, 0.0, 1.0, 1.0}));
    ASSERT_TRUE(f.monitor.state().latestResult);
    EXPECT_EQ(f.monitor.state().latestResult->algorithm, FocusAlgorithm::brenner);
    EXPECT_EQ(f.monitor.state().latestResult->roiMode, FocusRoiMode::fullFrame);
    EXPECT_FALSE(packet->bufferLease().consumed()) << "the sink only borrows";
}

}  // namespace
}  // namespace zv::test
