// The main preview's hand-off to the simulation grid on tab changes: a fake grid, the real preview
// command port and streaming engine over the simulated camera SDK.
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "camera_selection_fixture.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/camera_preview/presentation/providers/main_preview_tab_handoff_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_tab_transition_coordinator.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/simulation/di/simulation_providers.h"
#include "framepost/framepost.h"
#include "presentation/navigation/current_tab_provider.h"
#include "support/simulated_sdk_host.h"

namespace zv::test {
namespace {

// Both paths match the devicePath entries given to the simulated SDK in SetUp. They also serve as
// the camera id in select(), so a change here has to be made in the JSON as well.
const QString kHandoffCameraX = QStringLiteral("/dev/video0");
const QString kHandoffCameraY = QStringLiteral("/dev/video2");

// Holds a grid step until the test lets it go.
class HandoffGate : public QObject {
    Q_OBJECT
public:
    // Read when the exit step reaches the gate, so a test sets it before the click that starts
    // that step.
    bool held = false;
    void release() {
        // Cleared before the signal goes out, so an exit step that starts later passes straight
        // through instead of waiting for a signal that has already been sent.
        held = false;
        emit released();
    }
signals:
    void released();
};

// The grid as the hand-off sees it: writes each call down with whether the preview streamed then.
class FakeSimulationGrid final : public SimulationNotifier {
public:
    // Has to be set before the grid is entered, since calling an empty std::function throws. SetUp
    // fills it in.
    std::function<bool()> previewStreaming;
    QStringList calls;
    // Stays set after a failure, so each later entry fails too until a test resets it.
    std::optional<QString> failEnterWith;
    HandoffGate exitGate;

    QCoro::Task<void> handleSimulationTabEntered() override {
        // Written down before the possible throw, so a failed entry still shows in the calls
        // together with the preview's streaming state at that moment.
        calls << QStringLiteral("entered preview=") + textForm(previewStreaming());
        if (failEnterWith) throw StateError(*failEnterWith);
        // Makes this function a coroutine even though it awaits nothing, so the StateError above
        // is stored in the task and reaches the code that awaits it.
        co_return;
    }
    QCoro::Task<void> handleSimulationTabExited() override {
        // "exited" and "exit done" stand on either side of the gate. A list that ends in "exited"
        // therefore means that the step has begun and is still waiting.
        calls << QStringLiteral("exited");
        if (exitGate.held) {
            auto released = qCoro(&exitGate, &HandoffGate::released);
            co_await std::move(released);
        }
        calls << QStringLiteral("exit done");
    }
    void syncBralixCamera(const BralixEntity&) override {}
};

// A grid whose slots hold no local camera.
class NoSlotSessions final : public SimulationSlotSessionStore {
public:
    bool hasLocalSessionForDevicePath(const QString&) const override { return false; }
    QList<int> localSlotIndicesForDevicePath(const QString&) const override { return {}; }
};

// The real port, with every command written down.
class RecordingCommandPort final : public MainPreviewCommandPort {
public:
    using MainPreviewCommandPort::MainPreviewCommandPort;
    QStringList commands;

    QCoro::Task<PreviewCommandResult> start(bool allowWhileLoading) override {
        // Recorded before the real command runs, so ignored and failed commands are listed too and
        // an empty list means that neither plain command was tried through the port. Calls made
        // directly on the notifier do not appear.
        commands << QStringLiteral("start");
        return MainPreviewCommandPort::start(allowWhileLoading);
    }
    QCoro::Task<PreviewCommandResult> stop(bool keepLoading, LocalCameraStreamStopReason reason) override {
        // Reason and flag are both part of the text: a stop for targetChanged that does not keep
        // the preview busy reads "stop targetChanged keepLoading=false".
        commands << QStringLiteral("stop ") + memberName(reason) + QStringLiteral(" keepLoading=") +
                        textForm(keepLoading);
        return MainPreviewCommandPort::stop(keepLoading, reason);
    }
};

class MainPreviewTabHandoffTest : public ::testing::Test {
protected:
    // Loads the simulated SDK and the plugin first, then replaces providers, and reads the
    // container only after that, so that what it builds sees the fakes and the loaded host.
    void SetUp() override {
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        // Both cameras have the same name and format, so the device path is what tells X from Y in
        // these tests.
        const QString loadError = loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}, "cameras": [
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]},
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video2", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]}]})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        Framepost::useHost(host.get());

        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        container.overrideWith<SimulationNotifier>(simulationNotifierProvider, grid);
        container.overrideWith<SimulationSlotSessionStore>(
            simulationSlotSessionStoreProvider,
            std::unique_ptr<SimulationSlotSessionStore>(std::make_unique<NoSlotSessions>()));
        // A factory rather than a ready object, because the port needs the notifier of this very
        // container. It also keeps the created port in the fixture, where tests read its commands.
        container.overrideFactory<MainPreviewCommandPort>(
            mainPreviewCommandPortProvider, [this](ProviderContainer& c) {
                port = std::make_shared<RecordingCommandPort>(&c.read(cameraPreviewNotifierProvider));
                return port;
            });
        // Asks at the time of the call, so "entered preview=false" proves that the stream had
        // already ended when the grid was entered.
        grid->previewStreaming = [this] { return preview().state().isStreaming; };
        // The factory runs on this read. Without it the port member would still be null when the
        // tests look at its commands.
        container.read(mainPreviewCommandPortProvider);
        ASSERT_TRUE(port);
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        // Held in a member so that the watch lasts beyond SetUp. TearDown drops it before the
        // container is disposed.
        optionsWatch = options.watch();
        // Discovery finishes later than the read, so both cameras have to be listed before a test
        // selects one of them.
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 2; }, 15000)) << options.state().size();
    }
    void TearDown() override {
        // The simulated SDK outlives the container: close the camera so the next case can open it.
        await(container.read(cameraInformationNotifierProvider).clearSelection());
        qunsetenv("QZ_CAMERA_DMA_MODE");
        optionsWatch = {};
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    MainPreviewTabHandoffNotifier& handoff() { return container.read(mainPreviewTabHandoffNotifierProvider); }
    TabType tab() { return container.read(currentTabProvider).state(); }
    bool mainStreamRuns(const QString& path) {
        // Asks the streaming engine instead of the preview's state, so a test notices when the two
        // disagree.
        return container.read(localCameraStreamOrchestratorProvider)
            .isStreaming(LocalCameraStreamKey::main(path));
    }
    void select(const QString& id) {
        await(container.read(cameraInformationNotifierProvider).selectCamera(id));
    }
    // Brings a test to a running preview with an empty command list. The start goes directly to
    // the notifier, and whatever the selection sent through the port is cleared, so later entries
    // belong to the hand-off. A failed ASSERT leaves only this helper; the calling test carries
    // on.
    void streamPreviewOf(const QString& path) {
        select(path);
        ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
        ASSERT_TRUE(mainStreamRuns(path));
        port->commands.clear();
    }
    // Clicks as the home screen does: without waiting.
    void click(TabType to) {
        // The task is dropped without being awaited and the switch carries on by itself. On return
        // the tab has changed but the grid step may still be running, so callers poll for its
        // result.
        auto switching = container.read(mainPreviewTabTransitionCoordinatorProvider).switchTab(to);
    }
    void enterSimulation() {
        // Awaits the whole switch, including the preview stop and the grid's entry, so the results
        // can be checked straight afterwards.
        await(container.read(mainPreviewTabTransitionCoordinatorProvider).switchTab(TabType::simulation));
    }
    bool handoffSettled() {
        // A failed phase counts as settled, and so does the idle state before a step has begun.
        // Callers therefore also wait for a sign that the restart was sent, such as the "start"
        // command.
        return handoff().state().phase != MainPreviewHandoffPhase::exitingSimulation &&
               handoff().state().phase != MainPreviewHandoffPhase::restoringPreview &&
               !preview().state().isLoading;
    }

    // Members are destroyed in reverse order, so the directory is removed last, after the
    // container and the host.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken optionsWatch;
    std::shared_ptr<FakeSimulationGrid> grid = std::make_shared<FakeSimulationGrid>();
    std::shared_ptr<RecordingCommandPort> port;
};

// Follows one full round trip. Entering stops the stream and remembers the camera; leaving lets
// the grid finish its exit, then starts the same camera again and forgets it.
TEST_F(MainPreviewTabHandoffTest, AStreamingPreviewGoesToTheGridAndComesBackOnTheSameCamera) {
    streamPreviewOf(kHandoffCameraX);

    enterSimulation();
    EXPECT_EQ(tab(), TabType::simulation);
    EXPECT_EQ(port->commands, QStringList({"stop targetChanged keepLoading=false"}));
    EXPECT_EQ(grid->calls, QStringList({"entered preview=false"}))
        << "the preview stops before the grid starts";
    EXPECT_FALSE(mainStreamRuns(kHandoffCameraX));
    // The first two fields are the restore state: the preview was streaming, and on which camera.
    // They outlive the entry step because the exit step decides by them.
    EXPECT_EQ(handoff().state(),
              (MainPreviewHandoffState{true, kHandoffCameraX, MainPreviewHandoffPhase::idle, {}}));

    click(TabType::settings);
    EXPECT_EQ(tab(), TabType::settings) << "the tab changes before the hand-back";
    // Two commands are the stop from entering and the start from leaving. The start is recorded
    // before it has finished, hence the second condition.
    ASSERT_TRUE(waitUntil([&] { return port->commands.size() == 2 && handoffSettled(); }, 10000));
    EXPECT_EQ(grid->calls, QStringList({"entered preview=false", "exited", "exit done"}));
    EXPECT_EQ(port->commands.last(), "start");
    EXPECT_TRUE(preview().state().isStreaming);
    EXPECT_TRUE(mainStreamRuns(kHandoffCameraX));
    EXPECT_EQ(handoff().state(), MainPreviewHandoffState{}) << "idle with the restore state cleared";
}

// Covers the two reasons for not restarting: no stream when the simulation was entered, and a
// different camera selected on leaving. In both cases the restore state has to be cleared, or a
// later exit could act on it.
TEST_F(MainPreviewTabHandoffTest, NothingIsRestoredWithoutAStreamingPreviewOrAfterTheCameraChanged) {
    // Not streaming when entered: leaving starts nothing.
    select(kHandoffCameraX);
    enterSimulation();
    EXPECT_EQ(handoff().state(),
              (MainPreviewHandoffState{false, kHandoffCameraX, MainPreviewHandoffPhase::idle, {}}));
    click(TabType::tools);
    ASSERT_TRUE(waitUntil([&] { return grid->calls.contains("exit done"); }));
    // "exit done" is written before the hand-off decides about the restart, so a wrong start needs
    // this extra time to show up.
    settle();
    EXPECT_TRUE(port->commands.isEmpty()) << port->commands.join(", ").toStdString();
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_EQ(handoff().state(), MainPreviewHandoffState{});

    // Streaming X when entered, Y chosen meanwhile: no restart, restore state cleared.
    streamPreviewOf(kHandoffCameraX);
    grid->calls.clear();
    enterSimulation();
    ASSERT_TRUE(handoff().state().wasMainPreviewStreaming);
    select(kHandoffCameraY);
    // Drops whatever selecting Y sent through the port, so the check below concerns the exit step
    // alone.
    port->commands.clear();
    click(TabType::settings);
    ASSERT_TRUE(waitUntil([&] { return grid->calls.contains("exit done"); }));
    settle();
    EXPECT_TRUE(port->commands.isEmpty()) << port->commands.join(", ").toStdString();
    EXPECT_FALSE(mainStreamRuns(kHandoffCameraX));
    EXPECT_FALSE(mainStreamRuns(kHandoffCameraY));
    EXPECT_EQ(handoff().state(), MainPreviewHandoffState{});
}

TEST_F(MainPreviewTabHandoffTest, TheSameTabAndSwitchesOutsideSimulationRunNoStep) {
    streamPreviewOf(kHandoffCameraX);
    int handoffChanges = 0;
    QObject context;
    // Counts changes instead of comparing the final state, so a phase that came and went during
    // the switches would be noticed too.
    handoff().listen(
        &context, [&](const MainPreviewHandoffState&, const MainPreviewHandoffState&) { ++handoffChanges; });

    // labs comes twice in a row, to cover a click on the selected tab outside the simulation as
    // well.
    for (TabType to : {TabType::settings, TabType::tools, TabType::labs, TabType::labs, TabType::settings}) {
        await(container.read(mainPreviewTabTransitionCoordinatorProvider).switchTab(to));
        EXPECT_EQ(tab(), to);
    }
    settle();
    EXPECT_EQ(handoffChanges, 0);
    EXPECT_TRUE(grid->calls.isEmpty());
    EXPECT_TRUE(port->commands.isEmpty());
    EXPECT_TRUE(mainStreamRuns(kHandoffCameraX));

    enterSimulation();
    grid->calls.clear();
    await(container.read(mainPreviewTabTransitionCoordinatorProvider).switchTab(TabType::simulation));
    settle();
    EXPECT_TRUE(grid->calls.isEmpty()) << "clicking the selected tab queues nothing";
}

// No camera is selected here, so the calls show the order of the grid steps without a preview stop
// or restart among them.
TEST_F(MainPreviewTabHandoffTest, QuickClicksRunTheirStepsInClickOrder) {
    enterSimulation();
    grid->calls.clear();
    grid->exitGate.held = true;

    click(TabType::settings);
    click(TabType::simulation);
    // The tab follows the last click at once, although the exit step of the first click is still
    // held. The grid steps lag behind in a queue.
    EXPECT_EQ(tab(), TabType::simulation);
    settle();
    EXPECT_EQ(grid->calls, QStringList({"exited"})) << "the enter step waits for the exit step";
    EXPECT_EQ(handoff().state().phase, MainPreviewHandoffPhase::exitingSimulation);

    grid->exitGate.release();
    ASSERT_TRUE(waitUntil([&] { return grid->calls.size() == 3; }));
    EXPECT_EQ(grid->calls, QStringList({"exited", "exit done", "entered preview=false"}));
    // The grid records its entry before the hand-off has finished that step, so the idle phase
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return handoff().state().phase == MainPreviewHandoffPhase::idle; }));
}

// The grid fails after the preview has already stopped. The step must not lose the restore state,
// or the user would come back to a stopped preview.
TEST_F(MainPreviewTabHandoffTest, AFailedStepIsRecordedAndTheNextStepStillRestoresThePreview) {
    streamPreviewOf(kHandoffCameraX);
    grid->failEnterWith = QStringLiteral("grid unavailable");

    enterSimulation();
    EXPECT_EQ(handoff().state().phase, MainPreviewHandoffPhase::failed);
    EXPECT_EQ(textForm(handoff().state().phase), "MainPreviewHandoffPhase.failed");
    // "Bad state: " is what StateError puts in front of its text; the rest is the message given to
    // the fake.
    EXPECT_EQ(handoff().state().errorMessage, "Bad state: grid unavailable");
    EXPECT_TRUE(handoff().state().wasMainPreviewStreaming) << "kept, so leaving still restores";

    click(TabType::settings);
    // failEnterWith is still set, but leaving calls only the grid's exit, which does not look at
    // it.
    ASSERT_TRUE(waitUntil([&] { return port->commands.contains("start") && handoffSettled(); }, 10000));
    EXPECT_EQ(handoff().state(), MainPreviewHandoffState{}) << "the new step cleared the error";
    EXPECT_TRUE(preview().state().isStreaming);
    EXPECT_TRUE(mainStreamRuns(kHandoffCameraX));
}

}  // namespace
}  // namespace zv::test

#include "main_preview_tab_handoff_test.moc"
