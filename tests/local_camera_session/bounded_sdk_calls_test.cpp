// A camera SDK that stops answering one call on the main camera's road: every such call ends in an
// error naming the method and the limit, and the camera is still released in the end.
#include <memory>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/video_texture/data/services/plugin_video_texture_registry.h"
#include "features/video_texture/di/video_texture_providers.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

constexpr int kAnswerMs = 300;
const QString kDevice = QStringLiteral("/dev/video0");
const LocalCameraDescriptor kDescriptor{"Stuck camera", "/dev/video0", 0, "Stuck camera (/dev/video0)"};

class InertSink : public LocalCameraFrameSink {
public:
    QCoro::Task<> onStart(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onFrame(const LocalCameraFramePacket&) override { co_return; }
    QCoro::Task<> onStop(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent&) override { co_return; }
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }
};

QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("<no error>");
}

QString timeoutText(const char* method) {
    return QStringLiteral("PlatformException(SDK_CALL_TIMEOUT, %1 did not answer within %2 ms, %1, null)")
        .arg(QString::fromLatin1(method))
        .arg(kAnswerMs);
}

// The simulated SDK with one USB camera whose `faults` are given, behind a bridge that waits
// kAnswerMs for every answer.
class BoundedSdkCallsTest : public ::testing::Test {
protected:
    void load(const char* faultsJson) {
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        const QByteArray scenario = QByteArray(R"({"timing": {"openMs": 1}, "cameras": [{
            "name": "Stuck camera", "devicePath": "/dev/video0", "interface": "USB", "headerVersion": 2,
            "formats": [{"width": 64, "height": 48, "framerate": 100, "format": "YUY2"}],
            "faults": )") + faultsJson +
                                    "}]}";
        MethodChannelZantriSDK::Limits limits;
        limits.answerMs = kAnswerMs;
        const QString loadError = test::loadSimulatedSdk(*host, dir, scenario, limits);
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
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
        test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
    }
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();  // ends the calls that were never answered, on the next turn of the loop
        test::settle();
    }

    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    int textureReferences() {
        auto* registry =
            dynamic_cast<PluginVideoTextureRegistry*>(&container.read(videoTextureRegistryProvider));
        return registry ? registry->referenceCount(kDevice) : -1;
    }
    MainLocalPreviewStreamService::SinkBuilder sinks() {
        return [](const MainLocalPreviewStreamSinkContext&) {
            return LocalCameraFrameSinkList{std::make_shared<InertSink>()};
        };
    }
    void acquireAndStore() {
        auto& store = container.read(localCameraMainSessionStoreProvider);
        store.mainLocalSession = test::await(
            container.read(localCameraMainSessionFactoryProvider).acquireMainSession(kDescriptor));
    }
    // What the window's close path runs: the camera must end released.
    void cleanUpAtExit() {
        test::await(container.read(appCleanupRegistryProvider).cleanup());
        const ZantrisdkSimHandleStats h = handles();
        EXPECT_EQ(h.liveHandles, 0);
        EXPECT_EQ(h.openCameras, 0);
        EXPECT_EQ(h.streamingCameras, 0);
    }

    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
};

// A set-up read that never answers: a required one fails the acquire with its time-out and the
// handle is closed and released at once; an optional one (metadata) is logged and left empty.
struct SetUpHang {
    const char* name;
    const char* faults;
    const char* method;
    bool acquireFails;
};

class SetUpHangTest : public BoundedSdkCallsTest, public ::testing::WithParamInterface<SetUpHang> {};

TEST_P(SetUpHangTest, EndsInItsErrorAndLeavesNoCameraOpen) {
    const SetUpHang& c = GetParam();
    load(c.faults);
    test::LogCapture logs;
    auto& factory = container.read(localCameraMainSessionFactoryProvider);
    auto& store = container.read(localCameraMainSessionStoreProvider);
    const QString error =
        errorOf([&] { store.mainLocalSession = test::await(factory.acquireMainSession(kDescriptor)); });
    if (c.acquireFails) {
        EXPECT_EQ(error, timeoutText(c.method));
        EXPECT_EQ(handles().liveHandles, 0) << "closed and released after the failed set-up";
        EXPECT_EQ(handles().openCameras, 0);
    } else {
        EXPECT_EQ(error, QStringLiteral("<no error>"));
        const auto entries = logs.withMessage("Failed to load local camera header version metadata");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].error.value_or(QString()), timeoutText(c.method));
        EXPECT_EQ(handles().openCameras, 1);
        cleanUpAtExit();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hangs, SetUpHangTest,
    ::testing::Values(SetUpHang{"HeaderVersion", R"({"getHeaderVersion": {"hang": true}})",
                                "getHeaderVersion", false},
                      SetUpHang{"FormatList", R"({"getFormatList": {"hang": true}})", "getFormatList", true},
                      SetUpHang{"DeviceName", R"({"getDeviceName": {"hang": true}})", "getDeviceName", true},
                      SetUpHang{"OpenAnswer", R"({"openCamera": {"hang": true}})", "openCamera", true}),
    [](const ::testing::TestParamInfo<SetUpHang>& info) { return std::string(info.param.name); });

// setFormat never answers at preview start: the start fails with its time-out and gives the texture
// back; the camera is released at exit.
TEST_F(BoundedSdkCallsTest, PreviewStartWhoseSetFormatHangsFailsAndGivesTheTextureBack) {
    load(R"({"setFormat": {"hang": true}})");
    acquireAndStore();
    auto& service = container.read(mainLocalPreviewStreamServiceProvider);
    EXPECT_EQ(errorOf([&] { test::await(service.start(sinks(), kDevice)); }), timeoutText("setFormat"));
    EXPECT_FALSE(container.read(localCameraStreamOrchestratorProvider)
                     .isStreaming(LocalCameraStreamKey::main(kDevice)));
    EXPECT_EQ(textureReferences(), 0);
    EXPECT_EQ(handles().streamingCameras, 0);
    cleanUpAtExit();
}

// stopStreaming never answers: the preview stop ends the stream and gives the texture back, then
// reports the time-out; the exit clean-up still closes and releases the camera.
TEST_F(BoundedSdkCallsTest, PreviewStopWhoseSdkStopHangsStillEndsTheStreamAndReleasesTheTexture) {
    load(R"({"stopStreaming": {"hang": true}})");
    acquireAndStore();
    auto& service = container.read(mainLocalPreviewStreamServiceProvider);
    test::await(service.start(sinks(), kDevice));
    EXPECT_EQ(textureReferences(), 1);
    EXPECT_EQ(
        errorOf([&] { test::await(service.stop(kDevice, LocalCameraStreamStopReason::userRequested)); }),
        timeoutText("stopStreaming"));
    EXPECT_FALSE(container.read(localCameraStreamOrchestratorProvider)
                     .isStreaming(LocalCameraStreamKey::main(kDevice)));
    EXPECT_EQ(textureReferences(), 0);
    cleanUpAtExit();
}

}  // namespace
}  // namespace zv
