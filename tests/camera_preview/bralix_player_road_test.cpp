// The Bralix camera's picture in the preview section on the real road: the real selection and
// Bralix client start the simulated camera's stream on loopback, the player has the framepost
// stand-in in the real plug-in host decode its RTSP stream into the registry's texture.
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <gtest/gtest.h>

#include "camera_selection_fixture.h"
#include "core/async/clock.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"
#include "features/camera_preview/presentation/widgets/camera_preview_section.h"
#include "features/video_texture/data/services/plugin_video_texture_registry.h"
#include "features/video_texture/di/video_texture_providers.h"
#include "framepost/framepost.h"
#include "rtsp_video_server.h"
#include "sim_camera.h"
#include "support/bralix_camera_rig.h"

namespace zv::test {
namespace {

int framepostRtspWorkers() {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "framepost-rtsp") ++count;
    }
    return count;
}

TEST(BralixPlayerRoadTest, PlayShowsTheCamerasMovingPictureAndStopReleasesItsTexture) {
    BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    // A small stream keeps the camera's encoder cheap; the default formats stay offered.
    camera->state().formats = {bralixsim::StreamFormat{QStringLiteral("NV12"), 640, 360, 25}};
    ASSERT_TRUE(rig.start());
    // The camera's RTSP server answers as soon as its stream starts once GStreamer is set up.
    ASSERT_TRUE(BralixCameraRig::waitForVideoSetUp());

    auto host = std::make_shared<PluginHost>();
    QString error;
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &error)) << error.toStdString();
    Framepost::useHost(host.get());

    ManualClock clock;
    BralixSessionWaits waits;
    waits.wait = [&clock](int ms) -> QCoro::Task<void> {
        clock.advance(ms);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    ProviderContainer container;
    container.overrideWith(pluginHostProvider, host);
    container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                            std::make_shared<InMemoryPreferenceStore>());
    container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                             std::make_shared<IdleBackgroundDiscovery>());
    container.overrideFactory<StartStreamingSessionUseCase>(
        startStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StartStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                  waits);
        });
    container.overrideFactory<StopStreamingSessionUseCase>(
        stopStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StopStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                 waits);
        });
    auto& options = container.read(crossFeatureCameraOptionsProvider);
    WatchToken watch = options.watch();
    container.read(bralixProvider)
        .updateDiscoveredDevices({BralixEntity(BralixEntityFields{
            .ip = camera->address(), .deviceName = "bralix", .port = camera->httpPort()})});
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& o : options.state()) {
                if (o.id == camera->address()) return true;
            }
            return false;
        },
        15000));

    {
        QWidget window;
        window.resize(800, 600);
        auto* section = new CameraPreviewSection(container, &window);
        section->resize(800, 600);
        window.show();
        await(container.read(cameraInformationNotifierProvider).selectCamera(camera->address()));
        settle();
        auto* button = section->findChild<QToolButton*>(QStringLiteral("camera-preview-play-stop"));
        ASSERT_TRUE(button && button->isVisibleTo(section));

        button->click();
        ASSERT_TRUE(waitUntil([&] { return button->text() == "Stop"; }, 30000));
        BralixPlayer* player = section->bralixPlayer();
        ASSERT_TRUE(player);
        ASSERT_TRUE(waitUntil(
            [&] {
                auto* view = player->rtspTexture() ? player->rtspTexture()->running() : nullptr;
                return view && view->textureView()->framesDrawn() >= 3;
            },
            30000));
        BralixRtspTextureState* view = player->rtspTexture()->running();
        EXPECT_EQ(player->rtspTexture()->config().textureKey, "bralix-rtsp-" + camera->address());
        EXPECT_EQ(player->rtspTexture()->config().url, camera->rtspUrl());
        const QImage first = view->textureView()->lastFrame().copy();
        ASSERT_TRUE(waitUntil([&] { return view->textureView()->framesDrawn() >= 20; }, 30000));
        const QImage later = view->textureView()->lastFrame();
        EXPECT_FALSE(first.isNull());
        EXPECT_NE(first, later) << "the picture moves";
        EXPECT_EQ(framepostRtspWorkers(), 1);

        auto& registry =
            dynamic_cast<PluginVideoTextureRegistry&>(container.read(videoTextureRegistryProvider));
        EXPECT_EQ(registry.referenceCount("bralix-rtsp-" + camera->address()), 1);
        button->click();
        ASSERT_TRUE(waitUntil([&] { return button->text() == "Play"; }, 30000));
        EXPECT_TRUE(waitUntil(
            [&] {
                return registry.referenceCount("bralix-rtsp-" + camera->address()) == 0 &&
                       framepostRtspWorkers() == 0;
            },
            10000));
        EXPECT_EQ(player->rtspTexture(), nullptr);
    }
    watch = {};
    container.disposeAll();
    Framepost::useHost(nullptr);
    host->shutdown();
}

}  // namespace
}  // namespace zv::test
