/*
 * Checks which platform a machine is taken for, and what is reported about it, by scripting the
 * output of system commands and the content of system files. A test fills the fake runner and
 * reader and then runs the detection; the services were built on those same fakes, so answers
 * given later still reach them. The recorded calls and reads matter as much as the labels, because
 * they show how far detection went: Jetson is looked at before Raspberry Pi, and a demonstration
 * platform skips the real probes of both.
 */
#include <gtest/gtest.h>

#include "fake_board.h"
#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;
using zv::test::FakeCommandRunner;
using zv::test::FakeFileReader;

// The kernel ends device-tree strings with a zero character, which is why several models below
// carry one and the expected texts do not.
const QString kDeviceTreeModelPath = QStringLiteral("/proc/device-tree/model");

// The fakes are declared before the services that are built on them, and the services before the
// use case; changing that order would hand out objects that do not exist yet.
class DriverPlatformDetectionTest : public ::testing::Test {
protected:
    // The parameters are ordered by how often the tests set them, so they differ from the use
    // case's own order, where the board family comes first.
    CameraDriverDetectionResult detect(
        CameraDriverDemoPlatform platform = CameraDriverDemoPlatform::autoDetect, bool developer = false,
        RaspberryPiBoardFamily family = RaspberryPiBoardFamily::pi5) {
        return await(detectUseCase(family, platform, developer));
    }
    // Scripts what identifies a board and nothing more. Module, headers, overlays and boot
    // configuration stay unanswered, so a test that adds none of them sees the "not found" texts.
    void piBoard(const QString& model, const QString& release) {
        files.files[kDeviceTreeModelPath] = model;
        runner.answer("uname", {"-r"}, release);
        runner.answer("uname", {"-m"}, "aarch64\n");
        runner.answer("uname", {"-a"}, "Linux raspberrypi " + release + " aarch64 GNU/Linux\n");
    }

    FakeCommandRunner runner;
    FakeFileReader files;
    CameraDriverSystemProbeService system{runner};
    NvidiaPlatformDetectionService nvidia{runner, files};
    RaspberryPiPlatformDetectionService raspberryPi{runner, files};
    DetectCameraDriverPlatform detectUseCase{system, nvidia, raspberryPi};
};

TEST_F(DriverPlatformDetectionTest, DesktopIsUnsupportedWithTrimmedLabelsAndExactCommands) {
    // The blank in front and the zero character and newline behind must all go, since the release
    // ends up in a label and in a path.
    runner.answer("uname", {"-r"}, QStringLiteral(" 6.1.0-28-amd64") + QChar(u'\0') + "\n");
    runner.answer("uname", {"-m"}, "x86_64\n");
    runner.answer("uname", {"-a"}, "Linux workstation 6.1.0-28-amd64 #1 SMP x86_64 GNU/Linux\n");

    const CameraDriverDetectionResult r = detect();
    EXPECT_EQ(r.target, CameraDriverPlatformTarget::unsupported);
    EXPECT_EQ(r.platformLabel, "Linux");
    EXPECT_EQ(r.kernelLabel, "6.1.0-28-amd64");
    EXPECT_EQ(r.architectureLabel, "x86_64");
    EXPECT_EQ(r.statusLabel(), "Unsupported");
    EXPECT_EQ(r.message, QString::fromLatin1(DetectCameraDriverPlatform::kUnsupportedMessage));
    EXPECT_FALSE(r.nvidiaEnvironment);
    EXPECT_FALSE(r.raspberryPiEnvironment);

    // An ASSERT, because the lines below index into the list. The first two calls are the general
    // system probe, which also runs for a demonstration platform; the rest belong to the platform
    // checks.
    ASSERT_EQ(runner.calls.size(), 8);
    EXPECT_EQ(runner.calls[0], QStringList({"uname", "-r"}));
    EXPECT_EQ(runner.calls[1], QStringList({"uname", "-m"}));
    EXPECT_EQ(runner.calls[2], QStringList({"uname", "-a"}));
    EXPECT_EQ(runner.calls[3], QStringList({"uname", "-r"}));
    // The release goes to ls as one argument, never through a shell.
    EXPECT_EQ(runner.calls[4], QStringList({"ls", "-ld", "/lib/modules/6.1.0-28-amd64/build"}));
    EXPECT_EQ(runner.calls[5], QStringList({"modinfo", "kroa"}));
    // A shell is needed for the redirection and the pipe. The command text is fixed, with no
    // probed value in it.
    EXPECT_EQ(runner.calls[6][0], "sh");
    EXPECT_EQ(runner.calls[6][1], "-c");
    EXPECT_EQ(
        runner.calls[6][2],
        "find /boot/firmware/overlays /boot/overlays -maxdepth 1 -type f \\( -name 'kroa*.dtbo' -o -name "
        "'krob*.dtbo' \\) -print 2>/dev/null | sort");
    EXPECT_EQ(runner.calls[7][2],
              "grep -n \"kroa\\|krob\\|camera_auto_detect\" /boot/firmware/config.txt /boot/config.txt "
              "2>/dev/null");
    // The device-tree model once for the Jetson's model, once for the Raspberry Pi test.
    EXPECT_EQ(files.reads,
              QStringList({"/etc/nv_tegra_release", kDeviceTreeModelPath, kDeviceTreeModelPath}));
}

TEST_F(DriverPlatformDetectionTest, BoardFamilyFromTheDeviceTreeModel) {
    // Case does not matter, but the number has to follow "Raspberry Pi" directly: the Compute
    // Module 4 is not taken for a Pi 4. No model at all gives unknown, not an error.
    const struct {
        std::optional<QString> model;
        RaspberryPiBoardFamily family;
    } cases[] = {
        {QStringLiteral("Raspberry Pi 5 Model B Rev 1.0"), RaspberryPiBoardFamily::pi5},
        {QStringLiteral("raspberry pi 4 model b rev 1.4"), RaspberryPiBoardFamily::pi4},
        {QStringLiteral("Raspberry Pi 3 Model B Plus Rev 1.3"), RaspberryPiBoardFamily::unknown},
        {QStringLiteral("Raspberry Pi Compute Module 4"), RaspberryPiBoardFamily::unknown},
        {std::nullopt, RaspberryPiBoardFamily::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.value_or("(none)").toStdString());
        EXPECT_EQ(RaspberryPiPlatformDetectionService::parseBoardFamily(c.model), c.family);
    }
}

TEST_F(DriverPlatformDetectionTest, Pi5WithoutModuleShowsOverlaysAndBootLinesButNotInstalled) {
    piBoard(QStringLiteral("Raspberry Pi 5 Model B Rev 1.0") + QChar(u'\0'), "6.12.75+rpt-rpi-2712\n");
    // The expected header text is this line from the path onwards, so the permissions, owner, size
    // and time in front of it are cut off.
    runner.answer("ls", {"-ld", "/lib/modules/6.12.75+rpt-rpi-2712/build"},
                  "lrwxrwxrwx 1 root root 45 Mar 1 10:00 /lib/modules/6.12.75+rpt-rpi-2712/build -> "
                  "/usr/src/linux-headers-6.12.75+rpt-rpi-2712\n");
    // Five overlay names go in, with a blank line among them. The expected text has the first four
    // without their folders; the fifth, krob-z.dtbo, is not shown.
    runner.answerShell("overlays",
                       "/boot/firmware/overlays/kroa-rpi15.dtbo\n/boot/firmware/overlays/kroa-rpi22.dtbo\n"
                       "/boot/firmware/overlays/krob-rpi15.dtbo\n\n/boot/firmware/overlays/krob-rpi22.dtbo\n"
                       "/boot/overlays/krob-z.dtbo\n");
    // The line of blanks is dropped, while the line numbers in front of the others are kept for
    // the reader.
    runner.answerShell("config.txt", "3:camera_auto_detect=0\n  \n4:dtoverlay=kroa-rpi22\n");

    const CameraDriverDetectionResult r = detect();
    ASSERT_EQ(r.target, CameraDriverPlatformTarget::raspberryPi);
    EXPECT_EQ(r.platformLabel, "Raspberry Pi");
    EXPECT_EQ(r.kernelLabel, "6.12.75+rpt-rpi-2712");
    EXPECT_EQ(r.statusLabel(), "Supported");
    // A reference is fine here because `r` is a named result that outlives it. Where detect() is
    // used directly, the environment is copied instead.
    const RaspberryPiDriverEnvironment& pi = *r.raspberryPiEnvironment;
    EXPECT_TRUE(pi.platformDetected);
    EXPECT_FALSE(pi.developerDemo);
    EXPECT_EQ(pi.deviceTreeModel, "Raspberry Pi 5 Model B Rev 1.0");
    EXPECT_EQ(pi.boardFamily, RaspberryPiBoardFamily::pi5);
    EXPECT_EQ(pi.adapter, RaspberryPiKroaAdapter::rpi22);
    EXPECT_FALSE(pi.installCheck.driverInstalled);
    // modinfo was given no answer. Overlays and boot lines are present, yet they do not make the
    // driver count as installed.
    EXPECT_EQ(pi.installCheck.module, "Not installed");
    EXPECT_EQ(pi.installCheck.kernelHeaders,
              "/lib/modules/6.12.75+rpt-rpi-2712/build -> /usr/src/linux-headers-6.12.75+rpt-rpi-2712");
    EXPECT_EQ(pi.installCheck.overlay, "kroa-rpi15.dtbo, kroa-rpi22.dtbo, krob-rpi15.dtbo, krob-rpi22.dtbo");
    EXPECT_EQ(pi.installCheck.bootConfig, "3:camera_auto_detect=0\n4:dtoverlay=kroa-rpi22");
    EXPECT_TRUE(runner.callsOf("modinfo").size() == 1);
}

TEST_F(DriverPlatformDetectionTest, Pi4WithModuleAndNothingElse) {
    piBoard("Raspberry Pi 4 Model B Rev 1.4", "6.12.75+rpt-rpi-v8");
    // The module text takes the path after "filename:" and just the first word after "vermagic:",
    // so "SMP preempt" and the rest are left out.
    runner.answer("modinfo", {"kroa"},
                  "filename:       /lib/modules/6.12.75+rpt-rpi-v8/updates/kroa.ko.xz\nlicense: GPL\n"
                  "vermagic:       6.12.75+rpt-rpi-v8 SMP preempt mod_unload aarch64\n");
    // Copied, because the result of detect() is gone at the end of this statement.
    const RaspberryPiDriverEnvironment pi = *detect().raspberryPiEnvironment;
    EXPECT_EQ(pi.adapter, RaspberryPiKroaAdapter::rpi15);
    EXPECT_TRUE(pi.installCheck.driverInstalled);
    EXPECT_EQ(pi.installCheck.module,
              "Installed: /lib/modules/6.12.75+rpt-rpi-v8/updates/kroa.ko.xz\nKernel: 6.12.75+rpt-rpi-v8");
    // The release is known but ls had no answer, so the text names the path that was looked for.
    EXPECT_EQ(pi.installCheck.kernelHeaders, "Missing: /lib/modules/6.12.75+rpt-rpi-v8/build");
    EXPECT_EQ(pi.installCheck.overlay, "No Quorbel overlay found");
    EXPECT_EQ(pi.installCheck.bootConfig, "No Quorbel camera config found");
    // A field given without a value counts as not found.
    EXPECT_EQ(RaspberryPiPlatformDetectionService::moduleText("filename:\nvermagic: 6.1 SMP\n"),
              "Kernel: 6.1");
}

TEST_F(DriverPlatformDetectionTest, Pi3OrNoModelIsUnsupported) {
    piBoard("Raspberry Pi 3 Model B Plus Rev 1.3", "6.1.21-v8+");
    EXPECT_EQ(detect().target, CameraDriverPlatformTarget::unsupported);
    // Removes the model and keeps the command answers, so an aarch64 kernel on a host named
    // raspberrypi is not enough by itself.
    files.files.clear();
    EXPECT_EQ(detect().target, CameraDriverPlatformTarget::unsupported);
}

TEST_F(DriverPlatformDetectionTest, JetsonWinsOverADeviceTreeModelAndProbesNoPiCommands) {
    // The evidence conflicts on purpose: the device tree names a Pi 5 while the kernel release is
    // a tegra one.
    piBoard("Raspberry Pi 5 Model B Rev 1.0", "5.15.148-tegra");
    runner.answer("uname", {"-a"}, "Linux orin 5.15.148-tegra #1 SMP PREEMPT aarch64 GNU/Linux");
    const CameraDriverDetectionResult r = detect();
    EXPECT_EQ(r.target, CameraDriverPlatformTarget::nvidia);
    EXPECT_EQ(r.platformLabel, "NVIDIA Jetson");
    EXPECT_EQ(r.kernelLabel, "5.15.148-tegra");
    EXPECT_EQ(r.architectureLabel, "aarch64");
    ASSERT_TRUE(r.nvidiaEnvironment);
    EXPECT_TRUE(r.nvidiaEnvironment->platformDetected);
    // modinfo is part of the Raspberry Pi checks, so its absence shows that they were never
    // started.
    EXPECT_TRUE(runner.callsOf("modinfo").isEmpty());
    EXPECT_EQ(files.reads.count(kDeviceTreeModelPath), 1) << "the Jetson's model only, no Pi test";
    EXPECT_EQ(r.modelLabel, "Raspberry Pi 5 Model B Rev 1.0") << "what the device tree names";

    // The release file alone is enough.
    FakeCommandRunner quiet;
    // The other runner answers nothing, so this file is the one source that can identify the board
    // as a Jetson.
    FakeFileReader release;
    release.files["/etc/nv_tegra_release"] = "# R36 (release), REVISION: 4.4, BOARD: NVIDIA generic";
    release.files[kDeviceTreeModelPath] =
        QStringLiteral("NVIDIA Jetson AGX Orin Developer Kit") + QChar(u'\0');
    // The release is put together from two places in the line: "R36" and the "4.4" after REVISION
    // give R36.4.4.
    const NvidiaDriverEnvironment jetson =
        await(NvidiaPlatformDetectionService(quiet, release).detect(false));
    EXPECT_TRUE(jetson.platformDetected);
    EXPECT_EQ(jetson.model, "NVIDIA Jetson AGX Orin Developer Kit");
    EXPECT_EQ(jetson.l4tRelease, "R36.4.4");
    EXPECT_EQ(
        NvidiaPlatformDetectionService::parseL4tRelease(QString("# R35 (release), REVISION: 5.0, GCID")),
        "R35.5.0");
    EXPECT_FALSE(NvidiaPlatformDetectionService::parseL4tRelease(QString("Linux 5.15")));
    // Without the release file, the L4T core package names the release.
    FakeCommandRunner packaged;
    // The tegra kernel identifies the board here. On the desktop above, which is not a Jetson, the
    // package query was not run at all.
    packaged.answer("uname", {"-a"}, "Linux orin 5.15.148-tegra aarch64 GNU/Linux");
    // The version up to the dash is used, with an "R" put in front to match the form taken from
    // the release file.
    packaged.answer("dpkg-query", {"--show", "nvidia-l4t-core"}, "nvidia-l4t-core\t36.4.4-20250616000000\n");
    FakeFileReader none;
    EXPECT_EQ(await(NvidiaPlatformDetectionService(packaged, none).detect(false)).l4tRelease, "R36.4.4");
}

TEST_F(DriverPlatformDetectionTest, NoReleaseOrOneThatIsNotAFolderNameRunsNoHeaderCommand) {
    // The release becomes one folder name in /lib/modules/<release>/build. Empty, ".." or with a
    // slash in it, it would make that path lead somewhere else.
    for (const QString& release : {QString(), QStringLiteral(".."), QStringLiteral("6.1/../../etc")}) {
        SCOPED_TRACE(release.toStdString());
        // The runner keeps its calls from one round to the next, so they are cleared for the check
        // on ls to concern this release alone.
        runner.calls.clear();
        piBoard("Raspberry Pi 5 Model B", release);
        const RaspberryPiDriverEnvironment pi = *detect().raspberryPiEnvironment;
        // "Unknown" means that nothing was looked up, unlike "Missing", which follows a lookup
        // without a result.
        EXPECT_EQ(pi.installCheck.kernelHeaders, "Unknown");
        EXPECT_TRUE(runner.callsOf("ls").isEmpty());
    }
}

TEST_F(DriverPlatformDetectionTest, DemonstrationPlatforms) {
    runner.answer("uname", {"-a"}, "Linux workstation 6.1.0 x86_64");
    // Developer mode with auto probes the real system.
    EXPECT_EQ(detect(CameraDriverDemoPlatform::autoDetect, true).target,
              CameraDriverPlatformTarget::unsupported);
    // modinfo did run, so the detection went on to the real Raspberry Pi checks instead of using
    // demonstration data.
    EXPECT_FALSE(runner.callsOf("modinfo").isEmpty());
    // Without developer mode a demo platform is ignored.
    EXPECT_EQ(detect(CameraDriverDemoPlatform::nvidia, false).target,
              CameraDriverPlatformTarget::unsupported);

    runner.calls.clear();
    // An unknown family falls back to the Pi 5 demonstration. uname has no answer for the release
    // or the machine, so the kernel and architecture labels come from the demonstration as well.
    const CameraDriverDetectionResult unknownFamily =
        detect(CameraDriverDemoPlatform::raspberryPi, true, RaspberryPiBoardFamily::unknown);
    EXPECT_EQ(unknownFamily.target, CameraDriverPlatformTarget::raspberryPi);
    EXPECT_EQ(unknownFamily.kernelLabel, "6.12.75+rpt-rpi-2712");
    EXPECT_EQ(unknownFamily.architectureLabel, "aarch64");
    const RaspberryPiDriverEnvironment& pi5 = *unknownFamily.raspberryPiEnvironment;
    EXPECT_TRUE(pi5.developerDemo && pi5.platformDetected && pi5.installCheck.driverInstalled);
    EXPECT_EQ(pi5.boardFamily, RaspberryPiBoardFamily::pi5);
    EXPECT_EQ(pi5.adapter, RaspberryPiKroaAdapter::rpi22);
    EXPECT_EQ(pi5.installCheck.bootConfig,
              "camera_auto_detect=0; dtoverlay=kroa-rpi22; dtoverlay=kroa-rpi22,cam0");
    // Only the system probe ran.
    EXPECT_EQ(runner.calls, QList<QStringList>({{"uname", "-r"}, {"uname", "-m"}}));

    // The Pi 4 demonstration differs in more than its name: kernel, header paths, module path and
    // overlay all have to match that board.
    const RaspberryPiDriverEnvironment pi4 =
        *detect(CameraDriverDemoPlatform::raspberryPi, true, RaspberryPiBoardFamily::pi4)
             .raspberryPiEnvironment;
    EXPECT_EQ(pi4.deviceTreeModel, "Raspberry Pi 4 Model B");
    EXPECT_EQ(pi4.kernelRelease, "6.12.75+rpt-rpi-v8");
    EXPECT_EQ(pi4.installCheck.kernelHeaders,
              "/lib/modules/6.12.75+rpt-rpi-v8/build -> /usr/src/linux-headers-6.12.75+rpt-rpi-v8");
    EXPECT_EQ(pi4.installCheck.module,
              "Installed: /lib/modules/6.12.75+rpt-rpi-v8/kernel/drivers/media/i2c/kroa.ko.xz");
    EXPECT_EQ(pi4.installCheck.overlay, "kroa-rpi15.dtbo");

    // The kernel label is the demonstration's own, because uname -r is still unanswered at this
    // point.
    const CameraDriverDetectionResult jetson = detect(CameraDriverDemoPlatform::nvidia, true);
    EXPECT_EQ(jetson.target, CameraDriverPlatformTarget::nvidia);
    EXPECT_EQ(jetson.kernelLabel, "5.15.148-tegra");
    EXPECT_TRUE(jetson.nvidiaEnvironment->developerDemo);
    // A probed kernel wins over the demonstration's.
    runner.answer("uname", {"-r"}, "6.1.0-28-amd64");
    EXPECT_EQ(detect(CameraDriverDemoPlatform::nvidia, true).kernelLabel, "6.1.0-28-amd64");
}

}  // namespace
}  // namespace zv
