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
#include "support/log_capture.h"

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

// The simulated camera, the real plug-in host with framepost, and the container of the preview
// section with the camera listed.
class BralixPlayerRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A small stream keeps the camera's encoder cheap; the default formats stay offered.
        camera->state().formats = {bralixsim::StreamFormat{QStringLiteral("NV12"), 640, 360, 25}};
        ASSERT_TRUE(rig.start());
        // The camera's RTSP server answers as soon as its stream starts once GStreamer is set up.
        ASSERT_TRUE(BralixCameraRig::waitForVideoSetUp());

        QString error;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &error)) << error.toStdString();
        Framepost::useHost(host.get());
        waits.wait = [this](int ms) -> QCoro::Task<void> {
            clock.advance(ms);
            return []() -> QCoro::Task<void> { co_return; }();
        };
        container.overrideWith(pluginHostProvider, host);
        useBralixSessionsWithWaits(container, waits);
        watch = container.read(crossFeatureCameraOptionsProvider).watch();
        ASSERT_TRUE(offerBralixCameras(
            container, {BralixEntity(BralixEntityFields{
                           .ip = camera->address(), .deviceName = "bralix", .port = camera->httpPort()})}));
    }
    void TearDown() override {
        watch = {};
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    // The camera chosen in a shown preview section; answers its play button.
    QToolButton* showAndSelect(QWidget& window, CameraPreviewSection*& section) {
        window.resize(800, 600);
        section = new CameraPreviewSection(container, &window);
        section->resize(800, 600);
        window.show();
        await(container.read(cameraInformationNotifierProvider).selectCamera(camera->address()));
        settle();
        auto* button = section->findChild<QToolButton*>(QStringLiteral("camera-preview-play-stop"));
        EXPECT_TRUE(button && button->isVisibleTo(section));
        return button;
    }

    // The player's view has drawn `frames` pictures.
    static bool drawn(const BralixPlayer* player, qint64 frames) {
        auto* view = player && player->rtspTexture() ? player->rtspTexture()->running() : nullptr;
        return view && view->textureView()->framesDrawn() >= frames;
    }

    BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ManualClock clock;
    BralixSessionWaits waits;
    ProviderContainer container;
    WatchToken watch;
};

TEST_F(BralixPlayerRoadTest, PlayShowsTheCamerasMovingPictureAndStopReleasesItsTexture) {
    QWidget window;
    CameraPreviewSection* section = nullptr;
    QToolButton* button = showAndSelect(window, section);
    ASSERT_TRUE(button);

    // framepost writes a line to stderr for every RTSP session it opens.
    testing::internal::CaptureStderr();
    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Stop"; }, 30000));
    BralixPlayer* player = section->bralixPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return drawn(player, 3); }, 30000));
    BralixRtspTextureState* view = player->rtspTexture()->running();
    EXPECT_EQ(player->rtspTexture()->config().textureKey, "bralix-rtsp-" + camera->address());
    EXPECT_EQ(player->rtspTexture()->config().url, camera->rtspUrl());
    const QImage first = view->textureView()->lastFrame().copy();
    ASSERT_TRUE(waitUntil([&] { return view->textureView()->framesDrawn() >= 20; }, 30000));
    const QImage later = view->textureView()->lastFrame();
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(first, later) << "the picture moves";
    EXPECT_EQ(framepostRtspWorkers(), 1);
    auto& registry = dynamic_cast<PluginVideoTextureRegistry&>(container.read(videoTextureRegistryProvider));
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
    settle(500);  // a stale start after the stop would have begun by now
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log.count(QStringLiteral("RTSP session ") + camera->rtspUrl() + QStringLiteral(" opening")), 1)
        << "one session for the play and none after the stop:\n"
        << log.toStdString();
}

// A camera whose RTSP server listens only a moment after it said its stream started (a busy camera
// or computer): the player's first connection is refused, the next try plays, and nothing says it
// failed.
TEST_F(BralixPlayerRoadTest, AServerThatListensLateIsPlayedOnTheNextTry) {
    LogCapture logs;
    camera->state().rtspRefused = true;
    QWidget window;
    CameraPreviewSection* section = nullptr;
    QToolButton* button = showAndSelect(window, section);
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !logs.withPrefix(QStringLiteral("Bralix RTSP server busy (Cannot open ") +
                                    camera->rtspUrl() + QStringLiteral(": Connection refused)"))
                        .empty();
        },
        30000))
        << "the first connection is refused";
    // The server comes up while the player pauses before its next try.
    camera->state().rtspRefused = false;
    camera->syncVideo();
    ASSERT_NE(camera->video(), nullptr) << camera->videoError().toStdString();

    BralixPlayer* player = section->bralixPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] { return drawn(player, 3); }, 30000));
    EXPECT_EQ(player->rtspTexture()->config().url, camera->rtspUrl());
    EXPECT_FALSE(logs.find(QStringLiteral("Failed to start Bralix RTSP texture")));
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Bralix RTSP server busy")).size(), 1u);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Play"; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return framepostRtspWorkers() == 0; }, 10000));
}

}  // namespace
}  // namespace zv::test
