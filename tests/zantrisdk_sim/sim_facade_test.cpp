// The simulated SDK behind the application's own facade: what the camera features will see.
#include <cstdlib>
#include <fstream>
#include <memory>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "support/test_support.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace {

// An open that completes takes openMs, 5 in both scenarios here, so only the camera that never
// completes should run into this limit.
constexpr int kOpenLimitMs = 300;  // the facade's open limit, shortened for the test

class FacadeOverSim : public ::testing::Test {
protected:
    // The variable is set before loadPlugin and cleared straight after it, ahead of the assertion,
    // so that even a failed load leaves no scenario path behind for later tests in the same
    // process.
    void load(const std::string& scenarioJson) {
        const std::string path = dir_.path().toStdString() + "/scenario.json";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the plug-in can read it.
        std::ofstream(path) << scenarioJson;
        ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
        host_ = std::make_unique<zv::PluginHost>();
        QString error;
        const bool loaded = host_->loadPlugin("zantrisdk", &error);
        ::unsetenv("ZANTRISDK_SIM_CONFIG");
        ASSERT_TRUE(loaded) << error.toStdString();
        // Replaces the process-wide instance that sdk() returns, so each test talks to a facade
        // built on its own host.
        zv::ZantriSDKPlatform::setInstance(std::make_shared<zv::MethodChannelZantriSDK>(
            std::make_unique<zv::PluginHostZantrisdkChannel>(*host_), kOpenLimitMs));
    }

    // host_ stays null when a test ends before load() created it.
    void TearDown() override {
        if (host_) host_->shutdown();
    }

    zv::ZnCameraHandle init(int index) { return zv::test::await(sdk().initializeCameraDevice(index)); }
    static zv::ZantriSDK& sdk() { return zv::ZantriSDK::instance(); }

    // The error a facade call ends with, as (kind, code or message).
    template <class Task>
    std::pair<std::string, std::string> failureOf(Task task) {
        // Handlers are tried in order, so the two specific types come before std::exception, which
        // would otherwise take any type derived from it.
        try {
            zv::test::await(std::move(task));
        } catch (const zv::PlatformException& e) {
            return {"platform", e.code().toStdString() + ": " + e.message().toStdString()};
        } catch (const zv::PlainException& e) {
            return {"plain", e.message().toStdString()};
        } catch (const std::exception& e) {
            return {"other", zv::errorText(e).toStdString()};
        }
        // No expected pair in the tests has the kind "none", so an open that wrongly succeeds
        // fails the comparison instead of passing unnoticed.
        return {"none", ""};
    }

    QTemporaryDir dir_;
    // Declared after dir_ and therefore destroyed first: the host is gone before the directory
    // with the scenario and firmware files is removed.
    std::unique_ptr<zv::PluginHost> host_;
};

TEST_F(FacadeOverSim, OpensReadsFormatsAndFlashesWithProgress) {
    load(R"({"timing": {"openMs": 5, "flashMs": 50, "flashSteps": 5}})");
    const QStringList devices = zv::test::await(sdk().discoverCameraDevices());
    // The scenario gives only timings and no cameras, so the six built-in ones remain.
    ASSERT_EQ(devices.size(), 6);
    const zv::ZnCameraHandle h = init(0);
    ASSERT_TRUE(h.isValid());
    zv::test::await(sdk().openCamera(h));
    const auto formats = zv::test::await(sdk().getFormatList(h));
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(zv::ZnFormat::fromMap(formats[0]).toString(),
              QStringLiteral("ZnFormat(1920x1080@60fps, mjpg)"));
    EXPECT_EQ(zv::test::await(sdk().getDeviceName(h)), QStringLiteral("HZC-AR0234-C"));

    const std::string fw = dir_.path().toStdString() + "/sensor.bin";
    std::ofstream(fw) << "ZVFW1 kind=sensor version=9.9.9\nfirmware";
    std::vector<int> progress;
    // The callback writes to a local vector by reference, which holds because await does not
    // return until the upgrade task has ended.
    zv::test::await(
        sdk().upgradeSensorFW(h, QString::fromStdString(fw), [&](int p) { progress.push_back(p); }));
    // Five steps of 100 / 5 = 20 percent, plus the leading 0, make six values.
    EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

TEST_F(FacadeOverSim, OpenFaultsSurfaceAsTheDocumentedErrors) {
    load(R"({"timing": {"openMs": 5}, "cameras": [
      {"name": "Refusing", "devicePath": "/dev/video0", "faults": {"openCamera": {"result": 5}}},
      {"name": "Failing", "devicePath": "/dev/video1", "faults": {"openCamera": {"completionError": "Sensor not responding"}}},
      {"name": "Hanging", "devicePath": "/dev/video2", "faults": {"openCamera": {"noCompletion": true}}},
      {"name": "Bad code", "devicePath": "/dev/video3", "faults": {"openCamera": {"completionResult": 7}}}
    ]})");
    zv::test::await(sdk().discoverCameraDevices());
    struct Case {
        int index;
        std::pair<std::string, std::string> expected;
    };
    // Codes 5 and 7 end in the same wording by different routes: 5 is the direct answer to
    // openCamera, while 7 comes in the completion after the open was accepted. A completion error
    // keeps its own text, and a missing completion becomes the facade's timeout.
    const std::vector<Case> cases{
        {0, {"plain", "Failed to open camera (code: 5)"}},
        {1, {"platform", "OPEN_CAMERA_ERROR: Sensor not responding"}},
        {2, {"platform", "OPEN_CAMERA_TIMEOUT: Timed out waiting for camera to open"}},
        {3, {"plain", "Failed to open camera (code: 7)"}},
    };
    for (const Case& c : cases) {
        const zv::ZnCameraHandle h = init(c.index);
        ASSERT_TRUE(h.isValid());
        EXPECT_EQ(failureOf(sdk().openCamera(h)), c.expected) << "camera " << c.index;
    }
    // The scenario lists four cameras, so 9 is past the last index, 3.
    EXPECT_FALSE(init(9).isValid()) << "an unknown index answers an error code, not a handle";
}

}  // namespace
