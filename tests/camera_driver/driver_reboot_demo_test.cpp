/*
 * Checks how the system reboot is requested and how the developer-mode demo script is launched,
 * with stub programs standing in for the real ones. The tests steer the stubs through ZV_STUB_
 * environment variables, which must be set before the command starts, since a child process takes
 * its environment at that moment. Each stub call lands in a log that the tests read back as lines
 * of program and arguments. A test that runs more than once removes the log in between, or earlier
 * calls would be counted again.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/camera_driver/data/services/online_driver_demo_installer_launcher.h"
#include "features/camera_driver/data/services/process_system_reboot_service.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"
#include "features/camera_driver/domain/services/shell_installer_command.h"
#include "installer_stubs.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;

// Turns the outcome into a value the tests can compare: nothing when the reboot request completed,
// else the text of the failure. Only SystemRebootException is caught, so an error of another type
// escapes and fails the test.
std::optional<QString> rebootFailure(SystemRebootService& service) {
    try {
        await(service.reboot());
    } catch (const SystemRebootException& e) {
        return e.toText();
    }
    return std::nullopt;
}

// Processes whose parent is this test (a reaped child is gone from /proc).
int childProcesses() {
    const QByteArray self = QByteArray::number(::getpid());
    int count = 0;
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.fileName().toInt(&isPid);
        // Other folders of /proc, such as "sys", are not processes.
        if (!isPid) continue;
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        // A process may end between the listing and this open; it is then no longer a child to
        // count.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ")".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // For "42 (a b) S 7 1" the text after the bracket and its space is "S 7 1", so field 0 is
        // the state and field 1 the parent, 7. The size check guards against an empty or cut-off
        // read.
        if (fields.size() > 1 && fields.at(1) == self) ++count;
    }
    return count;
}

using DriverRebootTest = zv::test::DriverInstallerStubs;

// The second command is tried only when the first fails, and its success hides the first one's
// failure. Only when both fail does the caller get an exception, which then lists each command
// with its exit code and output in the order tried.
TEST_F(DriverRebootTest, SudoFirstThenSystemctlAndBothFailuresSummarised) {
    struct Case {
        const char* sudo;
        const char* systemctl;
        QStringList calls;
        std::optional<QString> failure;
    } cases[] = {
        {"ok", "", {"sudo -n reboot"}, std::nullopt},
        {"password", "", {"sudo -n reboot", "systemctl reboot"}, std::nullopt},
        {"password",
         "fail",
         {"sudo -n reboot", "systemctl reboot"},
         QString("Could not start system reboot.\n"
                 "sudo -n reboot: exit 1\nsudo: a password is required\n"
                 "systemctl reboot: exit 1\nFailed to reboot system via logind: Access denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sudo) + "/" + c.systemctl);
        // Drops the calls of the previous case, so the list compared below holds this case's calls
        // only.
        QFile::remove(stubLogPath());
        qputenv("ZV_STUB_SUDO", c.sudo);
        qputenv("ZV_STUB_SYSTEMCTL", c.systemctl);
        ProcessSystemRebootService service(programs);
        EXPECT_EQ(rebootFailure(service), c.failure);
        EXPECT_EQ(stubCalls(), c.calls);
    }
}

// Covers the two ways a command can fail without an exit code of its own: it outlasts the limit,
// reported as exit -1, or it cannot be started, reported as exit 2. In both cases the failure
// still reads as a summary.
TEST_F(DriverRebootTest, AHangingOrMissingCommandIsSummarisedAndNotWaitedFor) {
    qputenv("ZV_STUB_SUDO", "hang");
    // The hang outlasts the 200 ms limit many times over: a failure that waited for it would find
    // the command gone.
    qputenv("ZV_STUB_HANG_SECONDS", "8");
    qputenv("ZV_STUB_SYSTEMCTL", "fail");
    ProcessSystemRebootService service(programs, 200);
    const std::optional<QString> hung = rebootFailure(service);
    // This count must come straight after the failure: any wait in between could let the hung
    // command end, and the check would then prove nothing.
    EXPECT_GE(childProcesses(), 1) << "the failure came while the hung command still ran";
    ASSERT_TRUE(hung);
    EXPECT_TRUE(
        hung->startsWith("Could not start system reboot.\nsudo -n reboot: exit -1\n"
                         "Command timed out after 200ms.\nsystemctl reboot: exit 1\n"))
        << hung->toStdString();

    DriverSystemPrograms missing = programs;
    missing.sudo = "/nonexistent/zv/sudo";
    missing.systemctl = "/nonexistent/zv/systemctl";
    // No limit is passed here, as a program that does not exist fails at its start and there is
    // nothing to time out.
    ProcessSystemRebootService absent(missing);
    const std::optional<QString> none = rebootFailure(absent);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->startsWith("Could not start system reboot.\nsudo -n reboot: exit 2\n"))
        << none->toStdString();

    // The hung command was left running, never killed: it ends by itself, is reaped, and its
    // process object goes with it.
    EXPECT_TRUE(zv::test::waitUntil([] { return childProcesses() == 0; }, 30000));
    // Qt holds back objects marked with deleteLater until control returns to the right event loop
    // level, which a test body may never reach. Sending the deferred deletions by hand, with a
    // null receiver for all objects, frees them before the test ends.
    zv::test::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DriverRebootTest, DeveloperModeRebootsNothing) {
    qputenv("ZV_STUB_SUDO", "ok");
    // The same service object is used before and after the switch is turned off. The second reboot
    // reaching sudo shows that the mode is looked up at each call and not fixed when the service
    // is built.
    CameraDriverDeveloperModeNotifier developerMode(true);
    DeveloperModeSystemRebootService service(developerMode,
                                             std::make_unique<ProcessSystemRebootService>(programs));
    await(service.reboot());
    EXPECT_TRUE(stubCalls().isEmpty());
    developerMode.setEnabled(false);
    await(service.reboot());
    EXPECT_EQ(stubCalls(), QStringList{"sudo -n reboot"});
}

// The production programs are absolute paths; no test runs them.
TEST(DriverRebootPrograms, ProductionProgramsAreAbsolute) {
    ProviderContainer container;
    // Only the paths are read and nothing is started. An absolute path keeps the choice of program
    // independent of the PATH the application was started with.
    const DriverSystemPrograms& p = container.read(driverSystemProgramsProvider);
    EXPECT_EQ(p.pkexec, "/usr/bin/pkexec");
    EXPECT_EQ(p.bash, "/bin/bash");
    EXPECT_EQ(p.sync, "/usr/bin/sync");
    EXPECT_EQ(p.sudo, "/usr/bin/sudo");
    EXPECT_EQ(p.systemctl, "/usr/bin/systemctl");
}

// Builds one request per family and a launcher rooted at the source tree, so that the real demo
// scripts are copied while the stub stands in for pwsh.
class DriverDemoInstallerTest : public zv::test::DriverInstallerStubs {
protected:
    // No adapter is chosen here, so the "rpi22" expected in the launch test has to come from the
    // "pi5" board family.
    static OnlineDriverDemoInstallRequest raspberryPi() {
        OnlineDriverDemoInstallRequest r;
        r.environment.family = OnlineDriverFamily::raspberryPi;
        r.environment.raspberryPiBoardFamily = "pi5";
        r.selection.family = OnlineDriverFamily::raspberryPi;
        r.selection.cameraModule = "KROA AR0144";
        return r;
    }
    static OnlineDriverDemoInstallRequest nvidia() {
        OnlineDriverDemoInstallRequest r;
        // The spaces and line break around the package text are deliberate: the label expected
        // later is "nvidia-l4t-core 36.4.4 developer demo", so they must be trimmed off.
        r.environment.rawEnvironment = {{"dpkgNvidiaL4tCore", "  nvidia-l4t-core 36.4.4 \n"}};
        r.selection.cameraModule = "KROB";
        return r;
    }
    OnlineDriverDemoInstallerLauncher launcher{ZV_SOURCE_ROOT};
};

TEST(DriverDemoInstallerParameters, FollowTheSelectionAndTheBoard) {
    struct Case {
        const char* name;
        OnlineDriverDemoInstallRequest request;
        QStringList parameters;
    };
    // The three requests differ in what they leave out. A pi4 board without an adapter gets
    // "rpi15", a chosen adapter wins over the board, and a Jetson without its L4T package text
    // gets the fixed "6.2.1 (JP621)" label. A missing camera module is passed on as an empty
    // argument, not dropped.
    OnlineDriverDemoInstallRequest pi4;
    pi4.selection.family = OnlineDriverFamily::raspberryPi;
    pi4.environment.raspberryPiBoardFamily = "pi4";
    OnlineDriverDemoInstallRequest chosen = pi4;
    chosen.selection.adapter = "rpi22";
    OnlineDriverDemoInstallRequest jetson;
    jetson.selection.platformModelId = "jetson-agx-orin-devkit";
    jetson.selection.cameraModule = "M";
    const Case cases[] = {
        {"pi4 without adapter", pi4, {"-Adapter", "rpi15", "-CameraModule", "", "-Port", "auto"}},
        {"adapter chosen", chosen, {"-Adapter", "rpi22", "-CameraModule", "", "-Port", "auto"}},
        {"jetson, no L4T package",
         jetson,
         {"-JetPackLabel", "6.2.1 (JP621) developer demo", "-Platform", "jetson-agx-orin-devkit", "-Module",
          "M", "-Reboot", "no"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onlineDriverDemoScriptParameters(c.request), c.parameters) << c.name;
}

TEST_F(DriverDemoInstallerTest, RunsTheFamilysScriptWithItsParametersAsTheUser) {
    await(launcher.launch(raspberryPi(), collect()));
    ASSERT_EQ(stubCalls().size(), 1);
    // The log joins the arguments with spaces, so the third piece is the script's path only while
    // the temporary folder's path has no space. The space in "KROA AR0144" comes later and does
    // not shift it.
    const QStringList call = stubCalls()[0].split(' ');
    ASSERT_GE(call.size(), 3);
    const QString copy = call[2];
    EXPECT_EQ(stubCalls()[0], "pwsh -File " + copy + " -Adapter rpi22 -CameraModule KROA AR0144 -Port auto");
    EXPECT_TRUE(QFileInfo(copy).fileName().endsWith("_qb_online_raspberry_pi_driver_demo.ps1"));
    EXPECT_TRUE(QFileInfo(QFileInfo(copy).path()).fileName().startsWith("qb_online_driver_demo_"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path())) << "the copy's folder goes when the run ends";
    // The announced command quotes each argument by itself, so here, unlike in the stub's log,
    // "KROA AR0144" can be seen to travel as one argument.
    EXPECT_EQ(lines().first(), "O Running developer-mode demo: pwsh '-File' '" + copy +
                                   "' '-Adapter' 'rpi22' '-CameraModule' 'KROA AR0144' '-Port' 'auto'");
    EXPECT_TRUE(lines().contains("O Parameter -Adapter = rpi22"));
    EXPECT_FALSE(lines().filter("Syncing").size());

    // Both the stub's log and the collected output are cleared, so that the checks on the second
    // run cannot be met by the first.
    QFile::remove(stubLogPath());
    entries.clear();
    await(launcher.launch(nvidia(), collect()));
    ASSERT_EQ(stubCalls().size(), 1);
    EXPECT_TRUE(stubCalls()[0].endsWith(
        "-JetPackLabel nvidia-l4t-core 36.4.4 developer demo -Platform none -Module KROB -Reboot no"));
    const QString second = stubCalls()[0].split(' ')[2];
    EXPECT_NE(QFileInfo(second).path(), QFileInfo(copy).path()) << "every run makes its own copy";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).path())) << "nothing is left behind";
}

// The copy is the asset's bytes in a private folder of its own.
TEST(DriverDemoScriptCopy, IsTheAssetInAPrivateFolder) {
    const QString asset =
        QString(ZV_SOURCE_ROOT) + "/assets/raspberry_pi_driver/install-kroa-native-demo.ps1";
    // Called directly, the copy has no launch to clean up after it, so the test owns the folder
    // and removes it at the end.
    const QString copy = OnlineDriverDemoInstallerLauncher::copyScript(asset, "x.ps1");
    QFile a(asset);
    QFile c(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), a.readAll());
    // In Qt's permission bits 0x0070 is the group's read, write and execute and 0x0007 is everyone
    // else's. A zero result means only the owner has access.
    EXPECT_EQ(QFileInfo(QFileInfo(copy).path()).permissions() & 0x0077, 0);
    EXPECT_TRUE(QDir(QFileInfo(copy).path()).removeRecursively());
}

TEST_F(DriverDemoInstallerTest, FailuresNameTheDemo) {
    qputenv("ZV_STUB_PWSH", "fail");
    try {
        await(launcher.launch(raspberryPi(), collect()));
        // Without this line a launch that wrongly succeeds would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "no failure";
    } catch (const ProcessException& e) {
        EXPECT_EQ(e.executable(), "pwsh");
        EXPECT_EQ(e.exitCode(), 1);
        EXPECT_EQ(e.message(), "Demo step failed on request.");
    }

    // The second argument replaces the name of the program to run. As no such program exists, the
    // failure arises at the start, and it still arrives as a ProcessException with the arguments
    // it would have used.
    OnlineDriverDemoInstallerLauncher noPwsh(ZV_SOURCE_ROOT, "zv-no-such-pwsh");
    try {
        await(noPwsh.launch(nvidia(), collect()));
        ADD_FAILURE() << "no failure";
    } catch (const ProcessException& e) {
        EXPECT_TRUE(e.toText().startsWith("ProcessException: Could not start developer-mode demo: "))
            << e.toText().toStdString();
        EXPECT_EQ(e.exitCode(), 2);
        EXPECT_EQ(e.arguments()[0], "-File");
    }

    // An empty folder as the source root has no demo script to copy, and that is reported as an
    // AppError.
    QTemporaryDir noAssets;
    OnlineDriverDemoInstallerLauncher missing(noAssets.path());
    EXPECT_THROW(await(missing.launch(nvidia(), collect())), AppError);
}

}  // namespace
}  // namespace zv
