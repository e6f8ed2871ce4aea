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
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"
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

// Network discovery stays off: the lists show the scan's cameras only.
class EditorRoadIdleDiscovery final : public BackgroundBralixDiscoveryService {
public:
    // Both callbacks are dropped, so no network device and no discovery error can reach the
    // container through this service.
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

// The container runs the application's providers over a plug-in host with the simulated SDK, while
// the rig supplies the editor's inputs. SetUp joins the two: the rig's camera options come from
// the container's scan, and its context watch is pointed at the container's provider.
class SimulationCameraContextRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The SDK has to be loaded before its symbols are resolved below and before the container
        // hands the host to the providers.
        const QString error = test::loadSimulatedSdk(*host, dir, kEditorRoadScenario);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The symbol is looked up by name and cast, so the compiler cannot check the signature:
        // the function type has to match what the plug-in exports.
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        ASSERT_TRUE(handleStats && writeLog);
        // All overrides are set before the first read of the container, so that the scan started
        // below already runs on this host.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<EditorRoadIdleDiscovery>());
        auto& discovery = container.read(quorbelDiscoveryStringListProvider);
        // The token is kept in a member so that the scan stays watched for the whole test;
        // TearDown drops it.
        scanWatch = discovery.watch();
        // The scan fills its list asynchronously. The tests address cameras by the fixed indexes 0
        // to 3, so all four scenario entries have to be there before the options are built.
        ASSERT_TRUE(test::waitUntil([&] { return discovery.state().size() == 4; }));
        QList<CrossFeatureCameraOption> options;
        // An entry's position in the scan becomes the option's local device index and its device
        // path becomes the id. Entry 1, for example, gives the id "/dev/video2" with index 1.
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
        // Editors made by the rig ask the container's context provider, so choosing a camera runs
        // a check against the simulated SDK instead of waiting for a scripted answer.
        rig.watchContext = [this](const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
            return simulationSlotEditorCameraContextProvider.watch(container, query);
        };
    }
    void TearDown() override {
        // Checks still running end their handles before the SDK goes.
        test::waitUntil([&] { return handles().liveHandles == 0; });
        // The order matters: the scan's watch ends first, then the providers are disposed, and
        // only then is the host they work on shut down.
        scanWatch = {};
        container.disposeAll();
        host->shutdown();
    }

    // Each call takes a new snapshot, which lets the waits poll it until a counter reaches the
    // expected value.
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    // The write log's calls on a camera, in order.
    QStringList sdkCalls(const QString& devicePath) const {
        // The log covers every camera, so it is parsed again on each call and filtered by device
        // path. Calls on one camera then cannot disturb the sequence expected of another.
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
        // The option's id is the device path, so localRef(1) is index 1 with "/dev/video2" and
        // "HZA-AR0144-C-0B".
        return {index, rig.options.state().at(index).id, rig.options.state().at(index).name};
    }

    // Members are destroyed in reverse order: the rig first, then the container, then the host,
    // and the directory used for loading the SDK last. Keep the directory declared before the
    // host.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken scanWatch;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
    // Starts without cameras; SetUp fills it from the scan.
    test::EditorRig rig{{}};
};

// The calls of one complete check, compared as a whole list, so an extra open or a lost release
// fails the test. Reading the flag is not part of the expected entries.
const QStringList kEditorRoadOpenAndClose{QStringLiteral("initializeCameraDevice"),
                                          QStringLiteral("openCamera"), QStringLiteral("closeCamera"),
                                          QStringLiteral("releaseCameraHandle")};

TEST_F(SimulationCameraContextRoadTest, LocalCheckOpensReadsAndClosesTheCamera) {
    struct Case {
        int index;
        const char* name;
        bool available;
    };
    // Camera 0 has flag 1 and camera 1 flag 0. Both must report that profiles are supported; only
    // the availability of the on-sensor profile differs.
    for (const Case& c : {Case{0, "HZA-AR0144-C-0A", true}, Case{1, "HZA-AR0144-C-0B", false}}) {
        const auto context = test::await(resolve()(localRef(c.index)));
        // The name the camera reports, not the scan's text.
        EXPECT_EQ(context, (SimulationCameraConfigContext{QString::fromLatin1(c.name), true, c.available}))
            << c.name;
        EXPECT_EQ(sdkCalls(localRef(c.index).devicePath), kEditorRoadOpenAndClose) << c.name;
    }
    // Both counters are needed: a camera that was closed while its handle was kept would still
    // show in the live handles.
    EXPECT_EQ(handles().liveHandles, 0);
    EXPECT_EQ(handles().openCameras, 0);
}

TEST_F(SimulationCameraContextRoadTest, CameraThatCannotBeOpenedFailsAndLeavesNoHandle) {
    // Camera 2 initialises, but its openCamera completes with an error, so the check has a handle
    // to give back although it never got an open camera.
    EXPECT_ANY_THROW(test::await(resolve()(localRef(2))));
    const QStringList calls = sdkCalls(QStringLiteral("/dev/video4"));
    // Only the first call and the release are required. Whether closeCamera is also called after a
    // failed open is left open here.
    EXPECT_EQ(calls.first(), QStringLiteral("initializeCameraDevice"));
    EXPECT_TRUE(calls.contains(QStringLiteral("releaseCameraHandle")));
    EXPECT_EQ(handles().liveHandles, 0);
}

TEST_F(SimulationCameraContextRoadTest, ScanEntryNamingAnotherCameraOpensNothing) {
    // Index 1 is still inside the scan, so a range check alone would accept it. The refusal has to
    // come from comparing the path with the entry at that index.
    LocalSimulationCameraConfigRef moved = localRef(1);
    moved.devicePath = QStringLiteral("/dev/video9");
    EXPECT_ANY_THROW(test::await(resolve()(moved)));
    // The whole log is checked and not one path's calls, because opening by index would have
    // touched "/dev/video2" and not the path asked for.
    EXPECT_TRUE(QJsonDocument::fromJson(writeLog()).array().isEmpty());
}

// The editor asks through the context family; releasing it mid-check still ends the camera.
TEST_F(SimulationCameraContextRoadTest, EditorReleasedMidCheckLeavesNoHandle) {
    // Camera 3 answers its flag only after 400 ms, which leaves a window where the camera is open
    // and the check still runs.
    auto editor = rig.editor(0);
    editor->selectCamera(3);
    ASSERT_TRUE(test::waitUntil([&] { return handles().openCameras == 1; }));
    // Proves that the window was hit. Had the answer already arrived, releasing the editor would
    // not test an interrupted check.
    ASSERT_TRUE(editor->state().isCheckingOspProfile);
    editor.reset();

    EXPECT_TRUE(test::waitUntil([&] { return handles().liveHandles == 0; }));
    EXPECT_EQ(sdkCalls(QStringLiteral("/dev/video6")), kEditorRoadOpenAndClose);
}

TEST_F(SimulationCameraContextRoadTest, EditorAppliesOnlyTheLastChosenCamerasAnswer) {
    // The two remembered choices differ from each other and from the default. An answer applied
    // for the wrong camera would therefore show as ospProfile instead of profile 1.
    rig.preferences.set(QStringLiteral("HZA-AR0144-C-0D"), {SimulationConfigType::ospProfile, {}});
    rig.preferences.set(QStringLiteral("HZA-AR0144-C-0A"), {SimulationConfigType::profile, 1});
    const auto editor = rig.editor(0);
    editor->selectCamera(3);
    // The second choice is made only once the slow camera is open, so that its check is really
    // under way when it is replaced.
    ASSERT_TRUE(test::waitUntil([&] { return handles().openCameras == 1; }));
    editor->selectCamera(0);

    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    EXPECT_EQ(editor->state().selectedCameraUniqueId, QStringLiteral("/dev/video0"));
    EXPECT_EQ(editor->state().selectedConfigType, SimulationConfigType::profile);
    EXPECT_EQ(editor->state().selectedProfileIndex, 1);
    const SimulationSlotEditorState settled = editor->state();
    // The slow camera's answer arrives later and changes nothing.
    ASSERT_TRUE(test::waitUntil([&] { return handles().liveHandles == 0; }));
    // No live handles only shows that the SDK side has ended; a late answer still gets time to
    // reach the editor before the states are compared.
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
        // The flag changes between two checks with the same reference, so the second pass also
        // shows that the first answer is not reused.
        camera->state().ospFlag = QString::fromLatin1(flag);
        const auto context = test::await(resolve()(ref));
        EXPECT_EQ(context.isOspProfileConfigAvailable, available) << flag;
        // The fallback name counts only when the camera reports an empty one; the expectation
        // follows the name the simulator holds.
        EXPECT_EQ(context.deviceName, camera->state().deviceName.isEmpty() ? QStringLiteral("fallback")
                                                                           : camera->state().deviceName);
    }
}

// The application's grid: a camera the grid put into slot 0 is slot 0's editor's baseline and is in
// use for slot 1.
TEST_F(SimulationCameraContextRoadTest, EditorAndCameraListFollowTheApplicationsGrid) {
    auto& grid = container.read(simulationGridNotifierProvider);
    SimulationGridStateSource& source = container.read(simulationGridStateSourceProvider);
    // Each call makes a separate list for the given slot over the application's grid, so the
    // editor of slot 0 and the list of slot 1 can disagree on whether the same camera is in use.
    const auto cameras = [&](int slot) {
        return std::make_shared<SimulationCameraSelectionNotifier>(
            slot, SimulationCameraSelectionNotifier::Sources{
                      rig.options, rig.displayNames, rig.loading, source, {}, {}});
    };
    const auto slot1List = cameras(1);
    // The rig's editors are not used here, because this one has to follow the application's grid
    // as its source of slots.
    SimulationSlotEditorController editor(
        0, {source, cameras(0), std::make_shared<SimulationSlotEditorCameraSelectionRevisionNotifier>(),
            [this](const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
                return simulationSlotEditorCameraContextProvider.watch(container, query);
            },
            container.read(resolveSimulationSlotEditorSelectionUseCaseProvider)});
    EXPECT_EQ(editor.state(), SimulationSlotEditorState{});

    test::await(grid.configureSlot(rig.options.state().at(0).identity, SimulationConfigType::defaultConfig, 0,
                                   std::nullopt, 0));
    ASSERT_TRUE(test::waitUntil([&] { return editor.state().selectedCameraUniqueId.has_value(); }));
    EXPECT_EQ(editor.state().selectedCameraIndex, 0);
    EXPECT_TRUE(slot1List->state().items.at(0).isInUse);
    // Labels count slots from 1, so the camera held by slot index 0 reads "slot 1".
    EXPECT_TRUE(slot1List->state().items.at(0).label.endsWith(QStringLiteral(" [in use - slot 1]")));
    // The slot holds the camera open; the editor's own check opens it once more and closes it again.
    ASSERT_TRUE(test::waitUntil([&] { return !editor.state().isCheckingOspProfile; }));
    EXPECT_EQ(editor.state().isOspProfileConfigAvailable, true);
    EXPECT_EQ(editor.state().selectedCameraDeviceName, QStringLiteral("HZA-AR0144-C-0A"));

    test::await(grid.clearSlot(0));
    EXPECT_TRUE(test::waitUntil([&] { return editor.state() == SimulationSlotEditorState{}; }));
    // Zero handles means that both the grid's own handle and the one from the editor's check have
    // been given back.
    EXPECT_TRUE(test::waitUntil([&] { return handles().liveHandles == 0; }));
}

// The dialog's families as the application wires them: the editor, its camera list and the
// matching-cameras action share the slot's entries and are gone once the last watcher lets go.
TEST_F(SimulationCameraContextRoadTest, DialogFamiliesOverTheApplicationsProviders) {
    auto editor = simulationSlotEditorProvider.watch(container, 1);
    auto cameras = simulationCameraSelectionProvider.watch(container, 1);
    // The four cameras come from the application's scan through the container; the rig's options
    // play no part in this test.
    ASSERT_TRUE(test::waitUntil([&] { return cameras->state().items.size() == 4; }));
    auto matching = simulationMatchingCameraActionProvider.watch(
        container, SimulationMatchingCameraActionQuery{1, SimulationSlotCameraDialogMode::add});
    // No camera is chosen yet, so there is no product to match and nothing would be affected.
    EXPECT_FALSE(matching->state().hasAffectedCameras());

    editor->selectCamera(0);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    EXPECT_EQ(editor->state().isOspProfileConfigAvailable, true);
    // The three other free cameras of the product would fill the first visible empty slots but 1.
    EXPECT_EQ(matching->state().affectedSlotIndexes, (QList<int>{0, 2, 3}));

    editor.reset();
    cameras.reset();
    // The matching action alone still watches the editor of slot 1, so dropping the two direct
    // watches must not end it.
    EXPECT_TRUE(simulationSlotEditorProvider.isAlive(container, 1));
    matching.reset();
    EXPECT_FALSE(simulationSlotEditorProvider.isAlive(container, 1));
    EXPECT_FALSE(simulationCameraSelectionProvider.isAlive(container, 1));
    // A new watch after the release starts from the default state: the earlier choice of camera 0
    // is not carried over.
    EXPECT_EQ(simulationSlotEditorProvider.watch(container, 1)->state(), SimulationSlotEditorState{});
}

}  // namespace
}  // namespace zv
