/*
 * Checks the IMU quaternion and angle arithmetic, the viewer's state changes, the preferences
 * service and the bridge that turns overlay events into user log entries. The viewer tests share
 * one pattern: ImuFixture sets a stream status, toggles the viewer, and then feeds samples through
 * a fake repository and a tick fired by hand. Events reach their listeners on a later turn of the
 * event loop, so a test calls settle() before it looks at them. Event and log captures are created
 * at the point from which a test wants to count, since they gather everything that follows.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/preferences/preference_providers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/preview_overlay/data/services/imu_preferences_service.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_user_event_log_bridge.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "imu_test_support.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Compares component by component, so the sign matters: a quaternion and its negation describe the
// same rotation but would not match here.
void expectQuaternion(const ImuData& d, double x, double y, double z, double w, double tolerance = 1e-3) {
    EXPECT_NEAR(d.x, x, tolerance);
    EXPECT_NEAR(d.y, y, tolerance);
    EXPECT_NEAR(d.z, z, tolerance);
    EXPECT_NEAR(d.w, w, tolerance);
}

TEST(ImuMaths, ApplyOffsetIsTheRotationRelativeToTheOrigin) {
    // The sine and cosine of 45 degrees. A quaternion holds half the angle, so 90 degrees about z
    // is (0, 0, h, h) and 180 degrees is (0, 0, 1, 0).
    const double h = std::sqrt(0.5);
    struct Row {
        const char* name;
        ImuData sample;
        ImuData origin;
        double x, y, z, w;
    };
    // The expected values follow from multiplying the sample by the inverse of the origin. For the
    // half turn, (0, 0, -h, h) times (0, 0, 1, 0) gives z = h and w = h. The 0.1, 0.2, 0.3, 0.927
    // sample has a squared length of 0.999329, so against itself it reaches w = 1 within 1e-9 only
    // because the product is normalised.
    const std::vector<Row> rows{
        {"identity origin keeps the sample", imuSample(0, 0, h, h), imuSample(0, 0, 0, 1), 0, 0, h, h},
        {"sample equal to the origin", imuSample(0.1, 0.2, 0.3, 0.927), imuSample(0.1, 0.2, 0.3, 0.927), 0, 0,
         0, 1},
        // 90 degrees about z twice over, relative to 90 degrees about z: 90 degrees about z.
        {"half of a turn removed", imuSample(0, 0, 1, 0), imuSample(0, 0, h, h), 0, 0, h, h},
        {"unnormalised product is normalised", imuSample(0, 0, 0, 2), imuSample(0, 0, 0, 1), 0, 0, 0, 1},
        {"length at most 1e-6 gives the identity", imuSample(0, 0, 0, 0), imuSample(0, 0, 0, 1), 0, 0, 0, 1},
        {"all-zero origin gives the identity", imuSample(0.1, 0.2, 0.3, 0.927), ImuData::allZero(), 0, 0, 0,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, as the rows are const. The three angles get distinct non-zero values to show
        // that applyOffset passes them through untouched, even in the rows that fall back to the
        // identity.
        ImuData s = row.sample;
        s.yaw = 10;
        s.pitch = 20;
        s.roll = 30;
        const ImuData out = s.applyOffset(row.origin);
        expectQuaternion(out, row.x, row.y, row.z, row.w, 1e-9);
        EXPECT_EQ(out.yaw, 10);
        EXPECT_EQ(out.pitch, 20);
        EXPECT_EQ(out.roll, 30);
    }
}

TEST(ImuMaths, ModelFrameConversions) {
    // Angles: yaw = -roll, pitch = -yaw, roll = pitch; the quaternion is left alone.
    const ImuData euler = imuEulerToModel(imuSample(0.1, 0.2, 0.3, 0.927, 10, 20, 30));
    EXPECT_EQ(euler.yaw, -30);
    EXPECT_EQ(euler.pitch, -10);
    EXPECT_EQ(euler.roll, 20);
    // A tolerance of 0 demands exactly equal components, so no normalising or rounding may creep
    // into the angle conversion.
    expectQuaternion(euler, 0.1, 0.2, 0.3, 0.927, 0);

    struct Row {
        const char* name;
        ImuData in;
        double x, y, z, w;
        bool anglesZeroed;
    };
    const double nan = std::nan("");
    // The angles 1, 2, 3 are markers that show which way a row went: they survive a normal
    // conversion and become 0 when the result is replaced by the identity. In the first row (0.1,
    // 0.2, 0.3) turns into (-0.1, 0.3, 0.2) and w stays.
    const std::vector<Row> rows{
        {"axis becomes (-x, z, y)", imuSample(0.1, 0.2, 0.3, 0.927, 1, 2, 3), -0.1, 0.3, 0.2, 0.927, false},
        {"identity", imuSample(0, 0, 0, 1, 1, 2, 3), 0, 0, 0, 1, true},
        {"w a rounding step above 1", imuSample(0, 0, 0, 1.0000001, 1, 2, 3), 0, 0, 0, 1, true},
        {"w just below 1", imuSample(0, 0, 0.0005, 0.9999999, 1, 2, 3), 0, 0, 0, 1, true},
        {"w below -1", imuSample(0, 0, 0, -1.0000001, 1, 2, 3), 0, 0, 0, 1, true},
        {"not a number", imuSample(nan, 0, 0, 0.5, 1, 2, 3), 0, 0, 0, 1, true},
        {"infinite", imuSample(0, 0, INFINITY, 0.5, 1, 2, 3), 0, 0, 0, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ImuData out = imuQuaternionToModel(row.in);
        // Comes before the comparisons so that a NaN or an infinity that slips through ends the
        // test with a clear cause.
        ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z) &&
                    std::isfinite(out.w));
        // The tolerance of 2e-3 is wider than the 0.0005 in the "w just below 1" row, so for that
        // row it is the zeroed angles below that prove the identity was chosen.
        expectQuaternion(out, row.x, row.y, row.z, row.w, 2e-3);
        EXPECT_EQ(out.yaw, row.anglesZeroed ? 0 : 1);
        EXPECT_EQ(out.roll, row.anglesZeroed ? 0 : 3);
    }
}

TEST(ImuMaths, HistoryKeepsTheNewestTwelveOldestFirstAndTextForm) {
    QList<ImuData> history;
    // The yaw serves as a serial number. Samples 0 to 12 make thirteen, one more than the limit,
    // so number 0 falls out and 1 to 12 remain.
    for (int i = 0; i < 13; ++i) history = appendImuHistory(history, imuSample(0, 0, 0, 1, i));
    ASSERT_EQ(history.size(), 12);
    EXPECT_EQ(history.first().yaw, 1);
    EXPECT_EQ(history.last().yaw, 12);

    // The values exercise rounding to one decimal: 1.24 becomes 1.2, -2 gains its ".0", and 3.05
    // prints as 3.0 because the nearest double lies just under 3.05. The 6 milliseconds are padded
    // to 006.
    ImuData d = imuSample(0, 0, 0, 1, 1.24, -2, 3.05);
    d.timestamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    EXPECT_EQ(d.toString(),
              QString("ImuData(yaw: 1.2°, pitch: -2.0°, roll: 3.0°, timestamp: 2026-01-02 03:04:05.006)"));
    // Samples taken at different moments never compare equal.
    ImuData later = d;
    // Only the timestamp differs here, by one millisecond, which shows that it takes part in the
    // equality.
    later.timestamp = d.timestamp.addMSecs(1);
    EXPECT_NE(d, later);
}

TEST(ImuViewer, ActivationResetsThenActivatesAndTheFirstSampleOfAStillCameraIsTheIdentity) {
    ImuFixture f;
    OverlayEventLog events;
    const ImuData baseline = imuSample(0.1, 0.2, 0.3, 0.927, 40, 5, -7);
    // Two equal samples: the reset takes the first as the origin, and the fetch that starts with
    // polling takes the second. Measured against an equal origin it becomes the identity.
    f.repository->samples = {baseline, baseline};
    f.activate();

    // The order is part of the contract: the origin is reset before the viewer is announced as
    // active.
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<const ImuOriginResetEvent>(events.events[0]), nullptr);
    auto activated = std::dynamic_pointer_cast<const ImuViewerActivatedEvent>(events.events[1]);
    ASSERT_NE(activated, nullptr);
    EXPECT_EQ(activated->cameraModel(), QString("0x4F42"));

    const ImuViewerState& s = f.viewer->state();
    EXPECT_TRUE(s.isActive);
    EXPECT_TRUE(s.isSupported);
    EXPECT_EQ(s.errorMessage, std::nullopt);
    EXPECT_EQ(s.modelScale, 1.0) << "a known camera model takes the default origin's scale";
    EXPECT_TRUE(f.ticker->running());
    // The fetch started with the polling read the unchanged camera: identity, raw angles kept.
    ASSERT_EQ(s.dataHistory.size(), 1);
    expectQuaternion(s.currentData, 0, 0, 0, 1, 1e-12);
    // The identity is shown with its angles zeroed, as in the conversion rows above, while the raw
    // sample keeps its 40 and -7.
    EXPECT_EQ(s.currentData.yaw, 0);
    EXPECT_EQ(s.currentData.roll, 0);
    EXPECT_EQ(s.rawImuData.yaw, 40);
    EXPECT_EQ(s.rawDataHistory.last().roll, -7);
}

TEST(ImuViewer, UnsupportedCameraAndMissingDevicePathFailWithTheirTexts) {
    ImuFixture f;
    OverlayEventLog events;
    f.repository->supported = false;
    f.activate();
    EXPECT_FALSE(f.viewer->state().isActive);
    EXPECT_EQ(f.viewer->state().errorMessage, QString("Current camera does not support IMU"));
    // Support is checked before any sample is read, so a refusal leaves the read counter at 0.
    EXPECT_EQ(f.repository->reads, 0) << "no reset without support";
    ASSERT_EQ(events.of<ImuViewerActivationFailedEvent>().size(), 1u);
    EXPECT_EQ(events.of<ImuViewerActivationFailedEvent>()[0]->reason(),
              "Current camera does not support IMU");

    await(f.viewer->toggleViewer(std::nullopt, std::nullopt));
    settle();
    EXPECT_EQ(f.viewer->state().errorMessage, QString("No camera selected"));
    EXPECT_EQ(events.of<ImuViewerActivationFailedEvent>().back()->reason(), "No camera selected");
    // Still 1, from the first attempt: a missing device path is rejected before the repository is
    // asked.
    EXPECT_EQ(f.repository->supportChecks, 1);
}

TEST(ImuViewer, PollingPublishesEachSampleAndKeepsTwelve) {
    ImuFixture f;
    // With nothing queued the fake answers with the identity, so activation already leaves one
    // sample in the history. The thirteen below bring the total to fourteen, and the first two are
    // pushed out: this one and yaw 0.
    f.activate();
    for (int i = 0; i < 13; ++i) {
        f.repository->samples.push_back(imuSample(0, 0, 0, 1, i, 0, 0));
        f.ticker->fire();
        // Gives the read time to finish before the next tick, because a tick that comes while a
        // read is out is skipped and its sample would stay queued.
        settle(1);
    }
    const ImuViewerState& s = f.viewer->state();
    ASSERT_EQ(s.rawDataHistory.size(), 12);
    ASSERT_EQ(s.dataHistory.size(), 12);
    EXPECT_EQ(s.rawDataHistory.first().yaw, 1);
    EXPECT_EQ(s.rawDataHistory.last().yaw, 12);
    EXPECT_EQ(s.rawImuData.yaw, 12);
}

TEST(ImuViewer, ATickWhileAReadIsOutIsSkippedAndALateSampleAfterDeactivationIsDropped) {
    ImuFixture f;
    f.activate();
    const int readsBefore = f.repository->reads;
    // Set only after activation, whose own reads must run through. From here each read waits until
    // release().
    f.repository->holdReads = true;
    f.ticker->fire();
    f.ticker->fire();
    EXPECT_EQ(f.repository->reads, readsBefore + 1);

    const auto historyBefore = f.viewer->state().rawDataHistory.size();
    OverlayEventLog events;
    f.stream(QStringLiteral("/dev/video8"), false);  // preview stopped
    // Queued before the release, since the fake looks at its queue only when the held read
    // resumes. The waiting read therefore returns yaw 99 to a viewer that is already off.
    f.repository->samples.push_back(imuSample(0, 0, 0, 1, 99));
    f.repository->release();
    settle();
    const ImuViewerState& s = f.viewer->state();
    EXPECT_FALSE(s.isActive);
    EXPECT_TRUE(s.rawDataHistory.isEmpty());
    EXPECT_NE(s.rawImuData.yaw, 99) << "the late sample was dropped";
    EXPECT_LT(historyBefore, 12);
    ASSERT_EQ(events.of<ImuViewerDeactivatedEvent>().size(), 1u);
}

TEST(ImuViewer, LifecycleDeactivationKeepsOnlyTheScale) {
    struct Row {
        const char* name;
        std::function<void(ImuFixture&)> change;
        bool deactivates;
    };
    const std::vector<Row> rows{
        {"preview stopped", [](ImuFixture& f) { f.stream("/dev/video8", false); }, true},
        {"other camera", [](ImuFixture& f) { f.stream("/dev/video0"); }, true},
        {"network camera",
         [](ImuFixture& f) {
             // The second status field is false and no device path is given, so the status no
             // longer matches the camera the viewer was opened for.
             f.status->setStatus({true, false});
         },
         true},
        {"same camera, new name",
         [](ImuFixture& f) {
             f.status->setStatus({true, true, "/dev/video8", "KROB renamed"});
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImuFixture f;
        f.activate();
        // These three calls move scale, data panel and mode away from their starting values;
        // otherwise the checks below could not tell a reset from a value that never changed.
        f.viewer->updateScale(2.5);
        f.viewer->toggleDataPanel();
        f.viewer->setMode(ImuViewerMode::manual);
        OverlayEventLog events;
        LogCapture log;
        row.change(f);
        settle();
        const ImuViewerState& s = f.viewer->state();
        EXPECT_EQ(s.isActive, !row.deactivates);
        EXPECT_EQ(events.of<ImuViewerDeactivatedEvent>().size(), row.deactivates ? 1u : 0u);
        EXPECT_EQ(s.modelScale, 2.5);
        if (row.deactivates) {
            EXPECT_EQ(s.mode, ImuViewerMode::live);
            EXPECT_FALSE(s.isDataPanelVisible);
            EXPECT_TRUE(s.dataHistory.isEmpty());
            EXPECT_EQ(f.viewer->devicePath(), std::nullopt);
            EXPECT_FALSE(f.ticker->running());
            EXPECT_EQ(log.withMessage("Camera lifecycle changed, deactivating IMU viewer").size(), 1u);
        } else {
            // The same path keeps the viewer running, but the new name replaces the "0x4F42" that
            // activation had stored as the camera model.
            EXPECT_EQ(f.viewer->cameraModel(), QString("KROB renamed"));
        }
    }
}

TEST(ImuViewer, PreviewStoppedDuringActivationLeavesTheViewerOff) {
    ImuFixture f;
    // Must be set before the toggle. The activation then stops inside the support check, and
    // control returns here with the task unfinished, so the preview can be stopped in the middle
    // of it.
    f.repository->holdSupport = true;
    f.stream("/dev/video8");
    auto activation = f.viewer->toggleViewer(QStringLiteral("/dev/video8"), QStringLiteral("m"));
    f.stream("/dev/video8", false);
    // The held check now answers that IMU is supported, so only the stopped preview can be the
    // reason why the viewer stays off.
    f.repository->release();
    await(std::move(activation));
    EXPECT_FALSE(f.viewer->state().isActive);
    EXPECT_FALSE(f.ticker->running());
}

TEST(ImuViewer, ManualModeStopsPollingAndResetsToTheManualOrigin) {
    ImuFixture f;
    f.activate();
    f.viewer->setMode(ImuViewerMode::manual);
    EXPECT_FALSE(f.ticker->running());
    const int reads = f.repository->reads;
    // Stopping the ticker cleared its callback, so firing it does nothing and the read counter
    // stands still.
    f.ticker->fire();
    EXPECT_EQ(f.repository->reads, reads);

    LogCapture log;
    // The arguments are pitch, roll and yaw in that order, as the three checks below show.
    f.viewer->setOriginFromManual(10, 20, 30);
    const ImuData& origin = f.viewer->state().origin;
    EXPECT_EQ(origin.pitch, 10);
    EXPECT_EQ(origin.roll, 20);
    EXPECT_EQ(origin.yaw, 30);
    EXPECT_EQ(origin.w, 0);
    // With a camera model the configuration block is written, numbers with one decimal.
    EXPECT_EQ(log.withMessage("Camera Model: 0x4F42").size(), 1u);
    EXPECT_EQ(log.withMessage("      roll: 20.0,").size(), 1u);
    EXPECT_EQ(log.withMessage("      scale: 1.0,").size(), 1u);
    EXPECT_EQ(log.withMessage(QString(59, QChar(0x2550))).size(), 3u);

    OverlayEventLog events;
    // In manual mode the reset publishes its event like a live one but takes the position from the
    // stored origin, so the camera isn't read.
    await(f.viewer->resetToOrigin());
    settle();
    EXPECT_EQ(f.viewer->state().currentData, origin) << "a manual reset shows the origin";
    EXPECT_EQ(events.of<ImuOriginResetEvent>().size(), 1u);
    EXPECT_EQ(f.repository->reads, reads) << "no camera read";

    f.viewer->setMode(ImuViewerMode::live);
    EXPECT_TRUE(f.ticker->running());
}

TEST(ImuViewer, ManualOriginWithoutCameraModelLogsNothing) {
    ImuFixture f;
    LogCapture log;
    // The viewer was never toggled, so there is no camera model to write a configuration block
    // for. The origin is stored all the same.
    f.viewer->setOriginFromManual(1, 2, 3);
    EXPECT_EQ(f.viewer->state().origin.yaw, 3);
    EXPECT_TRUE(log.entries().empty());
}

TEST(ImuPreferences, InitializeLogsAndAFailingStoreDoesNotStopStartUp) {
    {
        LogCapture log;
        InMemoryPreferenceStore store;
        ImuPreferencesService service([&store]() -> PreferenceStore& { return store; });
        await(service.initialize());
        EXPECT_TRUE(service.isInitialized());
        const auto lines = log.withMessage("IMU preferences service initialized");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tag, "ImuPreferencesService");
        EXPECT_EQ(lines[0].level, LogLevel::info);
    }
    LogCapture log;
    // The service gets a function that returns the store, so the error arises when the store is
    // first asked for. initialize() has to catch it, log it and leave the service uninitialised;
    // an escaping exception would fail the test.
    ImuPreferencesService failing([]() -> PreferenceStore& { throw StateError("disk gone"); });
    await(failing.initialize());
    EXPECT_FALSE(failing.isInitialized());
    const auto lines = log.withMessage("Failed to initialize IMU preferences service: Bad state: disk gone");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
}

TEST(PreviewOverlayLogBridge, RecordsEachOverlayEvent) {
    ImuFixture f;
    auto log = std::make_shared<UserEventLogNotifier>();
    f.container.overrideWith(userEventLogProvider, log);
    // Reading the provider creates the bridge that listens to the bus. The log override has to
    // come first, so that the bridge writes to the notifier inspected here.
    f.container.read(previewOverlayUserEventLogBridgeProvider);
    // The newest entry is at the front of the log.
    auto latest = [&] { return log->state().front(); };

    struct Row {
        const char* name;
        std::shared_ptr<const PreviewOverlayEvent> event;
        UserEventLogSeverity severity;
        QString title;
        QString message;
    };
    const auto info = UserEventLogSeverity::info;
    const auto warning = UserEventLogSeverity::warning;
    // Two rows show how failure reasons are treated. For a failed activation the "Exception: "
    // prefix and everything after the first line are cut, which leaves "broken"; for a failed
    // reset the reason is ignored in favour of a fixed text.
    const std::vector<Row> rows{
        {"grid on", std::make_shared<PreviewGridEnabledChangedEvent>(true), info, "Grid overlay enabled",
         "Preview grid overlay is visible."},
        {"grid type", std::make_shared<PreviewGridTypeChangedEvent>(GridType::goldenRatio), info,
         "Grid overlay changed", "Grid overlay set to Golden Ratio."},
        {"zoom on", std::make_shared<PreviewZoomEnabledChangedEvent>(true), info, "Preview zoom enabled",
         "Preview zoom controls are active."},
        {"viewer on without model", std::make_shared<ImuViewerActivatedEvent>(std::nullopt), info,
         "IMU viewer enabled", "IMU viewer is active."},
        {"viewer on", std::make_shared<ImuViewerActivatedEvent>(QStringLiteral("0x4F42")), info,
         "IMU viewer enabled", "IMU viewer is active for 0x4F42."},
        {"viewer off", std::make_shared<ImuViewerDeactivatedEvent>(), info, "IMU viewer disabled",
         "IMU viewer stopped."},
        {"reason compacted",
         std::make_shared<ImuViewerActivationFailedEvent>("Exception: broken\nsecond line"), warning,
         "IMU viewer unavailable", "broken"},
        {"reset failed, fixed text", std::make_shared<ImuOriginResetFailedEvent>("anything"), warning,
         "IMU origin reset failed", "Failed to reset IMU"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = log->state().size();
        EventBus::instance().publish(row.event);
        settle();
        // Exactly one entry per event. Being an assertion, it also keeps latest() from returning
        // the entry of an earlier row.
        ASSERT_EQ(log->state().size(), before + 1);
        const UserEventLogEntry entry = latest();
        EXPECT_EQ(entry.source, "Preview Overlay");
        EXPECT_EQ(entry.severity, row.severity);
        EXPECT_EQ(entry.title, row.title);
        EXPECT_EQ(entry.message, row.message);
        // The entry takes the time of the event, not the later moment at which the bus delivered
        // it.
        EXPECT_EQ(entry.timestamp, row.event->timestamp());
    }

    // The roads that produce them: stopping the preview with grid and zoom on, an unsupported
    // camera, a successful activation.
    f.stream("/dev/video8");
    auto& grid = f.container.read(gridProvider);
    auto& zoom = f.container.read(zoomProvider);
    settle();  // the grid's stored choice is loaded first
    grid.setEnabled(true);
    zoom.setEnabled(true);
    settle();
    const auto before = log->state().size();
    f.stream("/dev/video8", false);
    settle();
    QStringList titles;
    // New entries are put at the front, so the ones added since the count sit at the lowest
    // indices. With 10 before and 13 now, i runs 2, 1, 0, which lists them oldest first. The
    // signed index makes the loop end at once if nothing was added.
    for (qsizetype i = log->state().size() - before - 1; i >= 0; --i) titles << log->state()[i].title;
    EXPECT_TRUE(titles.contains("Grid overlay disabled")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Preview zoom disabled")) << titles.join(", ").toStdString();

    f.repository->supported = false;
    f.activate();
    EXPECT_EQ(latest().title, "IMU viewer unavailable");
    EXPECT_EQ(latest().message, "Current camera does not support IMU");
    EXPECT_EQ(latest().severity, warning);

    f.repository->supported = true;
    f.activate();
    // The reset is published before the activation, so with the newest entry first the activation
    // is at 0 and the reset at 1.
    EXPECT_EQ(log->state()[0].title, "IMU viewer enabled");
    EXPECT_EQ(log->state()[1].title, "IMU origin reset");
}

}  // namespace
}  // namespace zv::test
