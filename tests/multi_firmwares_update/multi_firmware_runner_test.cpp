// The batch runner over fakes: cameras in parallel under four first-come permits, UVC before sensor
// per camera, the stop flag, and what happens to a camera after its flash.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"
#include "multi_firmware_test_fakes.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

QCoro::Task<void> waitForGate(EventStream<int> gate) {
    auto next = gate.next();
    co_await std::move(next);
}

// Pauses the test ends by hand, so a 3 s wait costs no time.
struct ManualWaits {
    QList<int> asked;
    QList<EventStream<int>> gates;
    RunMultiFirmwareUpdateBatchUseCase::Wait function() {
        return [this](int ms, QObject* until) {
            asked << ms;
            EventStream<int> gate;
            gates << gate;
            // As the real pause: it ends when `until` goes.
            if (until) QObject::connect(until, &QObject::destroyed, [gate]() mutable { gate.close(); });
            return waitForGate(gate);
        };
    }
    void releaseAll() {
        for (auto& g : gates) g.close();
    }
};

struct Collected {
    QStringList events;
    bool done = false;
};

QCoro::Task<void> collect(EventStream<MultiFirmwareBatchEvent> stream, Collected* into) {
    while (true) {
        auto next = stream.next();
        const auto event = co_await std::move(next);
        if (!event) break;
        into->events << describeMultiFirmwareBatchEvent(*event);
    }
    into->done = true;
}

MultiFirmwareUpdateTask taskFor(const QString& path, FirmwareKind kind, const QString& uvcVersion = "1.0.0") {
    MultiFirmwareUpdateTask t;
    t.devicePath = path;
    t.kind = kind;
    t.currentVersion = kind == FirmwareKind::uvc ? uvcVersion : QStringLiteral("1.0.0");
    t.target = FirmwareVersion{QStringLiteral("2.0.0"), FirmwareChannel::stable, FirmwareMcuType::none};
    t.artifact.version = t.target.version;
    t.artifact.artifactName = QStringLiteral("HZC-AR0234-C_") + firmwareKindWire(kind) +
                              (kind == FirmwareKind::uvc ? ".img" : ".bin");
    t.artifact.url = QStringLiteral("http://127.0.0.1:1/files/") + t.artifact.artifactName;
    t.currentUvcVersion = uvcVersion;
    return t;
}

QString cameraPath(int i) { return QStringLiteral("/dev/video%1").arg(i * 2); }

class MultiFirmwareRunner : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(downloads.isValid()); }

    std::shared_ptr<RunMultiFirmwareUpdateBatchUseCase> runner(int permits = 4) {
        const QString folder = downloads.path();
        files = std::make_shared<const FirmwareUpdateFileResolver>(
            *repo, [folder](const QString& name) { return folder + QLatin1Char('/') + name; });
        FirmwareUpdatePauses none{0, 0, 0, 1, 0};
        return std::make_shared<RunMultiFirmwareUpdateBatchUseCase>(
            *store, *preparer, std::make_unique<const UpdateUvcFirmwareUseCase>(*repo, *files),
            std::make_unique<const UpdateSensorFirmwareUseCase>(*repo, *files, none),
            MultiFirmwareUpdateSchedulerPolicy{}, permits,
            RunMultiFirmwareUpdateBatchUseCase::kDefaultReprepareWaitMs, waits.function());
    }

    // USB cameras known to the gateway and opened for the batch.
    void openCameras(int count) {
        for (int i = 0; i < count; ++i) gateway->add(QStringLiteral("HZC-AR0234-C"), cameraPath(i));
        for (int i = 0; i < count; ++i) {
            await(preparer->prepare(QuorbelDiscoveredDevice::fromDiscoveryText(i, gateway->discovery[i])));
        }
        gateway->log.clear();
    }

    void start(const QList<MultiFirmwareUpdateTask>& tasks, bool testMode, int permits = 4) {
        useCase = runner(permits);
        reading = collect((*useCase)(tasks, testMode), &collected);
    }

    // Ends the oldest running flash once it has started; false when none started in time.
    bool finishNext(std::optional<QString> error = std::nullopt) {
        if (!waitUntil([&] { return collected.done || repo->openFlashes() > 0; })) return false;
        settle();
        maxOpen = std::max(maxOpen, repo->openFlashes());
        for (const auto& f : repo->flashes) {
            if (!f.progress.isClosed()) return repo->finish(f.devicePath, f.kind, error);
        }
        return false;
    }

    int indexOf(const QString& event) const { return static_cast<int>(collected.events.indexOf(event)); }

    QTemporaryDir downloads;
    std::shared_ptr<MultiFwGateway> gateway = std::make_shared<MultiFwGateway>();
    std::shared_ptr<MultiFirmwareSessionStore> store = std::make_shared<MultiFirmwareSessionStore>();
    std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer =
        std::make_shared<MultiFirmwareLocalCameraPreparer>(*gateway, *store);
    std::shared_ptr<MultiFwRepository> repo = std::make_shared<MultiFwRepository>();
    ManualWaits waits;
    std::shared_ptr<const FirmwareUpdateFileResolver> files;
    std::shared_ptr<RunMultiFirmwareUpdateBatchUseCase> useCase;
    Collected collected;
    QCoro::Task<void> reading;
    int maxOpen = 0;
};

TEST_F(MultiFirmwareRunner, EmptyTaskListGivesOnlyTheCompletionEvent) {
    start({}, true);
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_EQ(collected.events, QStringList{"BatchCompleted"});
}

TEST_F(MultiFirmwareRunner, SixCamerasNeverFlashMoreThanFourAndServePermitsFirstComeFirstServed) {
    openCameras(6);
    const auto before = store->preparedRows();
    QList<MultiFirmwareUpdateTask> tasks;
    // Sensor listed first: the camera's order puts UVC first anyway.
    for (int i = 0; i < 6; ++i) tasks << taskFor(cameraPath(i), FirmwareKind::sensor);
    for (int i = 0; i < 6; ++i) tasks << taskFor(cameraPath(i), FirmwareKind::uvc);
    start(tasks, true);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(finishNext()) << "flash " << i;
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));

    EXPECT_EQ(maxOpen, 4);
    int running = 0;
    int most = 0;
    for (const QString& e : collected.events) {
        if (e.startsWith(QLatin1String("Started("))) most = std::max(most, ++running);
        if (e.startsWith(QLatin1String("Completed(")) || e.startsWith(QLatin1String("Failed("))) --running;
    }
    EXPECT_EQ(most, 4) << collected.events.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < 6; ++i) {
        const QString p = cameraPath(i);
        SCOPED_TRACE(p.toStdString());
        ASSERT_GE(indexOf("Completed(" + p + ",uvc)"), 0);
        EXPECT_LT(indexOf("Completed(" + p + ",uvc)"), indexOf("Started(" + p + ",sensor)"));
        EXPECT_GE(indexOf("Completed(" + p + ",sensor)"), 0);
    }
    // The fifth and sixth cameras were waiting before the first camera asked again.
    EXPECT_LT(indexOf("Started(/dev/video8,uvc)"), indexOf("Started(/dev/video0,sensor)"));
    EXPECT_LT(indexOf("Started(/dev/video10,uvc)"), indexOf("Started(/dev/video0,sensor)"));
    EXPECT_EQ(collected.events.last(), QStringLiteral("BatchCompleted"));
    // Test mode: every flash simulated, no camera closed, opened again or dropped.
    for (const auto& f : repo->flashes) EXPECT_TRUE(f.simulated);
    EXPECT_FALSE(collected.events.join(QLatin1Char('\n')).contains(QLatin1String("Re-preparing camera")));
    EXPECT_TRUE(gateway->log.isEmpty()) << gateway->log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(store->preparedRows(), before);
    EXPECT_TRUE(waits.asked.isEmpty());
}

TEST_F(MultiFirmwareRunner, AFailureStopsFurtherTasksButFlashesUnderWayAndQueuedFinish) {
    openCameras(5);
    QList<MultiFirmwareUpdateTask> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks << taskFor(cameraPath(i), FirmwareKind::uvc) << taskFor(cameraPath(i), FirmwareKind::sensor);
    }
    start(tasks, true);
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 4; }));
    settle();
    // The fifth camera already waits for a permit when the first camera fails.
    ASSERT_TRUE(repo->finish(cameraPath(0), FirmwareKind::uvc, QStringLiteral("boom")));
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(finishNext()) << i;
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));

    const QString all = collected.events.join(QLatin1Char('\n'));
    EXPECT_GE(indexOf("Failed(/dev/video0,Exception: boom)"), 0) << all.toStdString();
    EXPECT_EQ(indexOf("Completed(/dev/video0,uvc)"), -1);
    for (int i = 1; i <= 4; ++i) EXPECT_GE(indexOf("Completed(" + cameraPath(i) + ",uvc)"), 0) << i;
    EXPECT_FALSE(all.contains(QLatin1String(",sensor)"))) << "no camera starts another task";
    EXPECT_EQ(collected.events.last(), QStringLiteral("BatchCompleted"));
    EXPECT_EQ(collected.events.count(QStringLiteral("BatchCompleted")), 1);
}

TEST_F(MultiFirmwareRunner, ACameraWithoutSessionFailsItsTaskAndStopsTheBatch) {
    openCameras(1);
    start({taskFor(QStringLiteral("/dev/missing"), FirmwareKind::uvc),
           taskFor(cameraPath(0), FirmwareKind::uvc)},
          true);
    // Read only after the run has ended: its events were held until then.
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_EQ(collected.events,
              (QStringList{"Failed(/dev/missing,Camera session is not available.)", "BatchCompleted"}));
    EXPECT_TRUE(repo->flashes.isEmpty());
}

// After a sensor flash the bridge version decides: re-prepared, or reset and detached; a reset that
// fails closed nothing, so the batch itself closes and releases the still open camera, and the task
// completes saying that the reset failed.
TEST_F(MultiFirmwareRunner, AfterASensorFlashTheBridgeVersionDecidesDetachOrReprepare) {
    enum class After { reprepared, detached, released };
    struct Case {
        const char* uvcVersion;
        const char* resetFailure;
        After after;
    };
    for (const Case c : {Case{"23.12.01", "", After::reprepared}, Case{" 2.1.4 ", "", After::detached},
                         Case{"2.1.4", "Failed to reset UVC (code: -5)", After::released}}) {
        SCOPED_TRACE(c.uvcVersion);
        // The preparer borrows the gateway and the store, the use case the preparer: they go first.
        useCase.reset();
        preparer.reset();
        gateway = std::make_shared<MultiFwGateway>();
        store = std::make_shared<MultiFirmwareSessionStore>();
        preparer = std::make_shared<MultiFirmwareLocalCameraPreparer>(*gateway, *store);
        repo = std::make_shared<MultiFwRepository>();
        repo->resetFailure = QString::fromLatin1(c.resetFailure);
        collected = Collected{};
        openCameras(1);
        const int oldHandle = store->get(cameraPath(0))->session.handle.value;
        start({taskFor(cameraPath(0), FirmwareKind::sensor, QString::fromLatin1(c.uvcVersion))}, false);
        ASSERT_TRUE(finishNext());
        ASSERT_TRUE(waitUntil([&] { return collected.done; }));

        const QString all = collected.events.join(QLatin1Char('\n'));
        const QString completed =
            c.after == After::released
                ? QStringLiteral(
                      "Completed(/dev/video0,sensor,UVC reset failed: Failed to reset UVC (code: -5))")
                : QStringLiteral("Completed(/dev/video0,sensor)");
        EXPECT_EQ(indexOf(completed), collected.events.size() - 2) << all.toStdString();
        EXPECT_FALSE(repo->flashes[0].simulated);
        EXPECT_TRUE(waits.asked.isEmpty()) << "only a UVC flash waits for the bridge";
        EXPECT_EQ(repo->log.contains("resetUvcAndClose /dev/video0"), c.after != After::reprepared);
        EXPECT_EQ(all.contains(QLatin1String("Re-preparing camera")), c.after == After::reprepared);
        if (c.after == After::reprepared) {
            const auto again = store->get(cameraPath(0));
            ASSERT_TRUE(again);
            EXPECT_NE(again->session.handle.value, oldHandle);
            EXPECT_EQ(gateway->log,
                      (QStringList{QStringLiteral("stop(%1)").arg(oldHandle),
                                   QStringLiteral("close(%1)").arg(oldHandle),
                                   QStringLiteral("release(%1)").arg(oldHandle), "discover",
                                   QStringLiteral("init(0)=%1").arg(again->session.handle.value),
                                   QStringLiteral("open(%1)").arg(again->session.handle.value)}));
        } else {
            EXPECT_FALSE(store->get(cameraPath(0))) << "the session is not the batch's any more";
            // Closed by the reset, or else by the batch, whose lease is then the one to let it go.
            const QStringList released = c.after == After::released
                                             ? QStringList{QStringLiteral("stop(%1)").arg(oldHandle),
                                                           QStringLiteral("close(%1)").arg(oldHandle),
                                                           QStringLiteral("release(%1)").arg(oldHandle)}
                                             : QStringList{};
            EXPECT_EQ(gateway->log, released) << gateway->log.join(QLatin1Char(',')).toStdString();
        }
    }
}

// The program's exit during a batch: the flash under way is left at once (the fake never ends it,
// as an SDK that keeps flashing), the camera waiting for its turn never starts, and both cameras are
// closed and released; the downloads' private folders go the moment the updates are left.
TEST_F(MultiFirmwareRunner, TheExitLeavesTheRunAndReleasesItsCamerasAndFolders) {
    openCameras(2);
    start({taskFor(cameraPath(0), FirmwareKind::uvc), taskFor(cameraPath(1), FirmwareKind::uvc)}, false, 1);
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 1; }));
    const int first = store->get(cameraPath(0))->session.handle.value;
    const int second = store->get(cameraPath(1))->session.handle.value;
    // The image of the flash under way still waits in its private folder.
    const QStringList privateBefore =
        QDir(downloads.path()).entryList({QStringLiteral(".update-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(privateBefore.size(), 1);
    EXPECT_EQ(useCase->activeRuns(), 1);

    int foldersWhenLeft = -1;
    const FirmwareUpdateFileResolver* resolver = files.get();
    await(useCase->interruptForExit([&] { foldersWhenLeft = resolver->privateFolders().removeAll(); }));
    EXPECT_EQ(foldersWhenLeft, 1);
    EXPECT_TRUE(
        QDir(downloads.path()).entryList({QStringLiteral(".update-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    EXPECT_EQ(
        gateway->log,
        (QStringList{QStringLiteral("stop(%1)").arg(first), QStringLiteral("close(%1)").arg(first),
                     QStringLiteral("release(%1)").arg(first), QStringLiteral("stop(%1)").arg(second),
                     QStringLiteral("close(%1)").arg(second), QStringLiteral("release(%1)").arg(second)}));
    EXPECT_TRUE(store->preparedRows().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_EQ(collected.events.last(), QStringLiteral("BatchCompleted"));
    EXPECT_GE(indexOf("Failed(/dev/video0,The update was stopped because the application is closing.)"), 0)
        << collected.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(indexOf("Started(/dev/video2,uvc)"), -1) << "a camera still waiting never starts";
    EXPECT_EQ(repo->flashes.size(), 1);
    EXPECT_EQ(useCase->activeRuns(), 0);
    // Nothing of the left image is kept: no file appears when the abandoned update ends later.
    repo->finish(cameraPath(0), FirmwareKind::uvc);
    settle(20);
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).join(',').toStdString();
}

// The window's close asks while a camera's image is being written: the batch lists the camera from
// its flash's first progress to the flash's end. A camera waiting for its permit, or for its bridge
// to restart afterwards, is not listed, and a test-mode batch writes nothing.
TEST_F(MultiFirmwareRunner, ACameraIsListedAsBeingWrittenOnlyWhileItsFlashRuns) {
    openCameras(2);
    FirmwareWritesInProgress writes;
    useCase = runner(1);
    useCase->reportWritesTo(&writes);
    reading = collect(
        (*useCase)({taskFor(cameraPath(0), FirmwareKind::uvc), taskFor(cameraPath(1), FirmwareKind::uvc)},
                   false),
        &collected);
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 1; }));
    settle();
    EXPECT_EQ(writes.cameraNames(), QStringList{firmwareWriteCameraName(store->get(cameraPath(0))->context)})
        << "the second camera waits for its permit";

    ASSERT_TRUE(repo->finish(cameraPath(0), FirmwareKind::uvc));
    ASSERT_TRUE(waitUntil([&] { return waits.gates.size() == 1; })) << "the bridge restarts";
    EXPECT_TRUE(writes.isEmpty());
    waits.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 1; }));
    settle();
    EXPECT_EQ(writes.cameraNames().size(), 1);
    ASSERT_TRUE(repo->finish(cameraPath(1), FirmwareKind::uvc));
    ASSERT_TRUE(waitUntil([&] { return waits.gates.size() == 2; }));
    waits.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_TRUE(writes.isEmpty());

    collected = {};
    reading = collect((*useCase)({taskFor(cameraPath(0), FirmwareKind::uvc)}, true), &collected);
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 1; }));
    settle();
    EXPECT_TRUE(writes.isEmpty()) << "a simulated flash writes nothing";
    ASSERT_TRUE(finishNext());
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
}

// The exit waits for the batch only up to its limit, then the container may end the preparer while
// a camera is still being let go. The interruption then touches the preparer no more: the cameras
// left end with the preparer's handles, each once.
TEST_F(MultiFirmwareRunner, AnExitInterruptionThatOutlivesThePreparerLeavesTheRestToItsHandles) {
    openCameras(2);
    start({taskFor(cameraPath(0), FirmwareKind::uvc), taskFor(cameraPath(1), FirmwareKind::uvc)}, false, 1);
    ASSERT_TRUE(waitUntil([&] { return repo->openFlashes() == 1; }));
    const int first = store->get(cameraPath(0))->session.handle.value;
    const int second = store->get(cameraPath(1))->session.handle.value;
    gateway->holdStops = true;
    bool done = false;
    auto watch = [](QCoro::Task<> t, bool* out) -> QCoro::Task<> {
        co_await std::move(t);
        *out = true;
    };
    auto interrupting = watch(useCase->interruptForExit(), &done);
    ASSERT_EQ(gateway->stopHold.waiting(), 1);
    preparer.reset();

    gateway->holdStops = false;
    gateway->stopHold.release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    settle();
    EXPECT_EQ(gateway->entriesLike("release"), (QStringList{QStringLiteral("release(%1)").arg(first),
                                                            QStringLiteral("release(%1)").arg(second)}))
        << gateway->log.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    // The abandoned update ends when its flash does.
    repo->finish(cameraPath(0), FirmwareKind::uvc);
    settle(20);
}

TEST_F(MultiFirmwareRunner, AfterAUvcFlashTheCameraWaitsHoldingItsPermitBeforeItIsOpenedAgain) {
    openCameras(2);
    start({taskFor(cameraPath(0), FirmwareKind::uvc), taskFor(cameraPath(1), FirmwareKind::uvc)}, false, 1);
    ASSERT_TRUE(finishNext());
    ASSERT_TRUE(waitUntil([&] { return !waits.asked.isEmpty(); }));
    settle(20);
    EXPECT_EQ(waits.asked, QList<int>{3000});
    EXPECT_GE(indexOf("Message(/dev/video0,Re-preparing camera)"), 0);
    EXPECT_EQ(indexOf("Started(/dev/video2,uvc)"), -1) << "the waiting camera keeps the only permit";
    EXPECT_TRUE(gateway->entriesLike("init").isEmpty()) << "not opened again before the wait is over";
    EXPECT_EQ(indexOf("Completed(/dev/video0,uvc)"), -1);

    waits.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return indexOf("Started(/dev/video2,uvc)") >= 0; }));
    EXPECT_EQ(gateway->entriesLike("init").size(), 1);
    EXPECT_LT(indexOf("Completed(/dev/video0,uvc)"), indexOf("Started(/dev/video2,uvc)"));
    // The download's news reach the batch as messages.
    EXPECT_LT(indexOf("Message(/dev/video0,Downloading firmware 0%)"),
              indexOf("Message(/dev/video0,Downloading firmware 100%)"));
    EXPECT_GE(indexOf("Message(/dev/video0,Downloading firmware 50%)"), 0);
    EXPECT_GE(indexOf("Progress(/dev/video0,100)"), 0);

    ASSERT_TRUE(finishNext());
    ASSERT_TRUE(waitUntil([&] { return !waits.gates.isEmpty() && waits.asked.size() == 2; }));
    waits.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_EQ(collected.events.last(), QStringLiteral("BatchCompleted"));
}

// The exit while a camera waits for its bridge to restart after its flash ends that wait: the run
// ends then and there, rather than staying suspended on a pause the closing program never ends.
TEST_F(MultiFirmwareRunner, TheExitEndsACamerasWaitForItsBridgeAndWithItTheRun) {
    openCameras(1);
    start({taskFor(cameraPath(0), FirmwareKind::uvc)}, false, 1);
    ASSERT_TRUE(finishNext());
    ASSERT_TRUE(waitUntil([&] { return !waits.asked.isEmpty(); }));
    await(useCase->interruptForExit());
    ASSERT_TRUE(waitUntil([&] { return collected.done; })) << "the run still waits for the bridge";
    EXPECT_GE(indexOf("Failed(/dev/video0,The update was stopped because the application is closing.)"), 0)
        << collected.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(gateway->entriesLike("init").isEmpty()) << "not opened again for the exit";
    EXPECT_EQ(useCase->activeRuns(), 0);
}

TEST_F(MultiFirmwareRunner, ACameraThatDoesNotComeBackFailsItsTaskAndItsNextTaskNeverRuns) {
    openCameras(1);
    start({taskFor(cameraPath(0), FirmwareKind::uvc), taskFor(cameraPath(0), FirmwareKind::sensor)}, false);
    gateway->discovery.clear();
    ASSERT_TRUE(finishNext());
    ASSERT_TRUE(waitUntil([&] { return !waits.asked.isEmpty(); }));
    waits.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return collected.done; }));
    EXPECT_GE(indexOf("Failed(/dev/video0,Camera did not come back after the firmware update.)"), 0)
        << collected.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(indexOf("Completed(/dev/video0,uvc)"), -1);
    EXPECT_EQ(indexOf("Started(/dev/video0,sensor)"), -1);
    EXPECT_FALSE(store->get(cameraPath(0)));
    EXPECT_EQ(collected.events.last(), QStringLiteral("BatchCompleted"));
}

}  // namespace
}  // namespace zv::test
