// The grid's notifier on the real road, as the application composes it: the plug-in host with the
// simulated camera SDK (the grid's scenario), the framepost stand-in, a simulated Bralix camera on
// loopback, the real main preview and its tab handoff, and the activity log. The SDK's counters show
// what is left open.
#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/providers/feature_user_event_log_bridges.h"
#include "app/providers/user_event_log_bridge_provider.h"
#include "app/workspace/simulation_composition.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_tab_transition_coordinator.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/simulation/di/simulation_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "simulation_assign_fakes.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/private_home.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

constexpr int kNotifierRoadCameras = 8;
const QString kNotifierRoadPreviewCamera = QStringLiteral("/dev/video0");

// The grid's scenario; the camera of devicePath leaves discovery from the call absentFrom on.
QByteArray notifierRoadScenario(const QString& leavingPath = {}, int absentFrom = 0) {
    QFile file(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonObject scenario = QJsonDocument::fromJson(file.readAll()).object();
    if (!leavingPath.isEmpty()) {
        QJsonArray cameras = scenario.value("cameras").toArray();
        for (auto&& value : cameras) {
            QJsonObject camera = value.toObject();
            if (camera.value("devicePath").toString() != leavingPath) continue;
            camera.insert("presence", QJsonObject{{"absentFrom", absentFrom}, {"absentCount", -1}});
            value = camera;
        }
        scenario.insert("cameras", cameras);
    }
    return QJsonDocument(scenario).toJson();
}

// No network discovery: the test names its Bralix camera itself.
class NotifierRoadIdleBralixDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

class SimulationNotifierRoadTest : public ::testing::Test {
protected:
    void load(const QByteArray& scenario) {
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        ASSERT_FALSE(scenario.isEmpty());
        const QString error = test::loadSimulatedSdk(*host, dir, scenario);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        Framepost::useHost(host.get());
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        ASSERT_NE(handleStats, nullptr);
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        container.overrideWith<BackgroundBralixDiscoveryService>(
            backgroundBralixDiscoveryServiceProvider, std::make_shared<NotifierRoadIdleBralixDiscovery>());
        composeSimulation(container);
        registerFeatureUserEventLogBridges(container);
        container.read(appUserEventLogBridgeProvider);
        loaded = true;
    }
    void TearDown() override {
        if (loaded) {
            test::await(container.read(cameraInformationNotifierProvider).clearSelection());
            // The window's close path.
            test::await(grid().shutDown());
        }
        watch = {};
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
        qunsetenv("QZ_CAMERA_DMA_MODE");
    }

    // The road's cameras and the Bralix camera up, every camera offered for the slots.
    void startCameras() {
        load(notifierRoadScenario());
        ASSERT_TRUE(bralix.start());
        ASSERT_TRUE(test::BralixCameraRig::waitForVideoSetUp());
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        watch = options.watch();
        ASSERT_TRUE(test::waitUntil([&] { return options.state().size() == kNotifierRoadCameras; }, 15000));
    }

    SimulationGridNotifier& grid() { return container.read(simulationGridNotifierProvider); }
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    // Stream All, until the one configured slot streams with a warning: its lines.
    void streamAllUntilAWarning(QStringList* lines) {
        test::await(grid().streamAll());
        ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 1 && grid().state().warning(); }, 15000))
            << grid().state().error().value_or("").toStdString();
        *lines = grid().state().warning()->split('\n');
    }
    int streamingSlots() {
        int n = 0;
        for (const auto& slot : grid().state().slotList()) n += slot->isStreaming() ? 1 : 0;
        return n;
    }
    // The local camera of a discovery index, as the assignment dialog offers it.
    SimulationCamera localCamera(int index) {
        const QStringList found = container.read(quorbelDiscoveryStringListProvider).state();
        const auto device = QuorbelDiscoveredDevice::fromDiscoveryText(index, found.at(index));
        return test::localOption(device.name, device.devicePath);
    }
    SimulationCamera bralixCamera() {
        BralixEntityFields fields;
        fields.ip = bralix.address();
        fields.port = bralix.httpPort();
        fields.deviceName = QStringLiteral("road");
        return std::make_shared<const BralixEntity>(fields);
    }
    void configure(int slotIndex, SimulationCamera camera, std::optional<int> localDeviceIndex) {
        test::await(grid().configureSlot(std::move(camera), SimulationConfigType::defaultConfig,
                                         localDeviceIndex, std::nullopt, slotIndex));
        ASSERT_TRUE(test::waitUntil([&] { return !grid().state().slotList().at(slotIndex)->isEmpty(); }))
            << grid().state().error().value_or("").toStdString();
    }
    QStringList simulationLog() {
        QStringList out;
        const auto& entries = container.read(userEventLogProvider).entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->source == QStringLiteral("Simulation")) out << it->message;
        }
        return out;
    }

    test::PrivateHome home;
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    test::BralixCameraRig bralix;
    ProviderContainer container;
    WatchToken watch;
    bool loaded = false;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
};

TEST_F(SimulationNotifierRoadTest, ThreeSlotsStreamAndFollowTheMainPreviewAcrossTheTab) {
    ASSERT_NO_FATAL_FAILURE(startCameras());

    configure(0, localCamera(0), 0);
    configure(1, localCamera(1), 1);
    configure(2, bralixCamera(), std::nullopt);
    EXPECT_EQ(handles().openCameras, 2);

    test::await(grid().streamAll());
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 3; }, 15000))
        << grid().state().error().value_or("").toStdString();
    EXPECT_EQ(handles().streamingCameras, 2);
    test::await(grid().stopAll());
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 0; }));

    // The main preview streams the camera of slot 0; entering the tab hands it to the grid.
    test::await(container.read(cameraInformationNotifierProvider).selectCamera(kNotifierRoadPreviewCamera));
    auto& preview = container.read(cameraPreviewNotifierProvider);
    ASSERT_TRUE(isSucceeded(test::await(preview.startStreaming())));
    auto& tabs = container.read(mainPreviewTabTransitionCoordinatorProvider);
    test::await(tabs.switchTab(TabType::simulation));
    EXPECT_FALSE(preview.state().isStreaming);
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 3; }, 15000))
        << grid().state().error().value_or("").toStdString();
    EXPECT_EQ(handles().streamingCameras, 2);

    test::await(tabs.switchTab(TabType::settings));
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 0 && preview.state().isStreaming; }, 15000));
    EXPECT_EQ(handles().streamingCameras, 1);

    const QString cam0 = QStringLiteral("HZA-AR0144-C-52716");
    const QString cam1 = QStringLiteral("HZA-AR0144-C-8047D");
    const QString net = grid().state().slotList().at(2)->camera()->displayName();
    const QStringList log = simulationLog();
    // Assigned; Stream All; Stop All, each slot its own entry; entering the tab (which reads each
    // configuration again and streams) and leaving it (which stops) one entry each.
    ASSERT_EQ(log.size(), 11) << log.join(" | ").toStdString();
    const auto each = [&](const QString& phrase) {
        return QStringList{"Slot 1 " + phrase + " " + cam0 + ".", "Slot 2 " + phrase + " " + cam1 + ".",
                           "Slot 3 " + phrase + " " + net + "."};
    };
    const QList<QStringList> expected{each("assigned to"), each("started streaming"),
                                      each("stopped streaming")};
    for (int group = 0; group < expected.size(); ++group) {
        QStringList actual = log.mid(3 * group, 3);
        actual.sort();
        EXPECT_EQ(actual.join(" | ").toStdString(), expected[group].join(" | ").toStdString()) << group;
    }
    EXPECT_EQ(log.mid(9),
              (QStringList{QStringLiteral("Simulation tab shown: 3 slots streaming again."),
                           QStringLiteral("Simulation tab left: 3 slots stopped until it is shown "
                                          "again.")}));

    // The window closes while the grid streams: the clean-up leaves no stream and no open camera.
    test::await(tabs.switchTab(TabType::simulation));
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 3; }, 15000));
    test::await(container.read(appCleanupRegistryProvider).cleanup());
    EXPECT_EQ(handles().streamingCameras, 0);
    EXPECT_EQ(handles().openCameras, 0);
    EXPECT_EQ(handles().liveHandles, 0);
    EXPECT_FALSE(
        test::await(
            container.read(bralixRepositoryProvider).getStreamStatus(bralix.address(), bralix.httpPort()))
            .running);
}

// Two local cameras and the Bralix camera streaming in slots 1, 6 and 8; 2 x 2 moves the last two to
// slots 2 and 3, where they stream on by themselves: the SDK still streams exactly the two cameras it
// has open, the Bralix camera's stream ran on, and nothing is kept under the slots they left.
TEST_F(SimulationNotifierRoadTest, ALayoutChangeKeepsTheMovedSlotsStreamingUnderTheirNewSlots) {
    ASSERT_NO_FATAL_FAILURE(startCameras());
    configure(0, localCamera(0), 0);
    configure(5, localCamera(1), 1);
    configure(7, bralixCamera(), std::nullopt);
    test::await(grid().streamAll());
    ASSERT_TRUE(test::waitUntil([&] { return streamingSlots() == 3; }, 15000))
        << grid().state().error().value_or("").toStdString();
    const QString movedLocal = simulationCameraId(*grid().state().slotList().at(5)->camera());

    test::await(grid().setLayout(SimulationLayoutType::simulation4));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto& pool = grid().state().slotList();
            return pool.at(0)->isStreaming() && pool.at(1)->isStreaming() && pool.at(2)->isStreaming() &&
                   !grid().state().isBusy();
        },
        15000))
        << grid().state().error().value_or("").toStdString();
    EXPECT_FALSE(grid().state().error().has_value()) << grid().state().error()->toStdString();
    EXPECT_EQ(simulationCameraId(*grid().state().slotList().at(1)->camera()), movedLocal);
    EXPECT_EQ(simulationCameraId(*grid().state().slotList().at(2)->camera()), bralix.address());
    EXPECT_EQ(handles().openCameras, 2);
    EXPECT_EQ(handles().streamingCameras, 2);
    QList<int> sessions = container.read(simulationSlotSessionStoreImplProvider).slotIndices();
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(sessions, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(
        test::await(
            container.read(bralixRepositoryProvider).getStreamStatus(bralix.address(), bralix.httpPort()))
            .running);

    test::await(grid().shutDown());
    EXPECT_EQ(handles().streamingCameras, 0);
    EXPECT_EQ(handles().openCameras, 0);
}

// A slot's profile asks values of a camera that has no image controls at all: its start warns,
// naming the slot and each value the profile sets by hand as a control the camera lacks, and the log
// has one warning line beside the activation's.
TEST_F(SimulationNotifierRoadTest, AProfileTheSlotsCameraHasNoControlsForWarnsNamingEachValue) {
    ASSERT_NO_FATAL_FAILURE(startCameras());
    const SimulationCamera camera = localCamera(0);
    CompleteProfile far;
    far.profileName = QStringLiteral("GridFar");
    far.productName = QStringLiteral("HZA-AR0144-C");
    far.profileVersion = QStringLiteral("2");
    far.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
    far.controlMode = ControlMode::isp;
    far.cameraProfile = {1280, 720, 30, QStringLiteral("YUY2")};
    far.ispSettings.saturation = 100000;
    far.ispSettings.exposureMode = 1;
    far.ispSettings.whiteBalanceMode = 1;
    test::await(container.read(profileRepositoryProvider)
                    .saveProfileCollection({QStringLiteral("HZA-AR0144-C-52716"), {far}, 0}));
    test::await(grid().configureSlot(camera, SimulationConfigType::profile, 0, 0, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !grid().state().slotList().at(0)->isEmpty(); }))
        << grid().state().error().value_or("").toStdString();

    test::LogCapture logs;
    QStringList lines;
    ASSERT_NO_FATAL_FAILURE(streamAllUntilAWarning(&lines));
    EXPECT_EQ(lines.value(0),
              "Slot 1: profile \"GridFar\" activated, but the camera did not take every value:");
    // Every image value but those the profile's auto exposure and auto white balance control.
    EXPECT_EQ(lines.size(), 1 + 18) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Saturation: 100000 asked, the camera has no such control"));
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.endsWith(" asked, the camera has no such control")) << line.toStdString();
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Profile \"GridFar\" activated on ")).size(), 1u);
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Activated profile \"GridFar\" on ")).size(), 1u);
}

// A network camera's slot whose profile is in UVC mode (Pan 7200, Tilt 3600), a mode the camera
// lacks: its start warns, naming the slot and each value as a control the camera lacks, once in the
// log; the slot streams.
TEST_F(SimulationNotifierRoadTest, ANetworkSlotsProfileInAModeTheCameraLacksWarnsNamingEachValue) {
    ASSERT_NO_FATAL_FAILURE(startCameras());
    const SimulationCamera camera = bralixCamera();
    CompleteProfile uvc =
        test::await(container.read(profileActivationRepositoryProvider).loadOspProfile(camera, std::nullopt));
    uvc.profileName = QStringLiteral("GridUvc");
    uvc.controlMode = ControlMode::uvc;
    uvc.uvcSettings.pan = 7200;
    uvc.uvcSettings.tilt = 3600;
    uvc.uvcSettings.exposureMode = 1;
    uvc.uvcSettings.whiteBalanceMode = 1;
    // Under the name the camera reports, which the slot's record takes at assignment.
    test::await(container.read(profileRepositoryProvider)
                    .saveProfileCollection({bralix.camera()->state().deviceName, {uvc}, 0}));
    test::await(grid().configureSlot(camera, SimulationConfigType::profile, std::nullopt, 0, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !grid().state().slotList().at(0)->isEmpty(); }))
        << grid().state().error().value_or("").toStdString();

    test::LogCapture logs;
    QStringList lines;
    ASSERT_NO_FATAL_FAILURE(streamAllUntilAWarning(&lines));
    EXPECT_EQ(lines.value(0),
              "Slot 1: profile \"GridUvc\" activated, but the camera did not take every value:");
    EXPECT_EQ(lines.size(), 1 + 11) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Pan: 7200 asked, the camera has no such control"));
    EXPECT_TRUE(lines.contains("Tilt: 3600 asked, the camera has no such control"));
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.endsWith(" asked, the camera has no such control")) << line.toStdString();
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Profile \"GridUvc\" activated on ")).size(), 1u);
}

TEST_F(SimulationNotifierRoadTest, ACameraLeavingDiscoveryIsClearedOnceAndGivesItsHandleBack) {
    // The camera of discovery index 1 is gone from the second scan on.
    load(notifierRoadScenario(QStringLiteral("/dev/video2"), 2));
    auto& discovery = container.read(quorbelDiscoveryStringListProvider);
    {
        // Assigned within the first scan's interval; the next scan runs with the next watch.
        WatchToken first = discovery.watch();
        ASSERT_TRUE(test::waitUntil([&] { return discovery.state().size() == kNotifierRoadCameras; }));
        configure(1, localCamera(1), 1);
        configure(3, localCamera(3), 3);
    }
    ASSERT_EQ(handles().openCameras, 2);
    int clearedEvents = 0;
    QObject context;
    container.read(eventBusProvider).on<SimulationSlotClearedEvent>(&context, [&](auto e) {
        if (e->slotIndex() == 1) ++clearedEvents;
    });

    auto& scan = container.read(quorbelDeviceScanProvider);
    watch = scan.watch();
    ASSERT_TRUE(test::waitUntil([&] { return grid().state().slotList().at(1)->isEmpty(); }, 10000));
    // Later scans still miss it; the slot is not cleared again.
    const int deliveries = scan.state().deliveries;
    ASSERT_TRUE(test::waitUntil([&] { return scan.state().deliveries >= deliveries + 2; }, 10000));
    EXPECT_EQ(clearedEvents, 1);
    EXPECT_EQ(handles().openCameras, 1);
    EXPECT_FALSE(grid().state().slotList().at(3)->isEmpty());
    const QStringList log = simulationLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Slot 2 was cleared."))) << log.join(" | ").toStdString();
}

}  // namespace
}  // namespace zv
