// The batch end to end: the application's batch providers over the real plug-in host with the
// simulated camera SDK (whose write log records every image that reaches a camera) and the
// firmware catalogue peer on loopback.
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/services/http_client.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/di/multi_firmware_providers.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_providers.h"
#include "firmware_catalogue_peer.h"
#include "frame_stats.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kFirstPath = QStringLiteral("/dev/video0");
const QString kSecondPath = QStringLiteral("/dev/video6");

struct RoadWrite {
    QString target;
    QString devicePath;
    QString sha256;
};

QCoro::Task<QStringList> collectRun(EventStream<MultiFirmwareBatchEvent> stream) {
    QStringList events;
    while (true) {
        auto next = stream.next();
        const auto event = co_await std::move(next);
        if (!event) break;
        events << describeMultiFirmwareBatchEvent(*event);
    }
    co_return events;
}

class MultiFirmwareRunnerRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdkDir.isValid() && home.isValid());
        writeLog = sdkDir.filePath(QStringLiteral("writes.jsonl"));
        const QString scenario = QStringLiteral(R"({
          "timing": {"openMs": 1, "flashMs": 100, "reenumerateMs": %2},
          "writeLog": "%1",
          "cameras": [%3]})")
                                     .arg(writeLog)
                                     .arg(reenumerateMs())
                                     .arg(cameras());
        const QString loadError = loadSimulatedSdk(*host, sdkDir, scenario.toUtf8());
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        QString peerError;
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &peerError)) << peerError.toStdString();
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<const QString>(makerServiceBaseUrlProvider,
                                              std::make_shared<const QString>(peer.baseUrl()));
        const QString homePath = home.path();
        container.overrideWith<const FirmwareDownloadPathResolver>(
            firmwareDownloadPathResolverProvider,
            std::make_shared<const FirmwareDownloadPathResolver>(
                [homePath](const char*) -> std::optional<QString> { return homePath; }));
    }

    void TearDown() override {
        container.disposeAll();
        // The disposed preparer ends its cameras' leases on the event loop; the host goes after them.
        auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
        if (handleStats) {
            waitUntil([&] {
                ZantrisdkSimHandleStats stats{};
                handleStats(&stats);
                return stats.liveHandles == 0;
            });
        }
        host->shutdown();
    }

    virtual int reenumerateMs() const { return 300; }
    // The first camera's fault knobs (a JSON object), none when empty.
    virtual QString firstCameraFaults() const { return {}; }
    // The scenario's cameras. By default the first comes back last in the discovery order after
    // its bridge restarts.
    virtual QString cameras() const {
        return QStringLiteral(R"(
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "usbFirmwareVersion": "2.1.4", "sensorFirmwareVersion": "1.0.9", "returnAtEnd": true,
             "formats": [{"width": 640, "height": 480, "format": "MJPG"}]%1},
            {"name": "HZB-AR0822-C", "devicePath": "/dev/video6", "interface": "USB",
             "usbFirmwareVersion": "2.3.1", "sensorFirmwareVersion": "3.0.0", "mcuType": 1,
             "formats": [{"width": 640, "height": 480, "format": "MJPG"}]})")
            .arg(firstCameraFaults().isEmpty() ? QString()
                                               : QStringLiteral(", \"faults\": ") + firstCameraFaults());
    }

    QList<QuorbelDiscoveredDevice> discover() {
        const QStringList found = await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
        QList<QuorbelDiscoveredDevice> devices;
        for (int i = 0; i < found.size(); ++i)
            devices << QuorbelDiscoveredDevice::fromDiscoveryText(i, found[i]);
        return devices;
    }

    QList<MultiFirmwareCameraRow> prepareAll() {
        QList<MultiFirmwareCameraRow> rows;
        const auto& prepare = container.read(prepareMultiFirmwareCameraUseCaseProvider);
        for (const auto& device : discover()) rows << await(prepare(device, false));
        return rows;
    }

    QList<RoadWrite> writes() const {
        QList<RoadWrite> records;
        QFile file(writeLog);
        if (!file.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            records << RoadWrite{o.value("target").toString(), o.value("devicePath").toString(),
                                 o.value("sha256").toString()};
        }
        return records;
    }

    QStringList run(const QList<MultiFirmwareUpdateTask>& tasks) {
        const auto& runner = container.read(runMultiFirmwareUpdateBatchUseCaseProvider);
        return await(collectRun(runner(tasks, false)), 60000);
    }

    QTemporaryDir sdkDir;
    QTemporaryDir home;
    QString writeLog;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    fwpeer::FirmwareCataloguePeer peer;
    ProviderContainer container;
};

TEST_F(MultiFirmwareRunnerRoad, CamerasArePreparedWithTheirVersionsTargetsAndArtifacts) {
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    ASSERT_EQ(rows.size(), 2);
    const MultiFirmwareCameraRow& first = rows[0];
    EXPECT_EQ(first.devicePath, kFirstPath);
    EXPECT_EQ(first.deviceName, QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(first.interfaceType, ZnCameraInterfaceType::usb);
    EXPECT_EQ(first.currentUvcVersion, QStringLiteral("2.1.4"));
    EXPECT_EQ(first.currentSensorVersion, QStringLiteral("1.0.9"));
    ASSERT_TRUE(first.selectedUvcTarget && first.selectedSensorTarget);
    EXPECT_EQ(first.selectedUvcTarget->version, QStringLiteral("2.2.0"));
    EXPECT_EQ(first.selectedSensorTarget->version, QStringLiteral("1.1.0"));
    ASSERT_TRUE(first.selectedUvcArtifact && first.selectedSensorArtifact);
    EXPECT_TRUE(first.selectedUvcArtifact->sha256.has_value());
    EXPECT_TRUE(first.isUpdatable());
    EXPECT_EQ(rows[1].devicePath, kSecondPath);
    EXPECT_EQ(rows[1].currentUvcVersion, QStringLiteral("2.3.1"));

    const auto& store = container.read(multiFirmwareSessionStoreProvider);
    ASSERT_EQ(store.preparedRows().size(), 2);
    EXPECT_EQ(store.get(kFirstPath)->session.id, QStringLiteral("multi-fw-/dev/video0"));
    EXPECT_TRUE(store.get(kSecondPath)->session.handle.isValid());
}

// The screen's own release runs only when its widgets go, after the event loop ended; the window's
// close path closes and releases the prepared cameras itself, except one its batch is flashing.
TEST_F(MultiFirmwareRunnerRoad, TheWindowsCloseReleasesThePreparedCamerasThatAreNotFlashing) {
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    auto openCameras = [&] {
        ZantrisdkSimHandleStats stats{};
        handleStats(&stats);
        return stats.openCameras;
    };
    ASSERT_EQ(prepareAll().size(), 2);
    ASSERT_EQ(openCameras(), 2);
    container.read(multiFirmwareFlashingCamerasProvider).setDevicePaths({kSecondPath});

    await(container.read(appCleanupRegistryProvider).cleanup());
    const auto& store = container.read(multiFirmwareSessionStoreProvider);
    ASSERT_EQ(store.preparedRows().size(), 1);
    EXPECT_EQ(store.preparedRows().front().devicePath(), kSecondPath);
    EXPECT_EQ(openCameras(), 1);

    container.read(multiFirmwareFlashingCamerasProvider).setDevicePaths({});
    await(container.read(appCleanupRegistryProvider).cleanup());
    EXPECT_TRUE(store.preparedRows().isEmpty());
    EXPECT_EQ(openCameras(), 0);
}

// The screen prepares its cameras one after another, which on a busy machine or with slow cameras
// goes on for a while: a window closed meanwhile has its clean-up run before the screen is done.
// Nothing the screen asks for afterwards opens a camera, so none is left open at the exit.
TEST_F(MultiFirmwareRunnerRoad, NoCameraIsOpenedForTheBatchAfterTheWindowsClose) {
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    auto liveHandles = [&] {
        ZantrisdkSimHandleStats stats{};
        handleStats(&stats);
        return stats.liveHandles;
    };
    const QList<QuorbelDiscoveredDevice> devices = discover();
    ASSERT_EQ(devices.size(), 2);
    const auto& prepare = container.read(prepareMultiFirmwareCameraUseCaseProvider);
    ASSERT_EQ(await(prepare(devices[0], false)).devicePath, kFirstPath);
    ASSERT_EQ(liveHandles(), 1);

    await(container.read(appCleanupRegistryProvider).cleanup());
    EXPECT_EQ(liveHandles(), 0);
    // The next camera of the screen's list, and the first one again.
    for (const QuorbelDiscoveredDevice& device : devices) {
        SCOPED_TRACE(device.devicePath.toStdString());
        try {
            await(prepare(device, false));
            ADD_FAILURE() << "prepared after the close";
        } catch (const std::exception& e) {
            EXPECT_TRUE(errorText(e).contains(MultiFirmwareLocalCameraPreparer::kCutOffMessage))
                << errorText(e).toStdString();
        }
        EXPECT_EQ(liveHandles(), 0);
    }
    EXPECT_TRUE(container.read(multiFirmwareSessionStoreProvider).preparedRows().isEmpty());
}

TEST_F(MultiFirmwareRunnerRoad, ACameraThatComesBackLastGetsItsOwnSensorFlashAndTheOtherIsNeverWritten) {
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    ASSERT_EQ(rows.size(), 2);
    // Only the first camera is selected; the second stays open beside it.
    const auto plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath});
    ASSERT_TRUE(plan.isUsable());
    ASSERT_EQ(plan.tasks.size(), 2);

    const QStringList events = run(plan.tasks);
    const QString all = events.join(QLatin1Char('\n'));
    EXPECT_TRUE(events.contains("Completed(/dev/video0,uvc)")) << all.toStdString();
    // This camera has no UVC controls, so the simulated SDK refuses its bridge reset: the task says so,
    // and the batch closes and releases the camera the reset left open (and streaming).
    EXPECT_TRUE(events.contains(
        "Completed(/dev/video0,sensor,UVC reset failed: Exception: Failed to reset UVC (code: -6))"))
        << all.toStdString();
    EXPECT_TRUE(events.contains("Message(/dev/video0,Re-preparing camera)"));
    EXPECT_EQ(events.last(), QStringLiteral("BatchCompleted"));
    EXPECT_FALSE(container.read(multiFirmwareSessionStoreProvider).get(kFirstPath));
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    ZantrisdkSimHandleStats stats{};
    handleStats(&stats);
    EXPECT_EQ(stats.openCameras, 1) << "only the second camera, which the batch did not touch";
    EXPECT_EQ(stats.streamingCameras, 0);

    const QList<RoadWrite> written = writes();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].target, QStringLiteral("usb_upgrade_with_program_mode"));
    EXPECT_EQ(written[0].sha256, *plan.tasks[0].artifact.sha256);
    EXPECT_EQ(written[1].sha256, *plan.tasks[1].artifact.sha256);
    for (const RoadWrite& w : written) EXPECT_EQ(w.devicePath, kFirstPath) << w.target.toStdString();

    // The first camera now answers with its new bridge, found where it came back.
    const QList<QuorbelDiscoveredDevice> after = discover();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].devicePath, kSecondPath);
    EXPECT_EQ(after[1].devicePath, kFirstPath);
}

// The batch downloads through the same catalogue client: a trickling artifact ends at the
// download's time limit, and a consumer that stops listening ends a download under way. Neither
// leaves a file behind or writes anything to a camera.
class MultiFirmwareRunnerRoadTrickle : public MultiFirmwareRunnerRoad {
protected:
    // The catalogue client with this download limit, and an artifact that trickles in.
    void useTrickleWithLimit(int downloadTimeoutMs) {
        const QString base = peer.baseUrl();
        container.overrideFactory(
            firmwareApiDatasourceProvider,
            std::function<std::unique_ptr<FirmwareApiDatasource>(ProviderContainer&)>(
                [base, downloadTimeoutMs](ProviderContainer& c) -> std::unique_ptr<FirmwareApiDatasource> {
                    FirmwareApiLimits limits;
                    limits.downloadTimeoutMs = downloadTimeoutMs;
                    return std::make_unique<FirmwareApiDatasourceImpl>(c.read(httpClientProvider), base,
                                                                       limits);
                }));
        fwpeer::Fault trickle{QStringLiteral("/files/*"), -1};
        trickle.trickleMs = 40;
        peer.setFaults({trickle});
    }
    QStringList files() const {
        QStringList out;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        return out;
    }
};

TEST_F(MultiFirmwareRunnerRoadTrickle, ATricklingDownloadEndsAtItsLimit) {
    useTrickleWithLimit(500);
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    const auto plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath});
    ASSERT_EQ(plan.tasks.size(), 2);

    const QStringList events = run(plan.tasks);
    const QString all = events.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(
        "Failed(/dev/video0,HttpException [transfer timeout]: The download took longer than 500 ms"))
        << all.toStdString();
    EXPECT_EQ(events.last(), QStringLiteral("BatchCompleted"));
    EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
    EXPECT_TRUE(writes().isEmpty());
}

// The download's limit is far beyond the wait here, so only leaving the batch can end it.
TEST_F(MultiFirmwareRunnerRoadTrickle, LeavingTheBatchEndsTheDownloadUnderWay) {
    constexpr int kLimitMs = 120000;
    useTrickleWithLimit(kLimitMs);
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    const auto plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath});
    ASSERT_EQ(plan.tasks.size(), 2);

    const auto& runner = container.read(runMultiFirmwareUpdateBatchUseCaseProvider);
    const int before = int(peer.requests().size());
    EventStream<MultiFirmwareBatchEvent> left = runner(plan.tasks, false);
    ASSERT_TRUE(waitUntil([&] { return peer.requests().size() > before; }));
    left.cancel();
    ASSERT_TRUE(waitUntil([&] { return peer.findChildren<QTcpSocket*>().isEmpty(); }, kLimitMs / 4));
    settle();
    EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
    EXPECT_TRUE(writes().isEmpty());
}

class MultiFirmwareRunnerRoadWithoutReturn : public MultiFirmwareRunnerRoad {
protected:
    int reenumerateMs() const override { return 30000; }
};

TEST_F(MultiFirmwareRunnerRoadWithoutReturn, ACameraThatDoesNotComeBackFailsItsTask) {
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    const auto plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath});
    ASSERT_EQ(plan.tasks.size(), 2);
    const QStringList events = run(plan.tasks);
    EXPECT_TRUE(events.contains("Failed(/dev/video0,Camera did not come back after the firmware update.)"))
        << events.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(events.contains("Started(/dev/video0,sensor)"));
    EXPECT_EQ(events.last(), QStringLiteral("BatchCompleted"));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_FALSE(container.read(multiFirmwareSessionStoreProvider).get(kFirstPath));
}

// A camera whose bridge flash stops reporting fails its task after the flash step limit and is
// released at once; the other camera of the batch is flashed as planned.
class MultiFirmwareRunnerRoadWithSilentFlash : public MultiFirmwareRunnerRoad {
protected:
    void SetUp() override {
        MultiFirmwareRunnerRoad::SetUp();
        container.overrideWith<const FirmwareFlashStepLimit>(
            firmwareFlashStepLimitProvider,
            std::make_shared<const FirmwareFlashStepLimit>(FirmwareFlashStepLimit{500}));
    }
    QString firstCameraFaults() const override {
        return QStringLiteral(R"({"upgradeUSBFirmwareWithProgramMode": {"stallAtProgress": 30}})");
    }
};

TEST_F(MultiFirmwareRunnerRoadWithSilentFlash, TheSilentCameraFailsAfterTheLimitAndIsReleased) {
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    ASSERT_EQ(rows.size(), 2);
    MultiFirmwareUpdatePlan plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath, kSecondPath});
    ASSERT_TRUE(plan.isUsable());
    // The bridge images only: the first camera's sensor task would never start anyway.
    plan.tasks.erase(
        std::remove_if(plan.tasks.begin(), plan.tasks.end(),
                       [](const MultiFirmwareUpdateTask& t) { return t.kind != FirmwareKind::uvc; }),
        plan.tasks.end());
    ASSERT_EQ(plan.tasks.size(), 2);

    const QStringList events = run(plan.tasks);
    const QString all = events.join(QLatin1Char('\n'));
    EXPECT_TRUE(events.contains(
        "Failed(/dev/video0,The camera reported no flash progress for 500 ms; the update was given up.)"))
        << all.toStdString();
    EXPECT_TRUE(events.contains("Completed(/dev/video6,uvc)")) << all.toStdString();
    EXPECT_EQ(events.last(), QStringLiteral("BatchCompleted"));

    // The silent camera's session is gone and its handle released; the other one was opened again.
    const auto& store = container.read(multiFirmwareSessionStoreProvider);
    EXPECT_FALSE(store.get(kFirstPath));
    ASSERT_TRUE(store.get(kSecondPath));
    ZantrisdkSimHandleStats stats{};
    handleStats(&stats);
    EXPECT_EQ(stats.openCameras, 1);
    EXPECT_EQ(stats.liveHandles, 1);
}

// Two cameras of one model in a batch share their name; only their unique id tells them apart. The
// first one's bridge restarts and, while it is away, another camera of that name takes its device
// path (the simulated SDK's presence knobs): its sensor image must not go to that camera.
class MultiFirmwareRunnerRoadWithTwins : public MultiFirmwareRunnerRoad {
protected:
    QString cameras() const override {
        const QString twin = QStringLiteral(R"(
            {"name": "HZC-AR0234-C", "devicePath": "%1", "interface": "USB", "headerVersion": 2,
             "bootdata": {"headerVersion": 2, "sensorFuseId": "%2"},
             "usbFirmwareVersion": "2.1.4", "sensorFirmwareVersion": "1.0.9", "mcuType": 0,
             "formats": [{"width": 640, "height": 480, "format": "MJPG"}]%3})");
        // The first discovery lists the first camera and its twin at /dev/video2; from the second on,
        // the third camera (same name, same path as the first) is listed in the first one's place.
        return twin.arg(kFirstPath, QStringLiteral("aaaa000000000001"),
                        QStringLiteral(R"(, "presence": {"absentFrom": 2, "absentCount": -1})")) +
               QLatin1Char(',') + twin.arg(kTwinPath, QStringLiteral("bbbb000000000002"), QString()) +
               QLatin1Char(',') +
               twin.arg(kFirstPath, QStringLiteral("cccc000000000003"),
                        QStringLiteral(R"(, "presence": {"absentFrom": 1, "absentCount": 1})"));
    }
    static inline const QString kTwinPath = QStringLiteral("/dev/video2");
};

TEST_F(MultiFirmwareRunnerRoadWithTwins, ACameraOfTheSameNameInTheFlashedOnesPlaceIsNeverWritten) {
    const QList<MultiFirmwareCameraRow> rows = prepareAll();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].deviceName, rows[1].deviceName);
    const auto& store = container.read(multiFirmwareSessionStoreProvider);
    EXPECT_EQ(store.get(kFirstPath)->context.uid, QStringLiteral("AAAA000000000001"));
    EXPECT_EQ(store.get(kTwinPath)->context.uid, QStringLiteral("BBBB000000000002"));
    const auto plan = MultiFirmwareUpdatePlanner().plan(rows, {kFirstPath, kTwinPath});
    ASSERT_TRUE(plan.isUsable());
    ASSERT_EQ(plan.tasks.size(), 4);

    const QStringList events = run(plan.tasks);
    const QString all = events.join(QLatin1Char('\n'));
    // The bridge image went in; opening the camera again finds the stranger and fails the task.
    EXPECT_TRUE(events.contains("Failed(/dev/video0,Camera did not come back after the firmware update.)"))
        << all.toStdString();
    EXPECT_FALSE(events.contains("Started(/dev/video0,sensor)")) << all.toStdString();
    // The twin's own bridge flash (its sensor task may be kept back by the first failure).
    EXPECT_TRUE(events.contains("Completed(/dev/video2,uvc)")) << all.toStdString();

    // One bridge image at the first path: the first camera's.
    QMap<QString, QStringList> targets;
    for (const RoadWrite& w : writes()) targets[w.devicePath] << w.target;
    EXPECT_EQ(targets.value(kFirstPath).join(QLatin1Char(',')),
              QStringLiteral("usb_upgrade_with_program_mode"));
    EXPECT_FALSE(store.get(kFirstPath)) << "the stranger at the path was not kept";
}

}  // namespace
}  // namespace zv::test
