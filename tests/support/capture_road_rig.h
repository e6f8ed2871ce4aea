#pragma once

// The road of snapshots and recordings of the main preview: the simulated camera SDK and the
// capture plug-ins through the real plug-in host, the main window's composition, the media folder
// in a temporary folder. Header-only: only test areas that link the application, the SDK package
// and see the SDK stand-in's frame_stats.h include it.
#include <memory>
#include <vector>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/workspace/workspace_composition.h"
#include "camera_preview/camera_selection_fixture.h"
#include "clipwright/clipwright.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "stillgrab/stillgrab.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {

// The camera session is released on the event loop after a container is disposed. Left pending, the
// release would reach the next test's simulation, whose handles are numbered from 1 again, and
// release its camera; a road test's tear-down therefore waits for it before shutting the host down.
inline bool waitUntilSimulatedSdkHoldsNoHandle(PluginHost& host, int timeoutMs = 10000) {
    auto stats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host.resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
    if (stats == nullptr) return false;
    return waitUntil(
        [&] {
            ZantrisdkSimHandleStats s{};
            stats(&s);
            return s.liveHandles == 0;
        },
        timeoutMs);
}

struct CaptureRoad {
    const char* dmaMode = "regular";       // how the cameras stream: "regular" or "dma" buffers
    QByteArray scenario;                   // the simulated SDK's cameras
    int cameras = 1;                       // the camera options the scenario makes
    QStringList plugins;                   // loaded after the SDK; "clipwright" records through this host
    std::shared_ptr<Stillgrab> stillgrab;  // in place of the image plug-in's, when given
};

// A fixture: startRoad() in the test (or its fixture's start), the tear-down releases the camera
// and shuts the host down. Every capture tool event is kept in `heard`.
class CaptureRoadRig : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(media.isValid() && sdkDir.isValid()); }

    void startRoad(const CaptureRoad& road) {
        qputenv("QZ_CAMERA_DMA_MODE", road.dmaMode);
        const QString loadError = loadSimulatedSdk(*host, sdkDir, road.scenario);
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        for (const QString& plugin : road.plugins) {
            QString error;
            ASSERT_TRUE(host->loadPlugin(plugin, &error)) << error.toStdString();
        }
        Framepost::useHost(host.get());
        frameStats = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        ASSERT_NE(frameStats, nullptr);

        composeWorkspace(container);
        container.overrideWith(pluginHostProvider, host);
        if (road.stillgrab) container.overrideWith(stillgrabProvider, road.stillgrab);
        if (road.plugins.contains(QStringLiteral("clipwright"))) {
            // This host's channel, whatever an earlier test left as the process-wide platform.
            container.overrideWith<ClipwrightPlatform>(clipwrightPlatformProvider,
                                                       std::make_shared<MethodChannelClipwright>(host.get()));
        }
        auto store = std::make_shared<InMemoryPreferenceStore>();
        store->setString("media_directory", media.path());
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        optionsWatch = options.watch();
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == road.cameras; }, 15000))
            << options.state().size();
        QObject::connect(&events(), &NotifierBase::changed, [this] { heard.push_back(events().state()); });
    }
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        optionsWatch = {};
        container.disposeAll();
        EXPECT_TRUE(waitUntilSimulatedSdkHoldsNoHandle(*host)) << "the camera handle outlived the test";
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    CaptureToolEventNotifier& events() { return container.read(captureToolEventProvider); }
    // Selects the camera, starts the preview and waits for it to be the capture target.
    void stream(const QString& camera = QStringLiteral("/dev/video0")) {
        await(container.read(cameraInformationNotifierProvider).selectCamera(camera));
        ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
        ASSERT_TRUE(
            waitUntil([&] { return container.read(currentCaptureTargetProvider).state().has_value(); }));
    }
    ZantrisdkSimFrameStats stats() const {
        ZantrisdkSimFrameStats s{};
        frameStats(&s);
        return s;
    }

    QTemporaryDir media;
    QTemporaryDir sdkDir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken optionsWatch;
    ZantrisdkSimFrameStatsFn frameStats = nullptr;
    std::vector<std::shared_ptr<const CaptureToolEvent>> heard;
};

}  // namespace zv::test
