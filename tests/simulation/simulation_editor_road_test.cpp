// The slot editor's capability check on the real road: the plug-in host with the simulated camera
// SDK (cameras whose on-sensor flag is on, off, that cannot be opened, or answer slowly), the
// application's providers, and a simulated Bralix camera on loopback. The SDK's write log and handle
// counters show what was opened and that nothing stays open.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"
#include "frame_stats.h"
#include "simulation_editor_fakes.h"
#include "support/bralix_camera_rig.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Camera 0 has its on-sensor profile on, camera 1 off, camera 2 cannot be opened, camera 3 answers
// its flag (on) slowly.
const char* const kEditorRoadScenario = R"({
  "timing": {"openMs": 10},
  "cameras": [
    {"name": "HZA-AR0144-C-0A", "devicePath": "/dev/video0", "ospFlag": 1},
    {"name": "HZA-AR0144-C-0B", "devicePath": "/dev/video2", "ospFlag": 0},
    {"name": "HZA-AR0144-C-0C", "devicePath": "/dev/video4", "ospFlag": 1,
     "faults": {"openCamera": {"completionError": "Sensor not responding"}}},
    {"name": "HZA-AR0144-C-0D", "devicePath": "/dev/video6", "ospFlag": 1,
     "faults": {"getOSPProfileFlag": {"delayMs": 400}}}
  ]
})";

class SimulationCameraContextRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString error = test::loadSimulatedSdk(*host, dir, kEditorRoadScenario);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        ASSERT_TRUE(handleStats && writeLog);
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        auto& discovery = container.read(quorbelDiscoveryStringListProvider);
        scanWatch = discovery.watch();
        ASSERT_TRUE(test::waitUntil([&] { return discovery.state().size() == 4; }));
        QList<CrossFeatureCameraOption> options;
        for (int i = 0; i < discovery.state().size(); ++i) {
            const auto device = QuorbelDiscoveredDevice::fromDiscoveryText(i, discovery.state().at(i));
            options << CrossFeatureCameraOption{
                device.devicePath,
                device.name,
                device.name,
                CameraType::local,
                std::make_shared<const DiscoveredLocalCamera>(device.name, device.devicePath),
                i};
        }
        rig.setCameras(options);
        rig.watchContext = [this](const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
            return simulationSlotEditorCameraContextProvider.watch(container, query);
        };
    }
    void TearDown() override {
        // Checks still running end their handles before the SDK goes.
        test::waitUntil([&] { return handles().liveHandles == 0; });
        scanWatch = {};
        container.disposeAll();
        host->shutdown();
    }

    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    // The write log's calls on a camera, in order.
    QStringList sdkCalls(const QString& devicePath) const {
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(writeLog()).array()) {
            const QJsonObject e = v.toObject();
            if (e.value("devicePath").toString() == devicePath) out << e.value("method").toString();
        }
        return out;
    }
    ResolveSimulationCameraConfigContextUseCase& resolve() {
        return container.read(resolveSimulationCameraConfigContextUseCaseProvider);
    }
    LocalSimulationCameraConfigRef localRef(int index) const {
        return {index, rig.options.state().at(index).id, rig.options.state().at(index).name};
    }

    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken scanWatch;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
    test::EditorRig rig{{}};
};

const QStringList kEditorRoadOpenAndClose{QStringLiteral("initializeCameraDevice"),
                                          QStringLiteral("openCamera"), QStringLiteral("closeCamera"),
                                          QStringLiteral("releaseCameraHandle")};

TEST_F(SimulationCameraContextRoadTest, LocalCheckOpensReadsAndClosesTheCamera) {
    struct Case {
        int index;
        const char* name;
        bool available;
    };
    for (const Case& c : {Case{0, "HZA-AR0144-C-0A", true}, Case{1, "HZA-AR0144-C-0B", false}}) {
        const auto context = test::await(resolve()(localRef(c.index)));
        // The name the camera reports, not the scan's text.
        EXPECT_EQ(context, (SimulationCameraConfigContext{QString::fromLatin1(c.name), true, c.available}))
            << c.name;
        EXPECT_EQ(sdkCalls(localRef(c.index).devicePath), kEditorRoadOpenAndClose) << c.name;
    }
    EXPECT_EQ(handles().liveHandles, 0);
    EXPECT_EQ(handles().openCameras, 0);
}

TEST_F(SimulationCameraContextRoadTest, CameraThatCannotBeOpenedFailsAndLeavesNoHandle) {
    EXPECT_ANY_THROW(test::await(resolve()(localRef(2))));
    const QStringList calls = sdkCalls(QStringLiteral("/dev/video4"));
    EXPECT_EQ(calls.first(), QStringLiteral("initializeCameraDevice"));
    EXPECT_TRUE(calls.contains(QStringLiteral("releaseCameraHandle")));
    EXPECT_EQ(handles().liveHandles, 0);
}

TEST_F(SimulationCameraContextRoadTest, ScanEntryNamingAnotherCameraOpensNothing) {
    LocalSimulationCameraConfigRef moved = localRef(1);
    moved.devicePath = QStringLiteral("/dev/video9");
    EXPECT_ANY_THROW(test::await(resolve()(moved)));
    EXPECT_TRUE(QJsonDocument::fromJson(writeLog()).array().isEmpty());
}

// The editor asks through the context family; releasing it mid-check still ends the camera.
TEST_F(SimulationCameraContextRoadTest, EditorReleasedMidCheckLeavesNoHandle) {
    auto editor = rig.editor(0);
    editor->selectCamera(3);
    ASSERT_TRUE(test::waitUntil([&] { return handles().openCameras == 1; }));
    ASSERT_TRUE(editor->state().isCheckingOspProfile);
    editor.reset();

    EXPECT_TRUE(test::waitUntil([&] { return handles().liveHandles == 0; }));
    EXPECT_EQ(sdkCalls(QStringLiteral("/dev/video6")), kEditorRoadOpenAndClose);
}

TEST_F(SimulationCameraContextRoadTest, EditorAppliesOnlyTheLastChosenCamerasAnswer) {
    rig.preferences.set(QStringLiteral("HZA-AR0144-C-0D"), {SimulationConfigType::ospProfile, {}});
    rig.preferences.set(QStringLiteral("HZA-AR0144-C-0A"), {SimulationConfigType::profile, 1});
    const auto editor = rig.editor(0);
    editor->selectCamera(3);
    ASSERT_TRUE(test::waitUntil([&] { return handles().openCameras == 1; }));
    editor->selectCamera(0);

    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    EXPECT_EQ(editor->state().selectedCameraUniqueId, QStringLiteral("/dev/video0"));
    EXPECT_EQ(editor->state().selectedConfigType, SimulationConfigType::profile);
    EXPECT_EQ(editor->state().selectedProfileIndex, 1);
    const SimulationSlotEditorState settled = editor->state();
    // The slow camera's answer arrives later and changes nothing.
    ASSERT_TRUE(test::waitUntil([&] { return handles().liveHandles == 0; }));
    test::settle();
    EXPECT_EQ(editor->state(), settled);
}

TEST_F(SimulationCameraContextRoadTest, BralixCheckReadsTheCamerasFlag) {
    test::BralixCameraRig bralix;
    ASSERT_TRUE(bralix.start());
    bralixsim::SimCamera* camera = bralix.sim().camera(0);
    const BralixSimulationCameraConfigRef ref{camera->address(), camera->httpPort(),
                                              QStringLiteral("fallback")};
    for (const auto& [flag, available] : {std::pair{"enabled", true}, std::pair{"disabled", false}}) {
        camera->state().ospFlag = QString::fromLatin1(flag);
        const auto context = test::await(resolve()(ref));
        EXPECT_EQ(context.isOspProfileConfigAvailable, available) << flag;
        EXPECT_EQ(context.deviceName, camera->state().deviceName.isEmpty() ? QStringLiteral("fallback")
                                                                           : camera->state().deviceName);
    }
}

}  // namespace
}  // namespace zv
