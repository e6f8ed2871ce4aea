// The main camera's whole road over the simulated SDK and the framepost stand-in: acquire, store,
// main preview, format change, a camera that stops answering, and the exit clean-up. The SDK's own
// counters show that nothing is left behind.
#include <atomic>
#include <memory>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Counts picture frames (not frame-rate reports); consumes nothing, so the orchestrator gives every buffer
// back.
class CountingSink : public LocalCameraFrameSink {
public:
    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override {
        ++starts;
        lastWidth = session.request.width;
        co_return;
    }
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override {
        // Other packet kinds, such as frame-rate reports, arrive through the same call; the cast
        // lets only regular picture packets count.
        if (dynamic_cast<const LocalCameraRegularFramePacket*>(&packet) != nullptr) ++frames;
        co_return;
    }
    QCoro::Task<> onStop(const LocalCameraStreamSession&) override {
        ++stops;
        co_return;
    }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent&) override { co_return; }
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

    std::atomic<int> frames{0};
    int starts = 0;
    int stops = 0;
    std::int64_t lastWidth = 0;
};

// Runs the real providers on a simulated SDK loaded through the plugin host. Only the host and the
// preference store are overridden, and the SDK's exported counters are read directly, past the
// code under test.
class MainPreviewRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two regular YUY2 formats; getHeaderVersion answers its first calls (camera preparation and
        // the first health check) and then never again.
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        const QString loadError =
            test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}, "cameras": [{
            "name": "Road camera", "devicePath": "/dev/video0", "interface": "USB",
            "formats": [{"width": 64, "height": 48, "framerate": 200, "format": "YUY2"},
                        {"width": 32, "height": 24, "framerate": 200, "format": "YUY2"}],
            "faults": {"getHeaderVersion": {"hang": true, "afterCalls": 2}}}]})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        // A raw pointer is handed over, so TearDown has to clear it before the host shuts down.
        Framepost::useHost(host.get());
        frameStats = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        // frames() and handles() call these pointers without a check, so a missing symbol has to
        // stop the test here.
        ASSERT_NE(frameStats, nullptr);
        ASSERT_NE(handleStats, nullptr);

        // The overrides come before the first read, because the datasource read below must already
        // be built on this host.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
    }
    // Runs even after a failed assertion in SetUp. The order matters: the container's services are
    // disposed while the plugins are still loaded, then Framepost lets go of the host, and only
    // then does the host shut down.
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    // Returns a copy of the counters at the moment of the call, so the test has to ask again after
    // each step it wants to judge.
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

    // Declared first and so destroyed last: the directory given to the SDK loader outlives both
    // the host and the container.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    ZantrisdkSimFrameStatsFn frameStats = nullptr;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
};

// One test walks through the whole life of a session, because the closing counter checks only mean
// something after the stream, the format change and the hang have all happened.
TEST_F(MainPreviewRoadTest, AcquireStreamChangeFormatHangAndCleanUpLeaveNothingBehind) {
    const QString device = QStringLiteral("/dev/video0");
    auto& store = container.read(localCameraMainSessionStoreProvider);
    auto& factory = container.read(localCameraMainSessionFactoryProvider);
    auto& service = container.read(mainLocalPreviewStreamServiceProvider);
    auto& orchestrator = container.read(localCameraStreamOrchestratorProvider);
    auto& bus = container.read(eventBusProvider);

    std::vector<std::shared_ptr<const MainLocalCameraFormatChangedEvent>> formatEvents;
    std::vector<std::shared_ptr<const LocalCameraUnhealthyDetectedEvent>> unhealthyEvents;
    // Serves as the context object for both subscriptions. It is declared after the vectors that
    // the handlers fill by reference, so it is destroyed before them.
    QObject listener;
    bus.on<MainLocalCameraFormatChangedEvent>(
        &listener,
        [&](std::shared_ptr<const MainLocalCameraFormatChangedEvent> e) { formatEvents.push_back(e); });
    bus.on<LocalCameraUnhealthyDetectedEvent>(
        &listener,
        [&](std::shared_ptr<const LocalCameraUnhealthyDetectedEvent> e) { unhealthyEvents.push_back(e); });

    // Acquire and store.
    store.mainLocalSession =
        test::await(factory.acquireMainSession({"Road camera", device, 0, "Road camera (/dev/video0)"}));
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(store.mainLocalSession->camera().selectedFormatIndex().has_value());
    const int firstIndex = *store.mainLocalSession->camera().selectedFormatIndex();
    // The camera offers two formats, so the other index is always the one not chosen: 0 gives 1,
    // and 1 gives 0.
    const int otherIndex = firstIndex == 0 ? 1 : 0;
    EXPECT_EQ(handles().openCameras, 1);

    // Main preview with a counting sink list.
    auto counting = std::make_shared<CountingSink>();
    int sinkBuilds = 0;
    // Each build returns the same sink, so starts, stops and frames add up across the restart,
    // while sinkBuilds counts how often a start asked for a list.
    auto sinkBuilder = [&](const MainLocalPreviewStreamSinkContext& context) {
        ++sinkBuilds;
        EXPECT_EQ(context.devicePath, device);
        EXPECT_FALSE(context.softwareRendering);
        return LocalCameraFrameSinkList{counting};
    };
    // Handed to the use case as its way to restart the preview; it goes through the same service
    // and sink builder as the first start.
    auto startPreview = [&]() -> QCoro::Task<> {
        auto started = service.start(sinkBuilder, device);
        co_await std::move(started);
    };
    // The path is a by-value parameter, so the coroutine frame owns it while the stop is awaited.
    auto stopPreview = [&](QString path) -> QCoro::Task<> {
        auto stopped = service.stop(path, LocalCameraStreamStopReason::formatChanged);
        co_await std::move(stopped);
    };
    const StartedMainLocalPreviewStream started = test::await(service.start(sinkBuilder, device));
    EXPECT_EQ(started.devicePath, device);
    EXPECT_EQ(started.cameraName, QStringLiteral("Road camera"));
    // Ten pictures show a steady flow and not just a successful start; the limit of 10000 ends the
    // wait if none arrive.
    ASSERT_TRUE(test::waitUntil([&] { return counting->frames >= 10; }, 10000));
    EXPECT_EQ(handles().streamingCameras, 1);

    // Another format: stop, set, health check, event, restart.
    ApplyMainLocalCameraStreamFormatUseCase apply(bus, container.read(localCameraMainSessionStoreProvider),
                                                  container.read(quorbelDeviceDatasourceProvider),
                                                  orchestrator, stopPreview, startPreview, 2000);
    // Awaiting the change covers the full sequence, so the event, the stored index and the restart
    // can be checked at once without further waiting.
    EXPECT_TRUE(test::await(apply.call(otherIndex))) << "the preview was streaming and was restarted";
    ASSERT_EQ(formatEvents.size(), 1u);
    EXPECT_EQ(formatEvents[0]->formatIndex(), otherIndex);
    EXPECT_EQ(store.mainLocalSession->camera().selectedFormatIndex(), otherIndex);
    // Two starts and one stop: the first start, the stop for the change, and the restart.
    EXPECT_EQ(counting->starts, 2);
    EXPECT_EQ(counting->stops, 1);
    // The count is taken after the restart and ten more are required, so pictures from the first
    // stream can't satisfy the check.
    const int framesBefore = counting->frames;
    ASSERT_TRUE(test::waitUntil([&] { return counting->frames >= framesBefore + 10; }, 10000))
        << "frames flow again";
    EXPECT_TRUE(orchestrator.isStreaming(LocalCameraStreamKey::main(device)));

    // The camera stops answering: unhealthy event, no restart.
    try {
        // The third getHeaderVersion call falls in this change and gets no answer, since the fault
        // lets only two through. The health check runs into the 2000 limit given to the use case,
        // and the change fails with an exception.
        test::await(apply.call(firstIndex));
        FAIL() << "a silent camera must fail the change";
    } catch (const CameraHealthCheckException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("did not complete within")))
            << e.message().toStdString();
    }
    ASSERT_EQ(unhealthyEvents.size(), 1u);
    EXPECT_EQ(unhealthyEvents[0]->devicePath(), device);
    EXPECT_EQ(unhealthyEvents[0]->operation(), QStringLiteral("format health check getHeaderVersion"));
    // Still the one event from the first change: a format whose health check failed is not
    // announced as changed.
    EXPECT_EQ(formatEvents.size(), 1u);
    EXPECT_FALSE(orchestrator.isStreaming(LocalCameraStreamKey::main(device))) << "no restart after a hang";
    // Unchanged since the restart, so the failed change never reached the start callback.
    EXPECT_EQ(counting->starts, 2);
    EXPECT_EQ(store.mainLocalSession->camera().selectedFormatIndex(), firstIndex)
        << "the camera runs the format it was last given";

    // Window closed: the exit clean-up releases the session.
    auto& cleanup = container.read(appCleanupRegistryProvider);
    // Awaited to the end, because the counters below are only meaningful once the session has been
    // released.
    test::await(cleanup.cleanup());
    EXPECT_FALSE(store.mainLocalSession.has_value());

    const ZantrisdkSimHandleStats h = handles();
    // The silent camera must be given back like any other: its handle, its open state and its
    // stream all have to be gone from the SDK's view.
    EXPECT_EQ(h.liveHandles, 0);
    EXPECT_EQ(h.openCameras, 0);
    EXPECT_EQ(h.streamingCameras, 0);
    const ZantrisdkSimFrameStats f = frames();
    // At least 20, because the test waited for ten pictures before the format change and ten more
    // after it. This also keeps the equality below from passing with nothing handed out.
    EXPECT_GE(f.buffersHandedOut, 20);
    EXPECT_EQ(f.buffersFreed, f.buffersHandedOut);
    // Counts returns that the SDK could not match to a buffer. Together with the equality above,
    // it rules out a missing free being hidden by a wrong one.
    EXPECT_EQ(f.unknownFrees, 0);
    EXPECT_EQ(f.liveBuffers, 0);
    EXPECT_EQ(f.liveFds, 0);
    // One list for the first start and one for the restart; the change that hung asked for none.
    EXPECT_EQ(sinkBuilds, 2);
}

}  // namespace
}  // namespace zv
