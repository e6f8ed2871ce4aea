/*
 * Runs the IMU support check, the sample reads and the 3D view against a simulated SDK that a real
 * PluginHost loads, with no fake repository in between. Each test gets a fresh host and container
 * from the fixture, opens a scenario camera as the main session, and then asks the repository or
 * the viewer about its device path. Results are judged from three sides: the returned values, the
 * log lines, and the SDK's own record of the calls it received. The main session has to be open
 * first, because the repository finds the camera handle through it.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/preview_overlay/presentation/widgets/imu_3d_preview_widget.h"
#include "frame_stats.h"
#include "imu_test_support.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"

namespace zv::test {
namespace {

// The IMU camera of the simulated SDK and one of the same series without an IMU.
QByteArray imuRoadScenario() {
    // The order of the entries matters: openMain takes their position as discovery index, so 0 is
    // the camera with "imu": true and 1 is the one that has no such key.
    return R"({"timing": {"openMs": 1}, "cameras": [
        {"name": "KROB-AR0144-M", "devicePath": "/dev/video8", "interface": "USB", "imu": true,
         "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"}]},
        {"name": "HZB-AR0822-C", "devicePath": "/dev/video6", "interface": "USB",
         "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"}]}]})";
}

class ImuRoadTest : public ::testing::Test {
protected:
    // The order counts. The SDK is loaded before its symbols are resolved, the overrides are in
    // place before the first provider is read, and discovery runs last so that openMain can refer
    // to cameras by index.
    void SetUp() override {
        const QString error = loadSimulatedSdk(*host, dir, imuRoadScenario());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        clearLog = reinterpret_cast<ZantrisdkSimClearWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_clear_write_log"));
        ASSERT_TRUE(writeLog && clearLog);
        f = std::make_unique<OverlayFixture>();
        f->container.overrideWith(pluginHostProvider, host);
        GyroscenePlatform::setInstance(gyroscene);
        f->container.overrideWith(gyroscenePlatformProvider, std::shared_ptr<GyroscenePlatform>(gyroscene));
        await(f->container.read(quorbelDeviceDatasourceProvider).discoverDevices());
    }
    void TearDown() override {
        // The container goes before the host is shut down, so nothing it holds outlives the
        // plug-in it was using. If SetUp stopped early f is still null, and reset accepts that.
        f.reset();
        GyroscenePlatform::setInstance(nullptr);
        host->shutdown();
    }

    // Opens the camera at that discovery index as the main camera.
    void openMain(int index, const char* name, const char* path) {
        // Assigning to the store replaces the session of an earlier call, which is how a test
        // reopens a camera or switches to another. The last field is the display name, for example
        // "KROB-AR0144-M (/dev/video8)".
        auto& store = f->container.read(localCameraMainSessionStoreProvider);
        store.mainLocalSession =
            await(f->container.read(localCameraMainSessionFactoryProvider)
                      .acquireMainSession({name, path, index, QString(name) + " (" + path + ")"}));
    }
    // The enableIMUMode calls the SDK saw: "<devicePath> mode <m> -> <result>".
    QStringList imuModeCalls() const {
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(writeLog()).array()) {
            const QJsonObject e = v.toObject();
            if (e.value("method").toString() != "enableIMUMode") continue;
            // A missing mode prints as -1 and a missing result as -100, so an incomplete log entry
            // can't pass for the expected "mode 1 -> 0".
            out << QStringLiteral("%1 mode %2 -> %3")
                       .arg(e.value("devicePath").toString())
                       .arg(e.value("mode").toInt(-1))
                       .arg(e.value("result").toInt(-100));
        }
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    std::shared_ptr<RecordingGyroscene> gyroscene = std::make_shared<RecordingGyroscene>();
    std::unique_ptr<OverlayFixture> f;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
    ZantrisdkSimClearWriteLogFn clearLog = nullptr;
};

TEST_F(ImuRoadTest, SupportIsCheckedOnThePathsOpenHandleAndRememberedForIt) {
    auto& repository = f->container.read(imuRepositoryProvider);
    LogCapture log;
    // Not the main session's camera: no handle, no SDK call.
    EXPECT_FALSE(await(repository.checkImuSupport("/dev/video8")));
    EXPECT_EQ(log.withMessage("Cannot check IMU support because camera handle is unavailable").size(), 1u);
    const ImuData none = await(repository.getImuData("/dev/video8"));
    // All seven numbers are 0, w included, so a read without a handle differs from the identity
    // quaternion, whose w is 1.
    EXPECT_EQ((std::array{none.x, none.y, none.z, none.w, none.yaw, none.pitch, none.roll}),
              (std::array<double, 7>{}));

    openMain(0, "KROB-AR0144-M", "/dev/video8");
    // Cleared after the camera is open, so the calls counted below come from the support checks
    // alone.
    clearLog();
    EXPECT_TRUE(await(repository.checkImuSupport("/dev/video8")));
    EXPECT_TRUE(await(repository.checkImuSupport("/dev/video8")));
    EXPECT_EQ(imuModeCalls(), QStringList{"/dev/video8 mode 1 -> 0"}) << "the second answer came from memory";
    EXPECT_EQ(log.withMessage("IMU mode enabled successfully").size(), 1u);
    // Another path reads as all zeros while this camera is the main one.
    EXPECT_EQ(await(repository.getImuData("/dev/video6")).w, 0);

    // Reopened: a new handle is asked again.
    const LocalCameraSession first =
        f->container.read(localCameraMainSessionStoreProvider).mainLocalSession->session();
    // The earlier session was copied out above because this call replaces it in the store, and its
    // handle is needed for the comparison.
    openMain(0, "KROB-AR0144-M", "/dev/video8");
    // This is a precondition of the next checks: with an equal handle the remembered answer would
    // still hold and no second SDK call could be expected.
    ASSERT_NE(f->container.read(localCameraMainSessionStoreProvider).mainLocalSession->session().handle,
              first.handle);
    EXPECT_TRUE(await(repository.checkImuSupport("/dev/video8")));
    // Two in total since clearLog: one for the first handle and one for the reopened camera.
    EXPECT_EQ(imuModeCalls().size(), 2);
    EXPECT_EQ(log.withMessage("Camera handle changed, rechecking IMU support").size(), 1u);

    // A camera that refuses IMU mode.
    openMain(1, "HZB-AR0822-C", "/dev/video6");
    EXPECT_FALSE(await(repository.checkImuSupport("/dev/video6")));
    const auto failed = log.withMessage("Failed to enable IMU mode");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, LogLevel::error);
    EXPECT_EQ(log.withMessage("IMU initialization failed - device does not support IMU").size(), 1u);
}

TEST_F(ImuRoadTest, ViewerOnTheStreamingImuCameraTurnsTheModel) {
    openMain(0, "KROB-AR0144-M", "/dev/video8");
    // The status names the same path that is toggled below; the viewer follows this status and
    // switches itself off when it stops matching.
    f->status->setStatus({true, true, "/dev/video8", "KROB-AR0144-M"});
    auto& viewer = f->container.read(imuViewerStateProvider);
    Imu3dPreviewWidget view(f->container);
    view.show();
    await(viewer.toggleViewer(QStringLiteral("/dev/video8"), QStringLiteral("KROB-AR0144-M")));
    ASSERT_TRUE(viewer.state().isActive);
    // Waiting for four samples makes indices 1 and 2 valid for the comparison below.
    ASSERT_TRUE(waitUntil([&] { return viewer.state().rawDataHistory.size() >= 4; }));
    // The simulated camera turns: the raw yaw moves from sample to sample, and the model with it.
    const auto& raw = viewer.state().rawDataHistory;
    EXPECT_NE(raw[1].yaw, raw[2].yaw);
    // With at least two recorded quaternions, front and back are different calls to the plug-in,
    // not the same element compared with itself.
    ASSERT_TRUE(waitUntil([&] { return gyroscene->quaternions.size() >= 2; }));
    EXPECT_NE(gyroscene->quaternions.front(), gyroscene->quaternions.back());

    // Deactivation happens inside setStatus: the next line checks it without waiting for the event
    // loop. The sample count is taken only after that, so it is the baseline for a stopped viewer.
    f->status->setStatus({false, true, "/dev/video8", "KROB-AR0144-M"});
    EXPECT_FALSE(viewer.state().isActive);
    const auto samples = viewer.state().rawDataHistory.size();
    // Nothing to wait for: two polling intervals (100 ms) pass without a sample.
    (void)waitUntil([&] { return viewer.state().rawDataHistory.size() != samples; }, 200);
    EXPECT_EQ(viewer.state().rawDataHistory.size(), samples) << "no polling after the preview stopped";
}

}  // namespace
}  // namespace zv::test
