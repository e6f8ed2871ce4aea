// The online driver dialog's controller without widgets, through the real use cases: the stand-in
// Jetson board on PATH, the simulated registry and its packages on loopback, and the stand-in
// privileged programs.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/maker_service_settings.h"
#include "core/di/provider_container.h"
#include "fake_board.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/entities/driver_system_programs.h"
#include "features/camera_driver/presentation/providers/driver_user_event_log_bridges.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"
#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"
#include "firmware_catalogue_peer.h"
#include "installer_stubs.h"
#include "online_driver_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Phase = OnlineDriverDialogPhase;
using zv::test::await;

// These arguments pick the controller as well as the dialog's texts: SetUp passes them to watch(),
// and the nvidia family has to go with the jetson board that SetUp plays.
const OnlineDriverDialogArgs kArgs{OnlineDriverFamily::nvidia, "Online NVIDIA Camera Driver", "nvidia-icon"};

class OnlineDriverDialogControllerRoad : public zv::test::DriverInstallerStubs {
protected:
    void SetUp() override {
        DriverInstallerStubs::SetUp();
        qputenv("ZV_STUB_BOARD", "jetson");
        QString error;
        // Port 0 lets the system pick a free port, so the base URL can only be read after start()
        // has succeeded. If it fails, the assertion leaves SetUp with c and viewModel still null,
        // which TearDown copes with.
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        c = std::make_unique<ProviderContainer>();
        // The overrides must be in place before the first read or watch below, otherwise the
        // services would be built on the real address and the real privileged programs.
        c->overrideWith(makerServiceBaseUrlProvider, std::make_unique<const QString>(peer.baseUrl()));
        c->overrideWith(driverSystemProgramsProvider, std::make_unique<const DriverSystemPrograms>(programs));
        // The board is played by commands alone; no file of this machine is read.
        c->overrideWith(onlineDriverEnvironmentFileReaderProvider,
                        std::unique_ptr<const OnlineDriverEnvironmentFileReader>(
                            std::make_unique<const zv::test::FakeFileReader>()));
        // Nothing here uses the returned bridge; the read is what brings it into being. It comes
        // before the view model so that no install event can precede it, and activityTitles()
        // depends on the entries it writes.
        c->read(onlineCameraDriverUserEventLogBridgeProvider);
        viewModel = onlineDriverDialogViewModelProvider.watch(*c, kArgs);
        // The dialog is already loading when this listener is attached, so that phase is never
        // recorded and the first entry in phases is "ready".
        viewModel->controller().listen(
            &context, [this](const OnlineDriverDialogState& previous, const OnlineDriverDialogState& next) {
                // The state also changes within a phase, for example with each new log line;
                // comparing the phases keeps such updates out of the list.
                if (previous.phase != next.phase) phases << zv::test::onlineDriverPhaseName(next.phase);
                // Only a ready that follows resolving has a result to read. The view model must
                // already reflect the new state here: while it still showed the loading summary,
                // the std::get calls would throw.
                if (previous.phase == Phase::resolving && next.phase == Phase::ready) {
                    const auto& result = std::get<OnlineDriverResolutionResultViewModel>(
                        std::get<OnlineDriverDialogReadyViewModel>(viewModel->state().body)
                            .nvidiaSection->resolutionSummary);
                    availability << result.statusText;
                }
            });
    }
    void TearDown() override {
        viewModel.reset();
        zv::test::settle();
        c.reset();
        qunsetenv("ZV_STUB_BOARD");
        DriverInstallerStubs::TearDown();
    }
    // Reaches the controller through viewModel, so neither this nor state() may be called once a
    // test has reset it.
    OnlineDriverDialogNotifier& controller() { return viewModel->controller(); }
    const OnlineDriverDialogState& state() { return controller().state(); }
    QStringList messages() {
        QStringList out;
        for (const DriverInstallerLogEntry& e : state().installerLogs) out << e.message;
        return out;
    }
    // The log keeps its newest entry first; prepending turns it round, so the titles come out in
    // the order they happened: "started" before "completed" or "failed".
    QStringList activityTitles() {
        QStringList out;
        for (const UserEventLogEntry& e : c->read(userEventLogProvider).entries()) out.prepend(e.title);
        return out;
    }
    // Ready alone is not enough: the phase is ready once when the catalogue arrives, before any
    // resolution exists, and again when the first resolution is there. On a timeout the message
    // shows the phase and error the dialog was stuck with.
    void waitForFirstResolution() {
        ASSERT_TRUE(
            zv::test::waitUntil([&] { return state().phase == Phase::ready && state().resolution; }, 20000))
            << zv::test::onlineDriverPhaseName(state().phase).toStdString() << " "
            << state().errorMessage.value_or("").toStdString();
    }
    // Picks the AGX Orin kit's option with this driver profile.
    void selectProfile(const QString& profile) {
        // The options belong to the selected model, so the model change has to finish before they
        // are read. The list is then copied, because each selection in the loop changes the state
        // it came from.
        await(controller().selectModel(1));
        const std::vector<DriverCatalogOption> options =
            state().catalog->family.categories[0].models[1].driverOptions;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].driverProfileId == profile)
                await(controller().selectDriverOption(static_cast<int>(i)));
        }
        // Checks what the registry resolved, not which index was chosen. A profile missing from
        // the list would leave the earlier selection in place, and the test would go on to install
        // the wrong package.
        ASSERT_EQ(state().resolution->resolvedSelection.toJson().value("driverProfileId", ""),
                  profile.toStdString());
    }

    // Members are destroyed in reverse order, so the peer outlives the container that talks to it.
    // The two string lists would go before viewModel, although the listener writes to them; that
    // is why TearDown releases viewModel itself.
    fwpeer::FirmwareCataloguePeer peer;
    std::unique_ptr<ProviderContainer> c;
    QObject context;
    std::shared_ptr<OnlineDriverDialogViewModelNotifier> viewModel;
    QStringList phases;
    QStringList availability;
};

TEST_F(OnlineDriverDialogControllerRoad, FromLoadToASuccessfulInstall) {
    waitForFirstResolution();
    // The first ready means the catalogue is loaded, and the controller then resolves the default
    // selection without being asked. That makes one step from resolving to ready, hence the single
    // "Available" below.
    EXPECT_EQ(phases, (QStringList{"ready", "resolving", "ready"}));
    EXPECT_EQ(availability, QStringList{"Available"});
    EXPECT_TRUE(state().environment->platformDetected);
    EXPECT_TRUE(viewModel->state().canConfirm);

    // Drops the phases of the load, so the next comparison covers the installation alone.
    phases.clear();
    await(controller().confirmInstall(), 60000);
    EXPECT_EQ(phases, (QStringList{"preparing", "installing", "success"}));
    EXPECT_TRUE(state().installerSucceeded);
    EXPECT_FALSE(state().errorMessage);

    const QStringList log = messages();
    // Ten lines are the least that the checks below need: indexes 0 to 6, plus the last three. The
    // assertion stops the test before an index could run past the end.
    ASSERT_GE(log.size(), 10) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], "Downloading online driver package...");
    // The prefix "Package: " is nine characters long, so mid(9) further down leaves just the
    // package's path, whose parent folder must be gone after the install.
    EXPECT_TRUE(log[1].startsWith("Package: " + QDir::tempPath() + "/qb_online_driver_"))
        << log[1].toStdString();
    EXPECT_EQ(log[2], "Verified SHA-256: " + state().resolution->artifacts.driverPackage->sha256);
    EXPECT_TRUE(log[3].startsWith("Installer script: ") && log[3].endsWith("/install.sh"));
    EXPECT_TRUE(log[4].startsWith("Installer arguments: --non-interactive --profile orin-nano-kroa-ar0144"))
        << log[4].toStdString();
    EXPECT_TRUE(log[5].startsWith("Running: bash ")) << log[5].toStdString();
    EXPECT_EQ(log[6], "Simulated camera driver installer");
    // From index 6 on the lines come from the installer itself, so these are looked up anywhere in
    // the log and not at fixed positions.
    for (const char* line :
         {"[8/8] Installing driver files", "[8/8] Checking the board", "Driver installed."})
        EXPECT_TRUE(log.contains(line)) << line;
    // Progress is no error: a successful install shows no [error] line.
    for (const DriverInstallerLogEntry& entry : state().installerLogs)
        EXPECT_EQ(entry.stream, DriverInstallerLogStream::stdout) << entry.message.toStdString();
    EXPECT_EQ(
        log.mid(log.size() - 3),
        (QStringList{"Syncing filesystem changes to disk...", "Filesystem sync completed.",
                     "Installer completed successfully. Reboot the system to enable the camera driver."}));
    // The package's folders went with the plan.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(log[1].mid(9)).path()));
    // The whole installation goes through a single elevated shell, which changes into the package
    // folder first.
    EXPECT_EQ(stubCalls().filter(QRegularExpression("^pkexec /bin/bash -lc cd ")).size(), 1);

    // The activity entries may arrive after confirmInstall() has finished, so the test waits for
    // both before comparing them.
    ASSERT_TRUE(zv::test::waitUntil([&] { return activityTitles().size() == 2; }));
    EXPECT_EQ(activityTitles(), (QStringList{"NVIDIA Jetson driver installation started",
                                             "NVIDIA Jetson driver installation completed"}));
}

TEST_F(OnlineDriverDialogControllerRoad, AScriptThatExitsWithThreeEndsReadyWithItsFailure) {
    waitForFirstResolution();
    selectProfile("zv-test-exit-3");
    await(controller().confirmInstall(), 60000);
    // A failed installer leads back to ready, not to the failure phase, so the dialog keeps its
    // selection and can be confirmed again.
    EXPECT_EQ(state().phase, Phase::ready);
    ASSERT_TRUE(state().errorMessage);
    EXPECT_EQ(*state().errorMessage,
              "Installer failed: The installer exited with code 3; its output is in the log above.");
    // The error is also the closing line of the log, marked as stderr, so the log alone tells how
    // the run ended.
    EXPECT_EQ(state().installerLogs.last().stream, DriverInstallerLogStream::stderr);
    EXPECT_EQ(state().installerLogs.last().message, *state().errorMessage);
    EXPECT_TRUE(messages().contains("Simulated failure: the board refused the driver"));
    EXPECT_TRUE(viewModel->state().canConfirm) << "the resolution stays, so the user can try again";
    ASSERT_TRUE(zv::test::waitUntil([&] { return activityTitles().size() == 2; }));
    EXPECT_EQ(activityTitles().last(), "NVIDIA Jetson driver installation failed");
    // The newest entry comes first here, while activityTitles() puts it last. Its details hold the
    // bare reason, without the "Installer failed: " that the dialog puts in front.
    EXPECT_EQ(c->read(userEventLogProvider).entries().first().details,
              "The installer exited with code 3; its output is in the log above.");
}

// A package whose install.sh is a link unpacks it as an empty file, which bash would run with exit 0:
// the preparation fails, naming the package and the entry, and root runs nothing.
TEST_F(OnlineDriverDialogControllerRoad, ALinkedInstallerEntryIsRefusedBeforeAnythingRuns) {
    waitForFirstResolution();
    selectProfile("zv-test-linked-installer");
    await(controller().confirmInstall(), 60000);
    EXPECT_EQ(state().phase, Phase::ready);
    EXPECT_FALSE(state().installerSucceeded);
    ASSERT_TRUE(state().errorMessage);
    EXPECT_EQ(*state().errorMessage,
              "Installer failed: Driver package zv_camera_driver_linked_installer.tar.gz has no installer to "
              "run: its entry install.sh is not a regular file with content (a link, a special entry or an "
              "empty file).");
    // The pattern matches any elevated call, not just the installer's, so this also rules out a
    // privileged step ahead of the entry check.
    EXPECT_TRUE(stubCalls().filter(QRegularExpression("^pkexec")).isEmpty()) << "root ran nothing";
    EXPECT_FALSE(
        messages().contains("Installer completed successfully. Reboot the system to enable the camera "
                            "driver."));
}

// A flush that fails is a failed installation: the log says the files may not be on disk, and no
// success (so no reboot prompt) follows.
TEST_F(OnlineDriverDialogControllerRoad, AFailingSyncIsNoSuccess) {
    waitForFirstResolution();
    qputenv("ZV_STUB_SYNC", "fail");
    phases.clear();
    await(controller().confirmInstall(), 60000);
    // The script itself runs, so installing is reached; the flush after it decides the outcome,
    // and success never appears in between.
    EXPECT_EQ(phases, (QStringList{"preparing", "installing", "ready"}));
    EXPECT_FALSE(state().installerSucceeded);
    EXPECT_FALSE(viewModel->state().installLog.succeeded) << "no reboot prompt opens";
    ASSERT_TRUE(state().errorMessage);
    EXPECT_TRUE(state().errorMessage->contains("may not be on disk")) << state().errorMessage->toStdString();
    const QStringList log = messages();
    // The exit code and the command's own error text form one log entry with a line break inside,
    // and contains() on a list compares whole entries.
    EXPECT_TRUE(
        log.contains("Filesystem sync failed with exit code 1.\nsync: error syncing: Input/output error"));
    EXPECT_EQ(log.last(), *state().errorMessage);
    // Joining the log first makes this a search for the phrase within any line, where contains()
    // on the list would only find an entry equal to it.
    EXPECT_FALSE(log.join('\n').contains("Reboot the system"));
}

// A dismissed password prompt: pkexec's lines once, one "Installer failed" line, what to do next and
// where the package is; the package stays until the dialog's controller goes.
TEST_F(OnlineDriverDialogControllerRoad, ADismissedPromptKeepsThePackageUntilTheDialogCloses) {
    waitForFirstResolution();
    qputenv("ZV_STUB_PKEXEC", "dismissed");
    await(controller().confirmInstall(), 60000);
    EXPECT_EQ(state().phase, Phase::ready);
    const QStringList log = messages();
    EXPECT_EQ(log.count("Error executing command as another user: Not authorized"), 1);
    EXPECT_EQ(log.count("This incident has been reported."), 1);
    // count() above finds entries equal to the text, while filter() finds it inside longer ones.
    // One match in both means that no other line, such as the final error, quotes it again.
    EXPECT_EQ(log.filter("Not authorized").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(*state().errorMessage,
              "Installer failed: Administrator authentication was refused or dismissed, so the installer was "
              "not run.");
    // An assertion, because the next line dereferences the pointer. The path is copied there, as
    // the kept package is gone once the controller is.
    ASSERT_NE(controller().keptPackage(), nullptr);
    const QString kept = controller().keptPackage()->extractDirectory;
    EXPECT_TRUE(QFileInfo(kept + "/install.sh").isFile());
    // The command offered to the user has to work as printed: it names the kept folder, and the
    // check above shows that the script is really there.
    EXPECT_TRUE(
        log.last().startsWith("Next step: confirm again and authenticate as an administrator, or run "
                              "the installer by hand as root (cd '" +
                              kept +
                              "' && sudo bash './install.sh' "
                              "'--non-interactive'"))
        << log.last().toStdString();
    EXPECT_TRUE(log.last().endsWith("the package stays in " + kept + " until this dialog closes."));
    for (const QString& line : log) EXPECT_FALSE(line.contains("Zantri Viewer")) << line.toStdString();

    viewModel.reset();  // the dialog closes
    // Clean-up that waits for the event loop gets its turn before the folder is looked for.
    zv::test::settle();
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST_F(OnlineDriverDialogControllerRoad, OutputThatIsNotUtf8StillSucceeds) {
    waitForFirstResolution();
    selectProfile("zv-test-not-utf8");
    await(controller().confirmInstall(), 60000);
    EXPECT_EQ(state().phase, Phase::success) << state().errorMessage.value_or("").toStdString();
    // Bytes that cannot be decoded are noted in the log in one entry and do not turn a successful
    // run into a failure.
    EXPECT_EQ(messages().filter("that is not UTF-8").size(), 1);
}

}  // namespace
}  // namespace zv
