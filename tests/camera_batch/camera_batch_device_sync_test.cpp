// The device lists a batch tool is handed, applied one at a time.
#include "features/camera_batch/presentation/providers/camera_batch_device_sync.h"

#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "support/hanging_answer.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Records each list applied as "<paths>[ refresh]"; a list applies until the test lets it end.
// A list holding "/dev/broken" fails.
struct SyncRecorder {
    QStringList applied;
    // Holds each applied list open, so a test decides when it ends and can hand over more lists
    // meanwhile.
    test::HangingAnswer gate;
    bool mayApply = true;
};

QCoro::Task<> applyRecorded(SyncRecorder* recorder, QList<QuorbelDiscoveredDevice> devices, bool refresh) {
    QStringList paths;
    for (const auto& d : devices) paths << d.devicePath;
    // Recorded before the wait, so applied shows which lists have begun, not which have ended.
    recorder->applied << paths.join(QLatin1Char(',')) + (refresh ? QStringLiteral(" refresh") : QString());
    co_await recorder->gate.wait();
    // Thrown only after the gate opens, so a failing list also keeps later ones waiting until
    // then.
    if (paths.contains(QStringLiteral("/dev/broken"))) throw PlainException(QStringLiteral("list refused"));
}

QList<QuorbelDiscoveredDevice> listOf(const QStringList& paths) {
    QList<QuorbelDiscoveredDevice> devices;
    for (int i = 0; i < paths.size(); ++i) {
        // The position becomes the device index, and the path is read from the parentheses: "Cam
        // (/dev/video0)" gives "/dev/video0".
        devices << QuorbelDiscoveredDevice::fromDiscoveryText(
            i, QStringLiteral("Cam (") + paths[i] + QLatin1Char(')'));
    }
    return devices;
}

class CameraBatchDeviceSyncTest : public ::testing::Test {
protected:
    // Declared before sync_, whose callbacks use it, so it is built first and destroyed last.
    SyncRecorder recorder_;
    CameraBatchDeviceSync sync_{QStringLiteral("SyncTest"), QStringLiteral("Test device sync failed"),
                                [this] { return recorder_.mayApply; },
                                [this](QList<QuorbelDiscoveredDevice> devices, bool refresh) {
                                    return applyRecorded(&recorder_, std::move(devices), refresh);
                                }};
    test::LogCapture log_;
};

TEST_F(CameraBatchDeviceSyncTest, OnlyTheNewestWaitingListFollowsTheOneBeingApplied) {
    sync_.take(listOf({"/dev/video0"}), false);
    EXPECT_TRUE(sync_.isRunning());
    // This list is replaced by the next before it can start, but its refresh request stays: the
    // next was handed over with false and is still applied as "/dev/video4 refresh".
    sync_.take(listOf({"/dev/video2"}), true);
    sync_.take(listOf({"/dev/video4"}), false);
    EXPECT_EQ(recorder_.applied, QStringList{"/dev/video0"}) << "one list at a time";

    recorder_.gate.release();
    EXPECT_EQ(recorder_.applied, (QStringList{"/dev/video0", "/dev/video4 refresh"}))
        << "the refresh asked for with a dropped list goes with the next";
    recorder_.gate.release();
    EXPECT_FALSE(sync_.isRunning());
    // Same path again, now without a refresh, to show that the earlier request was used up.
    sync_.take(listOf({"/dev/video4"}), false);
    recorder_.gate.release();
    EXPECT_EQ(recorder_.applied.last(), "/dev/video4") << "a refresh goes with one list only";
}

TEST_F(CameraBatchDeviceSyncTest, AListWaitsWhileTheToolMayNotApplyIt) {
    recorder_.mayApply = false;
    sync_.take(listOf({"/dev/video0"}), false);
    EXPECT_TRUE(recorder_.applied.isEmpty());
    EXPECT_FALSE(sync_.isRunning());
    // Asking again does not override mayApply; the list stays waiting.
    sync_.startIfIdle();
    EXPECT_TRUE(recorder_.applied.isEmpty());

    recorder_.mayApply = true;
    sync_.startIfIdle();
    EXPECT_EQ(recorder_.applied, QStringList{"/dev/video0"});
    // A batch starting meanwhile holds the next list back until the tool asks again.
    sync_.take(listOf({"/dev/video2"}), false);
    // Turned off before the release, because the end of the first list is when the waiting one
    // would start.
    recorder_.mayApply = false;
    recorder_.gate.release();
    EXPECT_EQ(recorder_.applied.size(), 1);
    sync_.dropWaiting();
    recorder_.mayApply = true;
    // Applying is allowed again and nothing is running, so only the drop explains why the count
    // stays at 1.
    sync_.startIfIdle();
    EXPECT_EQ(recorder_.applied.size(), 1) << "a dropped list is never applied";
}

TEST_F(CameraBatchDeviceSyncTest, AFailedListIsLoggedAndTheNextIsStillApplied) {
    sync_.take(listOf({"/dev/broken"}), false);
    sync_.take(listOf({"/dev/video2"}), false);
    recorder_.gate.release();
    // The failed list is in applied as well, so a size of 2 means that the second one has begun.
    ASSERT_TRUE(test::waitUntil([&] { return recorder_.applied.size() == 2; }));
    const auto logged = log_.find(QStringLiteral("Test device sync failed"));
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->tag, "SyncTest");
    EXPECT_EQ(logged->error, "Exception: list refused");
    // The second list is still held at the gate; it has to end before isRunning() can turn false.
    recorder_.gate.release();
    EXPECT_FALSE(sync_.isRunning());
}

}  // namespace
}  // namespace zv
