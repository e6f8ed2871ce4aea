/*
 * Drives the device scan with timers ticked by hand and a fake SDK, so no test waits for real
 * time. The first watcher starts a cycle, which is one immediate scan plus a repeating timer, and
 * the last one to leave ends it. Tests hold discoveries back and release them later to choose when
 * an answer arrives, then settle so that waiting coroutines can finish. The derived device and
 * text lists are checked through the same container.
 */
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "local_camera_gateway/gateway_fixture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Timers the test ticks by hand. Their records outlive them, so a test can see that a timer of an
// ended cycle no longer runs.
struct ManualTimers {
    struct Record {
        int intervalMs = 0;
        bool running = false;
        std::function<void()> onTick;
    };
    struct Timer final : ScanTimer {
        explicit Timer(std::shared_ptr<Record> r) : record(std::move(r)) {}
        // Destroying a timer counts as stopping it, so `runningCount` is right whether the
        // notifier stops its timer or just drops it.
        ~Timer() override { record->running = false; }
        void start(int ms, std::function<void()> tick) override {
            record->intervalMs = ms;
            record->onTick = std::move(tick);
            record->running = true;
        }
        void stop() override { record->running = false; }
        std::shared_ptr<Record> record;
    };

    // Kept in creation order and never shortened: `made[0]` belongs to the first cycle and
    // `made[1]` to the next, and the size tells how many timers were created.
    std::vector<std::shared_ptr<Record>> made;

    ScanTimerFactory factory() {
        // Captures `this`, so the object has to stay in place and outlive whoever holds the
        // factory.
        return [this] {
            made.push_back(std::make_shared<Record>());
            return std::make_unique<Timer>(made.back());
        };
    }
    int runningCount() const {
        int n = 0;
        for (const auto& r : made) n += r->running ? 1 : 0;
        return n;
    }
    // Fires every running timer once, as the passing of one interval would.
    void elapse() {
        // Goes by index because a tick may lead to a new timer being added to `made`, which would
        // invalidate iterators.
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i]->running) made[i]->onTick();
        }
        // Lets scans begun by these ticks finish, unless the fake is holding their answers.
        test::settle();
    }
};

class ScanTest : public test::SdkTest {
protected:
    ScanTest() {
        // Two entries, which is where the expected size of 2 in several tests comes from.
        sdk->discoveryAnswer = {QStringLiteral("HZC-AR0234-C (/dev/video0)"),
                                QStringLiteral("AP1302 (/dev/video2)")};
        // The do-nothing deleter leaves the shared SDK instance alive when the container goes.
        container.overrideWith(zantriSdkProvider,
                               std::shared_ptr<ZantriSDK>(&ZantriSDK::instance(), [](ZantriSDK*) {}));
        // Only the timers are replaced: the notifier still reads its gateway from the container,
        // and so reaches the fake SDK.
        container.overrideFactory<QuorbelDeviceScanNotifier>(
            quorbelDeviceScanProvider, [this](ProviderContainer& c) {
                return std::make_shared<QuorbelDeviceScanNotifier>(c.read(quorbelDeviceDatasourceProvider),
                                                                   timers.factory());
            });
    }
    QuorbelDeviceScanNotifier& scan() { return container.read(quorbelDeviceScanProvider); }

    // Declared before `container` and therefore destroyed after it, because the factory given to
    // the notifier points back to this object.
    ManualTimers timers;
    ProviderContainer container;
};

TEST_F(ScanTest, ScansOnlyWhileWatched) {
    auto& notifier = scan();
    // Reading the notifier has created it but no timer, so this fires nothing.
    timers.elapse();
    EXPECT_EQ(sdk->discoveryCalls, 0);
    EXPECT_TRUE(notifier.state().isLoading);

    {
        WatchToken watch = notifier.watch();
        EXPECT_EQ(sdk->discoveryCalls, 1);  // at once, before any tick
        ASSERT_EQ(timers.made.size(), 1u);
        EXPECT_EQ(timers.made[0]->intervalMs, 2000);
        test::settle();
        EXPECT_FALSE(notifier.state().isLoading);
        ASSERT_TRUE(notifier.state().devices.has_value());
        EXPECT_EQ(notifier.state().devices->size(), 2);

        timers.elapse();
        timers.elapse();
        // One immediate scan and two ticks make 3.
        EXPECT_EQ(sdk->discoveryCalls, 3);

        WatchToken second = notifier.watch();
        EXPECT_EQ(sdk->discoveryCalls, 3);  // already running
        // One of two watchers leaves, so the cycle has to go on.
        second.reset();
        EXPECT_EQ(timers.runningCount(), 1);
    }
    // The first token went out of scope with the block, and it was the last watcher.
    EXPECT_EQ(timers.runningCount(), 0);
    timers.elapse();
    EXPECT_EQ(sdk->discoveryCalls, 3);

    // A new watcher starts a new cycle from loading, with an immediate scan.
    sdk->holdDiscovery = true;
    WatchToken again = notifier.watch();
    // The answer is being held, which makes the loading state visible; the devices of the earlier
    // cycle must not show through.
    EXPECT_TRUE(notifier.state().isLoading);
    EXPECT_EQ(sdk->discoveryCalls, 4);
    EXPECT_EQ(timers.runningCount(), 1);
    // The held scan answers, so that its coroutine ends within the test.
    sdk->releaseDiscoveries();
    test::settle();
    EXPECT_FALSE(notifier.state().isLoading);
}

TEST_F(ScanTest, InvalidateRestartsAtOnceAndDropsTheOldCyclesAnswer) {
    auto& notifier = scan();
    // Holding keeps the first scan unanswered, so that the scans of both cycles are pending at the
    // same time.
    sdk->holdDiscovery = true;
    WatchToken watch = notifier.watch();
    EXPECT_EQ(sdk->discoveryCalls, 1);

    notifier.invalidate();
    EXPECT_EQ(sdk->discoveryCalls, 2);  // not waiting for the next tick nor for the old scan
    ASSERT_EQ(timers.made.size(), 2u);
    EXPECT_FALSE(timers.made[0]->running);
    EXPECT_TRUE(timers.made[1]->running);

    // Both scans answer now. Counting the old one too would give 2 deliveries.
    sdk->releaseDiscoveries();
    test::settle();
    EXPECT_EQ(notifier.state().deliveries, 1);  // only the new cycle's scan counts
    EXPECT_EQ(notifier.state().devices->size(), 2);
}

TEST_F(ScanTest, InvalidateWithoutWatchersStartsNothing) {
    auto& notifier = scan();
    notifier.invalidate();
    EXPECT_EQ(sdk->discoveryCalls, 0);
    EXPECT_TRUE(timers.made.empty());
}

TEST_F(ScanTest, TicksWhileAScanWaitsAreSkipped) {
    auto& notifier = scan();
    sdk->holdDiscovery = true;
    WatchToken watch = notifier.watch();
    // The timer does fire, but the notifier ignores a tick while its scan is unanswered.
    timers.elapse();
    timers.elapse();
    EXPECT_EQ(sdk->discoveryCalls, 1);
    EXPECT_TRUE(notifier.isScanning());

    sdk->releaseDiscoveries();
    test::settle();
    sdk->holdDiscovery = false;
    timers.elapse();
    // The first scan plus this tick make 2: the two skipped ticks are not made up for later.
    EXPECT_EQ(sdk->discoveryCalls, 2);
}

TEST_F(ScanTest, AnswerAfterTheLastWatcherLeftIsDropped) {
    auto& notifier = scan();
    sdk->holdDiscovery = true;
    WatchToken watch = notifier.watch();
    // The order matters: the watcher leaves while the scan is pending, so the answer finds no
    // cycle to belong to.
    watch.reset();
    sdk->releaseDiscoveries();
    test::settle();
    EXPECT_TRUE(notifier.state().isLoading);
    EXPECT_EQ(notifier.state().deliveries, 0);
}

TEST_F(ScanTest, FailedScanIsLoggedAndTheNextSuccessReplacesTheError) {
    auto& notifier = scan();
    auto& list = container.read(quorbelDiscoveredDeviceListProvider);
    sdk->discoveryError = PlatformException(QStringLiteral("E"), QStringLiteral("bus gone"));
    // Watches the derived list and not the scan itself, so watching the list has to set the scan
    // going as well.
    WatchToken watch = list.watch();
    test::settle();

    EXPECT_EQ(notifier.state().error, QStringLiteral("PlatformException(E, bus gone, null, null)"));
    // The derived list shows a failure as no devices; the error itself is kept in the notifier's
    // state.
    EXPECT_TRUE(list.state().isEmpty());
    const auto entries = logs.withTag(QStringLiteral("QuorbelDeviceScanProvider"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, QStringLiteral("Failed to discover Quorbel devices"));
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].error, notifier.state().error);

    sdk->discoveryError.reset();
    // The next ordinary tick is enough to recover, with no new watcher and no invalidation.
    timers.elapse();
    EXPECT_FALSE(notifier.state().hasError());
    EXPECT_EQ(list.state().size(), 2);
}

TEST_F(ScanTest, DevicesKeepOrderDuplicatesAndEmptyAnswers) {
    auto& notifier = scan();
    auto& strings = container.read(quorbelDiscoveryStringListProvider);
    sdk->discoveryAnswer = {QStringLiteral("Cam (/dev/video0)"), QStringLiteral("Cam (/dev/video0)"),
                            QStringLiteral("odd text")};
    WatchToken watch = strings.watch();
    test::settle();

    // Refers into the current state, which a later delivery may replace, so it is used only before
    // the next tick.
    const auto& devices = *notifier.state().devices;
    ASSERT_EQ(devices.size(), 3);
    // The path is the text within the parentheses. "odd text" has none, so the whole text serves
    // as its path. The index is the position in the answer, which keeps the two identical cameras
    // apart.
    EXPECT_EQ(devices[0],
              (QuorbelDiscoveredDevice{0, "Cam (/dev/video0)", "Cam (/dev/video0)", "/dev/video0"}));
    EXPECT_EQ(devices[1].index, 1);
    EXPECT_EQ(devices[1].devicePath, QStringLiteral("/dev/video0"));
    EXPECT_EQ(devices[2].devicePath, QStringLiteral("odd text"));
    EXPECT_EQ(strings.state(), sdk->discoveryAnswer);

    // The same list again is still a delivery watchers hear about.
    int heard = 0;
    // Registered after the first delivery, so the count covers just the tick that follows.
    notifier.listen(&notifier, [&](const auto&, const auto&) { ++heard; });
    timers.elapse();
    EXPECT_EQ(heard, 1);

    sdk->discoveryAnswer.clear();
    timers.elapse();
    EXPECT_FALSE(notifier.state().hasError());
    // An empty answer is a success: the device list is present but empty, which differs from
    // having no list while loading.
    EXPECT_TRUE(notifier.state().devices->isEmpty());
    EXPECT_TRUE(strings.state().isEmpty());
}

}  // namespace
}  // namespace zv
