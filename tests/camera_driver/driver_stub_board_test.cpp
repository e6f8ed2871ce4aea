#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fake_board.h"
#include "features/camera_driver/data/services/io_process_command_runner.h"
#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;
using zv::test::FakeFileReader;

// The stand-in board first on PATH for one test; the device-tree model through the fake reader.
class DriverPlatformDetectionStubBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Saved before the change, because PATH belongs to the whole test process and TearDown has
        // to put it back for the tests that follow.
        savedPath = qgetenv("PATH");
        qputenv("PATH", QByteArray(ZV_DRIVER_BOARD_STUBS_DIR) + ':' + savedPath);
        qputenv("ZV_STUB_LOG", QFile::encodeName(logPath()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qunsetenv("ZV_STUB_BOARD");
        qunsetenv("ZV_STUB_LOG");
    }
    // Call this before detect() or a probe: child processes get the variable when they are
    // started.
    void board(const char* name) { qputenv("ZV_STUB_BOARD", name); }
    QString logPath() const { return folder.filePath("stub.log"); }
    QStringList log() const {
        QFile f(logPath());
        // No log file means no command was logged, so an empty list is returned and not a failure.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    CameraDriverDetectionResult detect() {
        return await(detectUseCase(RaspberryPiBoardFamily::pi5, CameraDriverDemoPlatform::autoDetect, false));
    }

    QTemporaryDir folder;
    QByteArray savedPath;
    // The runner and the file reader must be declared before the services below, since members are
    // built in declaration order and the services take them as arguments.
    IoProcessCommandRunner runner;
    FakeFileReader files;
    CameraDriverSystemProbeService system{runner};
    NvidiaPlatformDetectionService nvidia{runner, files};
    RaspberryPiPlatformDetectionService raspberryPi{runner, files};
    DetectCameraDriverPlatform detectUseCase{system, nvidia, raspberryPi};
    OnlineDriverEnvironmentProbe probe{runner, files};
};

TEST_F(DriverPlatformDetectionStubBoard, JetsonIsNvidiaAndItsEnvironmentCarriesThePackage) {
    board("jetson");
    const CameraDriverDetectionResult r = detect();
    EXPECT_EQ(r.platformLabel, "NVIDIA Jetson");
    EXPECT_EQ(r.kernelLabel, "5.15.148-tegra");
    EXPECT_EQ(r.architectureLabel, "aarch64");
    const DriverEnvironment e = await(probe.probe(OnlineDriverFamily::nvidia, false));
    EXPECT_TRUE(e.platformDetected);
    EXPECT_EQ(e.rawValue("dpkgNvidiaL4tCore"), "nvidia-l4t-core\t36.4.4-20250616000000");
    // Signals are read by position here and in the next test, so reordering them in the probe
    // breaks these checks even if the values are right.
    EXPECT_EQ(e.installedDriverSignals[2].second, DriverSignalValue(QStringLiteral("enabled\nactive")));
    EXPECT_TRUE(log().contains("dpkg-query --show nvidia-l4t-core"));
    EXPECT_TRUE(log().contains("systemctl is-active qb_cam.service"));
}

TEST_F(DriverPlatformDetectionStubBoard, Pi5WithKrobModule) {
    board("pi5");
    // Device-tree texts end with a NUL character, so the model is given one to show that detection
    // copes with it.
    files.files["/proc/device-tree/model"] = QStringLiteral("Raspberry Pi 5 Model B Rev 1.0") + QChar(u'\0');
    const CameraDriverDetectionResult r = detect();
    EXPECT_EQ(r.target, CameraDriverPlatformTarget::raspberryPi);
    EXPECT_EQ(r.raspberryPiEnvironment->adapter, RaspberryPiKroaAdapter::rpi22);
    EXPECT_EQ(r.raspberryPiEnvironment->installCheck.module, "Not installed");  // the dialog checks kroa only
    const DriverEnvironment e = await(probe.probe(OnlineDriverFamily::raspberryPi, false));
    EXPECT_TRUE(e.platformDetected);
    EXPECT_EQ(e.rawValue("osBitness"), "64");
    EXPECT_EQ(e.installedDriverSignals[0].second, DriverSignalValue(true));
    EXPECT_EQ(e.installedDriverSignals[3].second, DriverSignalValue(QStringLiteral("krob")));
}

TEST_F(DriverPlatformDetectionStubBoard, DesktopIsUnsupported) {
    board("desktop");
    const CameraDriverDetectionResult r = detect();
    EXPECT_EQ(r.platformLabel, "Linux");
    EXPECT_EQ(r.statusLabel(), "Unsupported");
    EXPECT_EQ(r.kernelLabel, "6.1.0-28-amd64");
    EXPECT_FALSE(await(probe.probe(OnlineDriverFamily::nvidia, false)).platformDetected);
}

// The kernel release holds shell syntax and has to come through as plain text, both in the label
// and in the raw values.
TEST_F(DriverPlatformDetectionStubBoard, HostileKernelReleaseReachesNoShell) {
    board("hostile");
    files.files["/proc/device-tree/model"] = "Raspberry Pi 4 Model B";
    const CameraDriverDetectionResult r = detect();
    EXPECT_TRUE(r.kernelLabel.contains("$(touch"));
    const DriverEnvironment pi = await(probe.probe(OnlineDriverFamily::raspberryPi, false));
    const DriverEnvironment jetson = await(probe.probe(OnlineDriverFamily::nvidia, false));
    EXPECT_TRUE(pi.rawValue("unameRelease")->contains('`'));
    EXPECT_TRUE(jetson.rawValue("unameAll")->contains("$(touch"));
    // Checked after the detection and both probes, so it covers all three runs.
    EXPECT_FALSE(QFile::exists(logPath() + ".pwned"));
    // One detection and two probes account for the three; count() matches whole log lines.
    EXPECT_GE(log().count("uname -r"), 3);
}

TEST(DriverPlatformDetectionRunner, LimitsTimeAndOutputAndDropsStandardError) {
    // Small limits keep the test short: the sleeping shell is cut off long before its 20 seconds
    // are over.
    IoProcessCommandRunner runner(ProcessCommandLimits{300, 64 * 1024});
    const ProcessCommandResult slow = await(runner.run("sh", {"-c", "sleep 20; echo late"}), 10000);
    EXPECT_NE(slow.exitCode, 0);
    EXPECT_FALSE(probeValueOf(slow));
    const ProcessCommandResult flood = await(runner.run("sh", {"-c", "yes"}), 10000);
    // Either limit may end the endless output, so the check is just that no probe value comes out
    // of it.
    EXPECT_FALSE(probeValueOf(flood));
    // A command that cannot be started gives a result with a non-zero exit code, not an exception.
    const ProcessCommandResult missing = await(runner.run("zv-no-such-command-here", {}));
    EXPECT_NE(missing.exitCode, 0);
    const ProcessCommandResult ok = await(runner.runShell("echo out; echo err >&2; cat"));
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.standardOutput, "out\n");  // stdin is closed, so cat ends at once
    const ProcessCommandResult failing = await(runner.run("sh", {"-c", "echo text; exit 2"}));
    EXPECT_EQ(failing.exitCode, 2);
    // The command did print text, but a non-zero exit code means its output is not taken as a
    // value.
    EXPECT_FALSE(probeValueOf(failing));
}

}  // namespace
}  // namespace zv
