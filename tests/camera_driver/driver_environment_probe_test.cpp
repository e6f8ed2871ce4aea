/*
 * Checks how a board and its camera driver state are read from files and command output. The
 * fixture connects the probe to a fake file reader and a fake command runner: a test stores
 * answers, runs the probe, then compares the returned environment and the recorded command calls.
 * Answers must be stored before the probe runs, and a command with no stored answer contributes an
 * empty raw value or no signal. The last test goes through the provider container instead, to show
 * when a probed environment is reused and when the commands run again.
 */
#include <memory>

#include <gtest/gtest.h>

#include "fake_board.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;
using zv::test::FakeCommandRunner;
using zv::test::FakeFileReader;

// Builds the text alternative explicitly, so a literal is compared as a string and not as the bool
// alternative.
DriverSignalValue signalText(const char* s) { return QString::fromUtf8(s); }
// An absent signal is its own state, different from false and from empty text.
const DriverSignalValue kNoSignal = std::monostate{};

class DriverEnvironmentProbeTest : public ::testing::Test {
protected:
    DriverEnvironment probe(OnlineDriverFamily family, bool developer = false) {
        return await(probeUnderTest.probe(family, developer));
    }
    FakeCommandRunner runner;
    FakeFileReader files;
    OnlineDriverEnvironmentProbe probeUnderTest{runner, files};
};

TEST_F(DriverEnvironmentProbeTest, Pi4WithoutDriverReadsInOrderAndReportsNoTraces) {
    // Device-tree strings end with a NUL character; the expected model below has none, so the
    // probe must strip it.
    files.files["/proc/device-tree/model"] = QStringLiteral("Raspberry Pi 4 Model B Rev 1.4") + QChar(u'\0');
    runner.answer("uname", {"-r"}, "6.12.75+rpt-rpi-v8\n");
    runner.answer("getconf", {"LONG_BIT"}, "64\n");
    runner.answer("uname", {"-m"}, "aarch64\n");
    // The path contains the release from uname without its newline, so this answer is found only
    // if the trimming happened first.
    runner.answer("ls", {"-ld", "/lib/modules/6.12.75+rpt-rpi-v8/build"},
                  "lrwxrwxrwx 1 root root 44 /lib/modules/6.12.75+rpt-rpi-v8/build -> /usr/src/x\n");

    const DriverEnvironment e = probe(OnlineDriverFamily::raspberryPi);
    EXPECT_EQ(e.family, OnlineDriverFamily::raspberryPi);
    EXPECT_TRUE(e.platformDetected);
    EXPECT_FALSE(e.developerDemo);
    EXPECT_EQ(e.raspberryPiBoardFamily, "pi4");
    EXPECT_EQ(e.rawEnvironment,
              (std::vector<std::pair<QString, QString>>{{"deviceTreeModel", "Raspberry Pi 4 Model B Rev 1.4"},
                                                        {"unameRelease", "6.12.75+rpt-rpi-v8"},
                                                        {"osBitness", "64"},
                                                        {"architecture", "aarch64"}}));
    // The order of the pairs is part of the check. Kernel headers alone do not make driverDetected
    // true: they show what a driver could be built against, not that one is installed.
    EXPECT_EQ(
        e.installedDriverSignals,
        (std::vector<std::pair<QString, DriverSignalValue>>{
            {"driverDetected", false},
            {"kernelHeaders",
             signalText("lrwxrwxrwx 1 root root 44 /lib/modules/6.12.75+rpt-rpi-v8/build -> /usr/src/x")},
            {"module", kNoSignal},
            {"detectedCameraModule", kNoSignal},
            {"overlay", kNoSignal},
            {"bootConfig", kNoSignal}}));
    // Three raw readings, one header check, two modinfo calls and two shell searches make 8; the
    // board model comes from the file and adds no call.
    ASSERT_EQ(runner.calls.size(), 8);
    EXPECT_EQ(runner.calls.mid(0, 6),
              (QList<QStringList>{{"uname", "-r"},
                                  {"getconf", "LONG_BIT"},
                                  {"uname", "-m"},
                                  {"ls", "-ld", "/lib/modules/6.12.75+rpt-rpi-v8/build"},
                                  {"modinfo", "kroa"},
                                  {"modinfo", "krob"}}));
    // Item 2 of a recorded shell call is the script itself.
    EXPECT_EQ(
        runner.calls[6][2],
        "find /boot/firmware/overlays /boot/overlays -maxdepth 1 -type f \\( -name 'kroa*.dtbo' -o -name "
        "'krob*.dtbo' \\) -print 2>/dev/null | sort | head -20");
    EXPECT_EQ(runner.calls[7][2],
              "grep -n \"kroa\\|krob\\|camera_auto_detect\" /boot/firmware/config.txt /boot/config.txt "
              "2>/dev/null | head -20");
}

TEST_F(DriverEnvironmentProbeTest, KrobTracesWinOverKroaAndTheKroaModuleStillCounts) {
    files.files["/proc/device-tree/model"] = "Raspberry Pi 5 Model B Rev 1.0";
    runner.answer("modinfo", {"kroa"}, "filename: /lib/modules/x/kroa.ko\n");
    // The file name is in capitals while the expected module is "krob", so the match has to ignore
    // case.
    runner.answerShell("overlays", "/boot/firmware/overlays/KROB-rpi22.dtbo\n");
    const DriverEnvironment e = probe(OnlineDriverFamily::raspberryPi);
    EXPECT_EQ(e.raspberryPiBoardFamily, "pi5");
    // Positions follow the order checked in the test above: 0 driverDetected, 1 kernelHeaders, 2
    // module, 3 detectedCameraModule, 4 overlay.
    const auto& s = e.installedDriverSignals;
    EXPECT_EQ(s[0].second, DriverSignalValue(true));
    EXPECT_EQ(s[2].second, signalText("filename: /lib/modules/x/kroa.ko"));
    EXPECT_EQ(s[3].second, signalText("krob"));
    EXPECT_EQ(s[4].second, signalText("/boot/firmware/overlays/KROB-rpi22.dtbo"));
    // No release: the header command never ran.
    EXPECT_EQ(s[1].second, kNoSignal);
    EXPECT_TRUE(runner.callsOf("ls").isEmpty());

    // One matching text among the four is enough; here it is a boot config line, with the "3:"
    // that grep -n puts in front. Four empty texts give no module.
    EXPECT_EQ(OnlineDriverEnvironmentProbe::detectedCameraModule({"", "3:dtoverlay=kroa-rpi15", "", ""}),
              "kroa");
    EXPECT_EQ(OnlineDriverEnvironmentProbe::detectedCameraModule({"", "", "", ""}), std::nullopt);
}

TEST_F(DriverEnvironmentProbeTest, PiModelOfAnotherBoardIsNotDetectedButKept) {
    files.files["/proc/device-tree/model"] = "Raspberry Pi 3 Model B Plus Rev 1.3";
    const DriverEnvironment e = probe(OnlineDriverFamily::raspberryPi);
    EXPECT_FALSE(e.platformDetected);
    EXPECT_FALSE(e.raspberryPiBoardFamily);
    EXPECT_EQ(e.rawValue("deviceTreeModel"), "Raspberry Pi 3 Model B Plus Rev 1.3");
    // A command without an answer leaves its key present with empty text.
    EXPECT_EQ(e.rawValue("unameRelease"), "");
}

TEST_F(DriverEnvironmentProbeTest, NvidiaOnADesktopIsEmptyAndUndetected) {
    const DriverEnvironment e = probe(OnlineDriverFamily::nvidia);
    EXPECT_FALSE(e.platformDetected);
    EXPECT_FALSE(e.raspberryPiBoardFamily);
    for (const auto& [key, value] : e.rawEnvironment) EXPECT_EQ(value, "") << key.toStdString();
    EXPECT_EQ(e.installedDriverSignals,
              (std::vector<std::pair<QString, DriverSignalValue>>{{"driverDetected", false},
                                                                  {"module", kNoSignal},
                                                                  {"service", kNoSignal},
                                                                  {"bootConfig", kNoSignal},
                                                                  {"overlay", kNoSignal}}));
    EXPECT_EQ(runner.calls.mid(0, 5), (QList<QStringList>{{"dpkg-query", "--show", "nvidia-l4t-core"},
                                                          {"cat", "/etc/nv_tegra_release"},
                                                          {"uname", "-r"},
                                                          {"uname", "-a"},
                                                          {"uname", "-m"}}));
    // Without a release there is no module directory to search, so find is not started.
    EXPECT_TRUE(runner.callsOf("find").isEmpty());
    ASSERT_EQ(runner.calls.size(), 8);
    // The semicolon runs is-active even when is-enabled fails, so one output can carry both
    // states.
    EXPECT_EQ(
        runner.calls[5][2],
        "systemctl is-enabled qb_cam.service 2>/dev/null; systemctl is-active qb_cam.service 2>/dev/null");
}

TEST_F(DriverEnvironmentProbeTest, NvidiaModulesSortedAndCutWhateverFindsStatusAndServiceOnlyWhileActive) {
    runner.answer("uname", {"-r"}, "5.15.148-tegra");
    runner.answer("uname", {"-a"}, "Linux orin 5.15.148-tegra aarch64");
    // Builds 25 paths in reverse, m24 down to m00, with two-digit padding so that sorting as text
    // equals sorting by number. Sorted and cut to 20 lines, m00 to m19 remain.
    QString listing;
    for (int i = 24; i >= 0; --i)
        listing += QStringLiteral("/lib/modules/5.15.148-tegra/m%1.ko\n").arg(i, 2, 10, QChar('0'));
    // The parentheses need no backslashes here, because the arguments go to find directly and not
    // through a shell as in the Raspberry Pi search.
    const QStringList findArguments{"/lib/modules/5.15.148-tegra",
                                    "-type",
                                    "f",
                                    "(",
                                    "-name",
                                    "kroa.ko",
                                    "-o",
                                    "-name",
                                    "pda3.ko",
                                    "-o",
                                    "-name",
                                    "max96724.ko",
                                    "-o",
                                    "-name",
                                    "max96716a.ko",
                                    "-o",
                                    "-name",
                                    "max96717.ko",
                                    "-o",
                                    "-name",
                                    "max96712_qb.ko",
                                    "-o",
                                    "-name",
                                    "max9296a.ko",
                                    "-o",
                                    "-name",
                                    "kroc_ap1302.ko",
                                    "-o",
                                    "-name",
                                    "kroc_ov5640.ko",
                                    ")"};
    // The last argument is the exit status: find can end with 1 after printing useful paths, and
    // those must still count.
    runner.answer("find", findArguments, listing, 1);
    // The word "inactive" contains "active", so a plain substring test would take this stopped
    // service for a running one.
    runner.answerShell("systemctl", "enabled\ninactive\n", 3);

    DriverEnvironment e = probe(OnlineDriverFamily::nvidia);
    // The package and release-file queries have no answer here, so the uname texts are enough for
    // detection.
    EXPECT_TRUE(e.platformDetected);
    ASSERT_EQ(runner.callsOf("find").size(), 1);
    EXPECT_EQ(runner.callsOf("find")[0].mid(1), findArguments);
    const QString* module = std::get_if<QString>(&e.installedDriverSignals[1].second);
    ASSERT_TRUE(module);
    const QStringList lines = module->split('\n');
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), "/lib/modules/5.15.148-tegra/m00.ko");
    EXPECT_EQ(lines.last(), "/lib/modules/5.15.148-tegra/m19.ko");
    EXPECT_EQ(e.installedDriverSignals[0].second, DriverSignalValue(true));
    // Installed but stopped: absent.
    EXPECT_EQ(e.installedDriverSignals[2].second, kNoSignal);

    // Stored under the same word, this replaces the earlier answer; the enabled and active lines
    // are then reported together.
    runner.answerShell("systemctl", "enabled\nactive\n");
    e = probe(OnlineDriverFamily::nvidia);
    EXPECT_EQ(e.installedDriverSignals[2].second, signalText("enabled\nactive"));
}

TEST_F(DriverEnvironmentProbeTest, DeveloperModeGivesTheFixedEnvironmentsWithoutACommand) {
    const DriverEnvironment pi = probe(OnlineDriverFamily::raspberryPi, true);
    EXPECT_TRUE(pi.developerDemo && pi.platformDetected);
    EXPECT_EQ(pi.raspberryPiBoardFamily, "pi5");
    EXPECT_EQ(pi.rawValue("deviceTreeModel"), "Raspberry Pi 5 Model B Rev 1.0");
    EXPECT_EQ(pi.rawValue("osBitness"), "64");
    const DriverEnvironment jetson = probe(OnlineDriverFamily::nvidia, true);
    EXPECT_FALSE(jetson.raspberryPiBoardFamily);
    EXPECT_EQ(jetson.rawValue("dpkgNvidiaL4tCore"), "nvidia-l4t-core\t36.4.4-20250616000000");
    EXPECT_EQ(jetson.rawValue("unameAll"), "Linux jetson 5.15.148-tegra aarch64 GNU/Linux");
    // Both demo environments carry a single signal, not the full list a real probe returns.
    for (const DriverEnvironment* e : {&pi, &jetson}) {
        EXPECT_EQ(e->installedDriverSignals,
                  (std::vector<std::pair<QString, DriverSignalValue>>{{"driverDetected", false}}));
    }
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_TRUE(files.reads.isEmpty());
}

TEST(DriverEnvironmentProbeSource, ProbesOnceAndAgainAfterDeveloperModeWasSwitched) {
    ProviderContainer container;
    FakeCommandRunner runner;
    FakeFileReader files;
    files.files["/proc/device-tree/model"] = "Raspberry Pi 5 Model B";
    // The fakes go in before the source is first read, so that it is built on them and starts no
    // real commands.
    container.overrideWith(processCommandRunnerProvider, static_cast<ProcessCommandRunner&>(runner));
    container.overrideWith(onlineDriverEnvironmentFileReaderProvider,
                           static_cast<const OnlineDriverEnvironmentFileReader&>(files));
    OnlineDriverEnvironmentSource& source =
        container.read(onlineDriverEnvironmentProvider, OnlineDriverFamily::raspberryPi);

    EXPECT_FALSE(await(source.environment()).developerDemo);
    // The first request sets the baseline; the second must be answered from the kept result,
    // leaving the count unchanged.
    const int probed = runner.calls.size();
    EXPECT_GT(probed, 0);
    EXPECT_FALSE(await(source.environment()).developerDemo);
    EXPECT_EQ(runner.calls.size(), probed);

    container.read(cameraDriverDeveloperModeProvider).setEnabled(true);
    // Switching drops the kept environment at once; nothing replaces it until the next request.
    EXPECT_FALSE(source.current());
    EXPECT_TRUE(await(source.environment()).developerDemo);
    EXPECT_EQ(runner.calls.size(), probed);

    container.read(cameraDriverDeveloperModeProvider).setEnabled(false);
    EXPECT_FALSE(await(source.environment()).developerDemo);
    // The result from before the switch is not brought back: a full second probe runs, so if the
    // first made 8 calls the total is 16.
    EXPECT_EQ(runner.calls.size(), 2 * probed);
    // Each family keeps its own.
    EXPECT_NE(&container.read(onlineDriverEnvironmentProvider, OnlineDriverFamily::nvidia), &source);
}

}  // namespace
}  // namespace zv
