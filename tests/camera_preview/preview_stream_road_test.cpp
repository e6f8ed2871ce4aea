// The main preview's start and stop on the real road: the plug-in host with the simulated camera SDK
// and the framepost stand-in, the real selection and the real Bralix client against the simulated
// Bralix camera on 127.0.0.2.

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/workspace/workspace_composition.h"
#include "camera_selection_fixture.h"
#include "core/async/clock.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_registry.h"
#include "embedder/texture_view.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/camera_preview/presentation/widgets/camera_preview_section.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/local_camera/di/streaming_providers.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "support/bralix_camera_rig.h"
#include "support/simulated_sdk_host.h"

namespace zv::test {
namespace {

// Both paths must match a devicePath in the camera list that SetUp hands to the simulated SDK,
// because the tests select cameras and look up streams and stored frames by these strings.
const QString kRoadCamera = QStringLiteral("/dev/video0");
const QString kFailingCamera = QStringLiteral("/dev/video2");

// SetUp loads both plug-ins into one host, puts that host into the provider container and waits
// for the two cameras to be offered. A test then selects a camera and drives the preview, checking
// the notifier's state against the counters read straight from the simulated SDK.
class PreviewStreamRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the SDK is loaded and before any provider is read, so that it is in place for
        // whatever reads it. It is process-wide, so TearDown unsets it for the tests that follow.
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        // The second camera's seventh grab fails with an internal error, which ends its stream.
        const QString loadError = loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}, "cameras": [
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]},
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video2", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}],
             "grabScript": [0, 0, 0, 0, 0, 0, -3]}]})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        // Framepost gets a plain pointer and no ownership, which is why TearDown sets it back to
        // null before the host shuts down.
        Framepost::useHost(host.get());
        // The lookup yields an untyped address, so the cast is only right while the plug-in's
        // function keeps the signature of the type in frame_stats.h. A missing symbol is caught by
        // the null checks below, before a test can call through it.
        frameStats = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        ASSERT_NE(frameStats, nullptr);
        ASSERT_NE(handleStats, nullptr);

        // The overrides come before the first read of the container. A provider built earlier
        // would already hold a different host or store.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        optionsWatch = options.watch();
        // The count must be exactly two, one for each camera in the list above. A further option
        // from any other source would make this wait run out instead of passing.
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 2; }, 15000)) << options.state().size();
    }
    // The order matters: the watch is let go before its container is disposed, the container
    // before Framepost loses its host, and the host shuts down last, when nothing the container
    // built can call into a plug-in any more.
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        optionsWatch = {};
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    // Each call takes a new snapshot of the plug-in's counters, so compare values only from one
    // returned struct when they must belong together.
    ZantrisdkSimFrameStats frames() const {
        ZantrisdkSimFrameStats s{};
        frameStats(&s);
        return s;
    }
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    // Waits until the selection has finished, so a test can check the preview's target on the next
    // line without polling.
    void select(const QString& id) {
        await(container.read(cameraInformationNotifierProvider).selectCamera(id));
    }

    // Members are destroyed in reverse order, so the directory the SDK was loaded with outlives
    // both the host and the container.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken optionsWatch;
    // These point into the loaded plug-in, so they may be called only between SetUp and the host's
    // shutdown.
    ZantrisdkSimFrameStatsFn frameStats = nullptr;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
};

TEST_F(PreviewStreamRoadTest, FramesReachTheTextureWithTheirRateShownAndAStopLeavesNothingOut) {
    select(kRoadCamera);
    ASSERT_TRUE(preview().state().target);
    int texturedFrames = 0;
    QObject::connect(&host->textures(), &TextureRegistry::frameAvailable, [&](qint64) { ++texturedFrames; });

    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    EXPECT_TRUE(preview().state().isStreaming);
    EXPECT_EQ(preview().state().localTextureDevicePath, kRoadCamera);
    EXPECT_TRUE(preview().isCurrentTargetStreaming());
    // The SDK's own count is checked beside the notifier's state, since the state alone could
    // claim a stream that the camera is not running.
    EXPECT_EQ(handles().streamingCameras, 1);
    // At the camera's nominal 30 fps ten frames take about a third of a second; the far larger
    // limit is there for a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return texturedFrames >= 10; }, 10000)) << texturedFrames;
    // A rate is shown; how close it comes to the camera's 30 fps depends on the machine's load and
    // is the benchmark's.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto fps = preview().state().latestFps;
            return fps && *fps > 0;
        },
        10000))
        << preview().state().latestFps.value_or(-1);

    EXPECT_TRUE(isSucceeded(await(preview().stopStreaming())));
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_FALSE(preview().state().latestFps);
    EXPECT_EQ(handles().streamingCameras, 0);
    EXPECT_EQ(handles().openCameras, 1) << "the camera stays open for the next start";
    // The buffer counts are read after settling, so that a frame still on its way when the stop
    // finished is not taken for a leak.
    settle();
    const ZantrisdkSimFrameStats f = frames();
    EXPECT_EQ(f.liveBuffers, 0);
    EXPECT_EQ(f.unknownFrees, 0);
    // Ten frames were seen at the texture above, so at least ten buffers must have been handed
    // out. This keeps the zero live buffers from passing merely because nothing was ever
    // delivered.
    EXPECT_GE(f.buffersHandedOut, 10);

    // Another camera chosen while the preview streams: the selection stops it first.
    ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
    ASSERT_EQ(handles().streamingCameras, 1);
    select(kFailingCamera);
    ASSERT_TRUE(preview().state().target);
    EXPECT_EQ(previewTargetId(*preview().state().target), kFailingCamera);
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_FALSE(preview().state().isLoading);
    // A stop caused by the selection is an ordinary one: it must leave neither an error text nor a
    // loading state on the newly chosen target.
    EXPECT_FALSE(preview().state().errorMessage);
    EXPECT_EQ(handles().streamingCameras, 0);
    settle();
    EXPECT_EQ(frames().liveBuffers, 0);
}

// The application's wiring: a firmware update stops the main preview when it streams the camera
// being updated, and only then.
class FirmwarePreviewStopRoadTest : public PreviewStreamRoadTest {
protected:
    // The application's wiring is composed while the container is still unread. The base SetUp
    // then adds its overrides and starts reading providers.
    void SetUp() override {
        composeWorkspace(container);
        PreviewStreamRoadTest::SetUp();
    }
    // Runs the stop inside the exclusive section and returns its answer. The section's action
    // yields no value, so the answer travels through a shared optional. It stays empty if the
    // action never got that far, and an empty optional equals neither true nor false, so the
    // comparisons in the test fail in that case too.
    std::optional<bool> askFirmwareStop(const QString& devicePath) {
        auto* access = &container.read(guardedFirmwareMainPreviewAccessProvider);
        auto stopped = std::make_shared<std::optional<bool>>();
        await(access->runExclusive(
            [access, devicePath, stopped] { return stopFor(access, devicePath, stopped); }));
        return *stopped;
    }
    // A static coroutine with parameters taken by value keeps its own copies in the coroutine
    // frame. Had the lambda itself been the coroutine, its captures would live in the closure
    // object and could be gone when the coroutine resumes.
    static QCoro::Task<void> stopFor(GuardedFirmwareMainPreviewAccess* access, QString devicePath,
                                     std::shared_ptr<std::optional<bool>> stopped) {
        auto stopping = access->stopPreviewInTransaction(std::move(devicePath));
        *stopped = co_await std::move(stopping);
    }
};

TEST_F(FirmwarePreviewStopRoadTest, TheUpdateStopsAStreamingPreviewOfItsCameraOnly) {
    select(kRoadCamera);
    ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
    ASSERT_EQ(handles().streamingCameras, 1);

    // The other camera is asked about first, while the preview still streams; after the matching
    // stop below, a false answer would no longer tell the two cameras apart.
    EXPECT_EQ(askFirmwareStop(kFailingCamera), false);
    EXPECT_TRUE(preview().state().isStreaming) << "another camera's update leaves the preview alone";

    EXPECT_EQ(askFirmwareStop(kRoadCamera), true);
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_FALSE(preview().state().isLoading);
    EXPECT_EQ(handles().streamingCameras, 0);
    EXPECT_EQ(askFirmwareStop(kRoadCamera), false) << "nothing left to stop";
}

// The start succeeds because the script's first six grabs return 0. The seventh returns -3, and
// that number must appear in the error text.
TEST_F(PreviewStreamRoadTest, AGrabErrorEndsTheStreamWithItsCode) {
    select(kFailingCamera);
    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    // Nothing in the test asks for a stop, so the state can only change through the stream's own
    // error path.
    ASSERT_TRUE(waitUntil([&] { return !preview().state().isStreaming; }, 10000));
    EXPECT_EQ(preview().state().errorMessage, "Streaming stopped with camera error code -3.");
    EXPECT_FALSE(preview().state().isLoading);
    EXPECT_FALSE(preview().isCurrentTargetStreaming());
    settle();
    // A fatal stop ends the engine's stream; the camera's own streaming is left as it is.
    EXPECT_FALSE(container.read(localCameraStreamOrchestratorProvider)
                     .isStreaming(LocalCameraStreamKey::main(kFailingCamera)));
    EXPECT_EQ(frames().liveBuffers, 0);
}

TEST_F(PreviewStreamRoadTest, WithSoftwareRenderingTheFrameStoreReceivesTheFrames) {
    // Must be set before the start, because the sinks are chosen then. TearDown unsets it even
    // when an assertion ends the test early.
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    select(kRoadCamera);
    auto& store = container.read(mainPreviewSoftwareRenderingFramesProvider);
    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    ASSERT_TRUE(waitUntil([&] { return store.state().contains(kRoadCamera); }, 10000));
    // Taken from the store once, so that all four checks look at the same frame while newer ones
    // go on replacing it.
    const auto frame = store.state().value(kRoadCamera);
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(frame->height, 120);
    EXPECT_EQ(frame->format, LocalCameraImageFormat::yuy2);
    // YUY2 packs two bytes per pixel, so a full frame without row padding is 160 * 120 * 2 = 38400
    // bytes.
    EXPECT_EQ(frame->bytes.size(), 160 * 120 * 2);

    EXPECT_TRUE(isSucceeded(await(preview().stopStreaming())));
    // Checked without a wait: the frame must be gone by the time the awaited stop returns.
    EXPECT_FALSE(store.state().contains(kRoadCamera));
    settle();
    EXPECT_EQ(frames().liveBuffers, 0);
}

TEST_F(PreviewStreamRoadTest, ThePreviewSectionsButtonPlaysAndStopsTheChosenCamera) {
    QWidget window;
    window.resize(800, 600);
    // The window owns the section as its parent and is itself a local, so the widgets are gone
    // before TearDown disposes the container they were built on.
    auto* section = new CameraPreviewSection(container, &window);
    section->resize(800, 600);
    window.show();
    // The children are found by type and object name together. Changing either in the widget makes
    // the lookup return null, which the assertion below reports.
    auto* button = section->findChild<QToolButton*>(QStringLiteral("camera-preview-play-stop"));
    auto* rate = section->findChild<QLabel*>(QStringLiteral("fpsDisplayText"));
    ASSERT_TRUE(button && rate);
    EXPECT_FALSE(button->isVisibleTo(section)) << "nothing to play without a camera";

    select(kRoadCamera);
    settle();
    ASSERT_TRUE(button->isVisibleTo(section));
    EXPECT_EQ(button->text(), "Play");
    // A click only sets the start going and returns, so the test polls the button's text instead
    // of checking it at once.
    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Stop"; }, 10000));
    // The view may not exist yet when polling begins, hence the null check before its frame count
    // is read.
    ASSERT_TRUE(waitUntil(
        [&] { return section->textureView() && section->textureView()->framesDrawn() >= 5; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The figure's nearness to the camera's rate is load's and the benchmark's.
            const QString text = rate->text();
            bool isNumber = false;
            // Skips the five characters of "FPS: ", so "FPS: 29.9" is read as 29.9. An empty label
            // gives an empty string, isNumber stays false and the wait goes on.
            const double shown = text.mid(5).toDouble(&isNumber);
            return text.startsWith("FPS: ") && isNumber && shown > 0;
        },
        10000))
        << rate->text().toStdString();

    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Play"; }, 10000));
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_EQ(rate->text(), "") << "no rate is shown for a stopped preview";
    EXPECT_EQ(handles().streamingCameras, 0);

    // Another camera chosen while it streams: the preview stops while the old session is still open.
    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Stop"; }, 10000));
    // Filled inside the listener at the first change from streaming to stopped, because after the
    // selection has finished the handle count can no longer show what was open at that moment. If
    // no such change happens it stays empty and does not compare equal to 1.
    std::optional<int> openAtStop;
    QObject context;
    preview().listen(&context, [&](const CameraPreviewState& previous, const CameraPreviewState& next) {
        if (previous.isStreaming && !next.isStreaming && !openAtStop) openAtStop = handles().openCameras;
    });
    select(kFailingCamera);
    EXPECT_EQ(openAtStop, 1);
    EXPECT_EQ(handles().streamingCameras, 0);
    EXPECT_EQ(button->text(), "Play");
}

// The Bralix camera's stream through the real session use cases, whose pauses move a manual clock;
// the simulated camera logs every request.
class PreviewBralixSessionRoadTest : public ::testing::Test {
protected:
    // The simulated camera starts first because its address and port are needed for the entity
    // offered below. The pauses are replaced before the first provider is read.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        camera = rig.camera();
        QObject::connect(camera, &bralixsim::SimCamera::requestHandled,
                         [this](const bralixsim::RequestRecord& r) {
                             // Each entry is the method, a space and the raw path, for example
                             // "GET /stream/status", so the tests can compare whole sequences in
                             // order.
                             requests << QString::fromLatin1(r.method + ' ' + r.rawPath);
                         });
        // The outer lambda is a plain function: it moves the clock during the call and returns the
        // task of an inner coroutine that captures nothing, so no coroutine frame depends on a
        // closure. A pause therefore costs no real time.
        waits.wait = [this](int ms) -> QCoro::Task<void> {
            clock.advance(ms);
            return []() -> QCoro::Task<void> { co_return; }();
        };
        useBralixSessionsWithWaits(container, waits);
        watch = container.read(crossFeatureCameraOptionsProvider).watch();
        ASSERT_TRUE(offerBralixCameras(
            container, {BralixEntity(BralixEntityFields{
                           .ip = camera->address(), .deviceName = "bralix", .port = camera->httpPort()})}));
        // A Bralix camera is selected by its address, where a local one is selected by its device
        // path.
        await(container.read(cameraInformationNotifierProvider).selectCamera(camera->address()));
        ASSERT_TRUE(preview().state().target);
        ASSERT_TRUE(std::holds_alternative<BralixPreviewTarget>(*preview().state().target));
        settle();
        // Drops whatever offering and selecting the camera caused, so that the exact lists in the
        // tests hold the preview's requests alone.
        requests.clear();
    }
    void TearDown() override {
        watch = {};
        container.disposeAll();
    }

    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }

    // Declared first and so destroyed last: the camera pointer below belongs to the rig and must
    // stay valid while the container's clients can still use it.
    BralixCameraRig rig;
    bralixsim::SimCamera* camera = nullptr;
    QStringList requests;
    ManualClock clock;
    BralixSessionWaits waits;
    ProviderContainer container;
    WatchToken watch;
};

TEST_F(PreviewBralixSessionRoadTest, AStartAndStopDriveTheSimulatedCamerasStream) {
    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    // The first status finds the stream off, which leads to the start request; the second follows
    // that request.
    EXPECT_EQ(requests, QStringList({"GET /stream/status", "POST /stream/start", "GET /stream/status"}));
    EXPECT_TRUE(preview().state().isStreaming);
    EXPECT_EQ(preview().state().bralixRtspUrl, camera->rtspUrl());
    EXPECT_EQ(preview().state().bralixPlayerGeneration, 1);
    EXPECT_FALSE(preview().state().localTextureDevicePath);
    EXPECT_TRUE(preview().isCurrentTargetStreaming());
    EXPECT_GT(clock.elapsedMs(), 0) << "the use cases' pauses went to the manual clock";

    EXPECT_TRUE(isSucceeded(await(preview().stopStreaming())));
    EXPECT_FALSE(preview().state().isStreaming);
    EXPECT_FALSE(preview().state().bralixRtspUrl);
    EXPECT_FALSE(preview().isCurrentTargetStreaming());
    // The Bralix repository's state is checked too, since it is kept apart from the preview's own
    // and could still say streaming.
    EXPECT_FALSE(
        container.read(bralixProvider).state().deviceStates.value(camera->address())->device.isStreaming());
}

// The window's close stops the camera's stream only when this run started it. A stream the camera
// already ran for another client when the preview took it over goes on for that client.
TEST_F(PreviewBralixSessionRoadTest, TheExitStopsOnlyAStreamThisRunStarted) {
    // stoppedAtExit is also the expected end state in reverse: a stream that was not stopped must
    // still be running at the camera and shown as streaming by the preview.
    struct Case {
        const char* name;
        bool runningBefore;
        QStringList startRequests;
        bool stoppedAtExit;
    };
    const Case cases[] = {
        {"started by this run",
         false,
         {"GET /stream/status", "POST /stream/start", "GET /stream/status"},
         true},
        {"already running for another client", true, {"GET /stream/status", "GET /stream/status"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed directly in the camera, without a request, so the preview can learn of the
        // running stream only from its status query. That is why the second case expects two GETs
        // and no POST.
        camera->state().running = c.runningBefore;
        requests.clear();
        ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
        EXPECT_EQ(requests, c.startRequests);
        ASSERT_TRUE(preview().state().isStreaming);

        requests.clear();
        await(container.read(appCleanupRegistryProvider).cleanup());
        // Only the stop request is looked for, so other requests made during the clean-up do not
        // matter.
        EXPECT_EQ(requests.contains("POST /stream/stop"), c.stoppedAtExit)
            << requests.join(", ").toStdString();
        EXPECT_EQ(camera->state().running, !c.stoppedAtExit);
        EXPECT_EQ(preview().state().isStreaming, !c.stoppedAtExit);
        // The next case starts from a stopped preview and camera.
        if (preview().state().isStreaming) ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
        // In the second case this also shows that an explicit stop, unlike the exit, does end a
        // stream that was running before the preview took it over.
        ASSERT_FALSE(camera->state().running);
    }
}

TEST(PreviewBralixRoadTest, ACameraWhoseDeviceStateVanishedStopsAsDoneAndCannotStart) {
    CameraPreviewStreamCoordinator::Collaborators use;
    // The lookup finds no device, the one condition under test. The stop has to treat it as
    // already done, while the start has to refuse.
    use.bralixDevice = [](const QString&) { return std::optional<BralixEntity>(); };
    // No session use cases: reaching them would crash the test.
    CameraPreviewStreamCoordinator coordinator(std::move(use));
    BralixPreviewTarget target;
    target.id = target.ip = QStringLiteral("127.0.0.2");
    target.port = 8080;
    EXPECT_NO_THROW(await(coordinator.stop(target, LocalCameraStreamStopReason::userRequested)));
    // Caught by hand rather than with a throw macro because the text is checked as well.
    try {
        await(coordinator.start(target));
        FAIL() << "a start without the camera's state must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: Selected Bralix is not available.");
    }
}

}  // namespace
}  // namespace zv::test
