/*
 * Runs the online driver dialog's notifier against scripted services and compares its states,
 * events, log lines and temporary package folders with exact expected values. The fixture builds a
 * notifier, listens to its state changes and to the event bus, and gathers both in lists that the
 * tests clear and compare. Call gates hold a service call half-way, so a test can cancel, confirm
 * again or destroy the notifier while a coroutine waits, then open the gate and await the task.
 * Events arrive through the event loop, so a test must let it settle before it reads or clears
 * them.
 */
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/events/event_bus.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/camera_driver/domain/events/online_camera_driver_events.h"
#include "features/camera_driver/domain/mappers/online_driver_install_log_mapper.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"
#include "online_driver_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Phase = OnlineDriverDialogPhase;
using zv::test::await;
using zv::test::CallGate;
using zv::test::FakeOnlineDriverServices;
using zv::test::installableResolution;
using zv::test::settle;

const QString kTag = QStringLiteral("OnlineCameraDriverDialog");

// The lines as the live log shows them: "O " for stdout, "E " for stderr.
QStringList logLines(const OnlineDriverDialogState& s) {
    QStringList out;
    for (const DriverInstallerLogEntry& e : s.installerLogs)
        out << (e.stream == DriverInstallerLogStream::stderr ? "E " : "O ") + e.message;
    return out;
}

// One fixture object serves a whole test, including tests that loop over several cases. The fake's
// call records and the event lists therefore pile up from case to case unless the test clears them
// or compares against a count taken beforehand.
class OnlineDriverDialogControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Subscribes to the base event type, so any online driver event is recorded by name, and
        // the casts pick out the payloads. Catalog and installer failures share one list of
        // reasons, in order of arrival.
        bus.on<OnlineCameraDriverEvent>(&context, [this](std::shared_ptr<const OnlineCameraDriverEvent> e) {
            events << e->typeName();
            if (auto* failed = dynamic_cast<const OnlineDriverInstallFailedEvent*>(e.get()))
                reasons << failed->reason();
            if (auto* failed = dynamic_cast<const OnlineDriverCatalogLoadFailedEvent*>(e.get()))
                reasons << failed->reason();
            if (auto* done = dynamic_cast<const OnlineDriverInstallSucceededEvent*>(e.get()))
                demoFlags << done->developerDemo();
        });
    }
    AppCleanupRegistry cleanup{2000, 0};
    // Replaces the notifier of an earlier case, which destroys that one, so a reference returned
    // by a previous call must not be used again. The lists are not cleared here: phases recorded
    // for the previous notifier stay until the caller drops them.
    OnlineDriverDialogNotifier& make(OnlineDriverFamily family = OnlineDriverFamily::nvidia) {
        notifier = std::make_unique<OnlineDriverDialogNotifier>(
            OnlineDriverDialogArgs{family, QStringLiteral("Online Camera Driver"), QStringLiteral("icon")},
            OnlineDriverDialogNotifier::Dependencies{fake, normalizer, selectionMapper, optionsMapper,
                                                     logMapper, bus, &cleanup});
        notifier->listen(
            &context, [this](const OnlineDriverDialogState& previous, const OnlineDriverDialogState& next) {
                // Phases are recorded only when they differ, while the counter rises on each
                // notification. A republished state that changes no phase is therefore still
                // visible in the counter.
                if (previous.phase != next.phase) phases << zv::test::onlineDriverPhaseName(next.phase);
                ++changes;
            });
        return *notifier;
    }
    // Made and loaded, with the first resolution in.
    OnlineDriverDialogNotifier& loaded(OnlineDriverFamily family = OnlineDriverFamily::nvidia) {
        // The load itself makes one resolution request, which stays in the fake's list and sets
        // the request counter to 1. Only the phases are cleared, so tests about requests start
        // from that one.
        auto& n = make(family);
        await(n.load());
        phases.clear();
        return n;
    }
    // Returns a reference into the live notifier. A test that wants to compare before and after
    // has to copy the state, and nothing may call this once the notifier has been reset.
    const OnlineDriverDialogState& state() const { return notifier->state(); }
    // Events are delivered through the event loop.
    QStringList deliveredEvents() {
        // Without this turn of the event loop, events already published could still be queued and
        // the list would look too short. The result holds everything since the last clear, not
        // only what has just arrived.
        settle();
        return events;
    }

    // Members are destroyed in reverse order of declaration, so the notifier goes before the bus,
    // the mappers and the fake that were handed to it. Keep it below them.
    test::LogCapture logs;
    EventBus bus;
    QObject context;
    const OnlineDriverSelectionNormalizer normalizer{};
    const DriverResolutionSelectionMapper selectionMapper{};
    const OnlineDriverInstallerOptionsMapper optionsMapper{};
    const OnlineDriverInstallLogMapper logMapper;
    FakeOnlineDriverServices fake;
    std::unique_ptr<OnlineDriverDialogNotifier> notifier;
    QStringList phases;
    int changes = 0;
    QStringList events;
    QStringList reasons;
    QList<bool> demoFlags;
};

TEST_F(OnlineDriverDialogControllerTest, BuildQueuesTheLoadWhichResolvesTheNormalisedFirstSelection) {
    auto& n = make();
    n.build();
    // Calling build() must leave the initial state as it is; the load only starts when the event
    // loop runs, in the wait below.
    EXPECT_EQ(state(), OnlineDriverDialogState::initial(OnlineDriverFamily::nvidia));
    EXPECT_EQ(fake.environmentCalls, 0) << "nothing runs inside build()";
    // Waiting for the ready phase alone would stop too early: the dialog is ready once when the
    // catalog is in and again when the selection is resolved. Only the second time does the state
    // hold a resolution.
    ASSERT_TRUE(test::waitUntil([&] { return state().phase == Phase::ready && state().resolution; }));

    // There is no "loading" entry because a fresh dialog already starts in that phase, and only
    // changes are recorded.
    EXPECT_EQ(phases, (QStringList{"ready", "resolving", "ready"}));
    EXPECT_EQ(state().environment, fake.env);
    EXPECT_EQ(state().catalog, fake.catalog);
    EXPECT_EQ(state().selection, (OnlineDriverSelection{0, 0, 0, false}));
    ASSERT_EQ(fake.resolveRequests.size(), 1u);
    EXPECT_EQ(fake.resolveRequests[0].driverProfileId, "nano-kroa");
    EXPECT_EQ(fake.resolveRequests[0].platformModelId, "orin-nano");
    EXPECT_EQ(state().resolution, installableResolution("nano-kroa"));
    EXPECT_TRUE(state().canConfirm());
    EXPECT_EQ(n.resolutionRequestCounter(), 1);
}

// Each road through the phases, from a loaded dialog (or a fresh one for the load rows).
TEST_F(OnlineDriverDialogControllerTest, PhaseTable) {
    // One row is one road. A row without an act loads a fresh dialog; the others start from a
    // loaded one and list only what the act adds. An empty error is also checked, so a successful
    // road must end with no message in the state.
    struct Case {
        const char* name;
        std::function<void(FakeOnlineDriverServices&)> arrange;
        std::function<void(OnlineDriverDialogNotifier&)> act;  // none: load a fresh dialog
        QStringList phases;
        std::optional<QString> error;
        QStringList events;
    } cases[] = {
        {"environment fails",
         [](auto& f) { f.environmentError = "no board"; },
         nullptr,
         {"failure"},
         "Driver registry is unavailable: Exception: no board",
         {"OnlineDriverCatalogLoadFailedEvent"}},
        {"catalog fails",
         [](auto& f) { f.catalogError = "HTTP 503"; },
         nullptr,
         {"failure"},
         "Driver registry is unavailable: Exception: HTTP 503",
         {"OnlineDriverCatalogLoadFailedEvent"}},
        {"resolution fails",
         [](auto& f) { f.resolveErrors["nano-kroa"] = "timeout"; },
         nullptr,
         {"ready", "resolving", "ready"},
         "Driver resolution failed: Exception: timeout",
         {}},
        {"selection change",
         [](auto&) {},
         [](auto& n) { await(n.selectDriverOption(1)); },
         {"resolving", "ready"},
         std::nullopt,
         {}},
        {"install succeeds",
         [](auto&) {},
         [](auto& n) { await(n.confirmInstall()); },
         {"preparing", "installing", "success"},
         std::nullopt,
         {"OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent"}},
        {"preparation fails",
         [](auto& f) { f.prepareError = "digest mismatch"; },
         [](auto& n) { await(n.confirmInstall()); },
         {"preparing", "ready"},
         "Installer failed: Exception: digest mismatch",
         {"OnlineDriverInstallStartedEvent", "OnlineDriverInstallFailedEvent"}},
        {"installer fails",
         [](auto& f) { f.launchError = ProcessException("pkexec", {"x"}, "refused", 3); },
         [](auto& n) { await(n.confirmInstall()); },
         {"preparing", "installing", "ready"},
         "Installer failed: ProcessException: refused\n  Command: pkexec x, exit code 3",
         {"OnlineDriverInstallStartedEvent", "OnlineDriverInstallFailedEvent"}},
        {"install again after success",
         [](auto&) {},
         [](auto& n) {
             // The first install must have ended before the second is asked for, since a confirm
             // during a running install is ignored. Two full runs show that the success phase
             // accepts another confirm.
             await(n.confirmInstall());
             await(n.confirmInstall());
         },
         {"preparing", "installing", "success", "preparing", "installing", "success"},
         std::nullopt,
         {"OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent",
          "OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent"}},
        {"retry after success",
         [](auto&) {},
         [](auto& n) {
             await(n.confirmInstall());
             // Here "loading" does show up, because the load leaves the success phase instead of
             // starting in its own. A load that works publishes no event, so the list ends with
             // the install's.
             await(n.load());
         },
         {"preparing", "installing", "success", "loading", "ready", "resolving", "ready"},
         std::nullopt,
         {"OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOnlineDriverServices& f = fake;
        // The rows share one fake, so errors set by an earlier row are removed first; otherwise
        // the "resolution fails" row would also spoil the load of the rows after it.
        f.environmentError.reset();
        f.catalogError.reset();
        f.resolveErrors.clear();
        f.prepareError.reset();
        f.launchError.reset();
        if (c.act) {
            // The order matters: load without errors, let events still queued from earlier arrive,
            // drop them, and only then arrange the failure. Clearing before settling would let a
            // late event count towards this row.
            auto& n = loaded();
            settle();
            events.clear();
            c.arrange(f);
            c.act(n);
        } else {
            c.arrange(f);
            auto& n = make();
            // The list still holds the previous row's phases, as making a notifier does not clear
            // it. In the rows with an act the loading helper does this.
            phases.clear();
            settle();
            events.clear();
            await(n.load());
        }
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(state().errorMessage, c.error);
        EXPECT_EQ(deliveredEvents(), c.events);
    }
}

TEST_F(OnlineDriverDialogControllerTest, FailuresAreLoggedUnderTheDialogsTagWithTheirText) {
    fake.catalogError = "down";
    auto& n = make();
    await(n.load());
    EXPECT_FALSE(state().resolution);
    auto loadLog = logs.find("Failed to load online driver catalog");
    ASSERT_TRUE(loadLog);
    EXPECT_EQ(loadLog->tag, kTag);
    EXPECT_EQ(loadLog->error, "Exception: down");
    // The log line is there as soon as the load ends, but the event still has to pass through the
    // event loop.
    settle();
    // The event carries the bare error text. The sentence "Driver registry is unavailable: " is
    // put before it only in the state's message.
    EXPECT_EQ(reasons, QStringList{"Exception: down"});

    fake.catalogError.reset();
    // Errors are set per driver profile, so only the first option fails to resolve. Option 1,
    // selected further down, gets an answer.
    fake.resolveErrors["nano-kroa"] = "gone";
    await(n.load());
    auto resolveLog = logs.find("Failed to resolve online driver installation");
    ASSERT_TRUE(resolveLog);
    EXPECT_EQ(resolveLog->tag, kTag);
    EXPECT_EQ(resolveLog->error, "Exception: gone");

    // Confirm does nothing without a resolution, and the load above ended without one. Picking the
    // option that resolves makes the dialog confirmable, so the launch error is really reached.
    await(n.selectDriverOption(1));
    fake.launchError = ProcessException("pkexec", {}, "no", 126);
    await(n.confirmInstall());
    auto installLog = logs.find("Failed to launch online driver installer");
    ASSERT_TRUE(installLog);
    EXPECT_EQ(installLog->tag, kTag);
    // The blank before the comma is what remains of an empty argument list: the command is the
    // executable, a blank and the joined arguments.
    EXPECT_EQ(installLog->error, "ProcessException: no\n  Command: pkexec , exit code 126");
}

// Only the newest request may change the state: an older answer or error that arrives later is
// dropped without a state change or a log line.
TEST_F(OnlineDriverDialogControllerTest, AStaleAnswerAndAStaleErrorAreDroppedSilently) {
    auto& n = loaded();
    fake.resolveGate.hold = true;
    fake.resolveErrors["nano-kroa"] = "late failure";
    // A task runs at once up to its first wait, so each call is already held at the gate when the
    // next one starts. The order of the three lines thus fixes the gate's indexes 0, 1 and 2.
    auto first = n.selectDriverOption(0);   // held call 0: an error
    auto second = n.selectDriverOption(1);  // held call 1: an answer
    auto third = n.selectDriverOption(0);   // held call 2: the newest
    ASSERT_EQ(fake.resolveGate.held(), 3);
    // The load took number 1 and the three selections took 2, 3 and 4. Only the holder of number 4
    // may still change the state.
    EXPECT_EQ(n.resolutionRequestCounter(), 4);
    // A copy, not a reference, because it is compared after the stale calls have come back. The
    // change counter is kept too, since republishing an equal state would escape the comparison of
    // states.
    const OnlineDriverDialogState waiting = state();
    const int changesBefore = changes;
    logs.clear();

    // The older calls end in reverse order, answer first and then error, while the newest is still
    // held. Neither may end the resolving phase early, so the state stays that of a dialog still
    // waiting.
    fake.resolveGate.open(1);
    fake.resolveGate.open(0);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(state(), waiting);
    EXPECT_EQ(changes, changesBefore);
    EXPECT_TRUE(logs.withTag(kTag).empty());

    // The newest request fails in the same way as the first, yet this error is reported. What
    // decides is the request's number, not whether it brought an answer or an error.
    fake.resolveGate.open(2);
    await(std::move(third));
    EXPECT_EQ(state().phase, Phase::ready);
    EXPECT_EQ(state().errorMessage, "Driver resolution failed: Exception: late failure");
    EXPECT_FALSE(state().resolution);
}

TEST_F(OnlineDriverDialogControllerTest, AModelWithoutDriverOptionsAsksNothingAndKeepsConfirmOff) {
    auto& n = loaded();
    // The load has already made a request, so the test checks that the number does not grow
    // instead of expecting zero.
    const std::size_t requests = fake.resolveRequests.size();
    await(n.selectModel(1));
    EXPECT_EQ(fake.resolveRequests.size(), requests);
    EXPECT_EQ(state().phase, Phase::ready);
    // The resolution of the earlier choice has to go as well. If it stayed, confirm would install
    // a driver for a model that is no longer selected.
    EXPECT_FALSE(state().resolution);
    EXPECT_FALSE(state().canConfirm());
    await(n.confirmInstall());
    EXPECT_TRUE(fake.prepareCalls.empty());

    // A category without models: the same.
    await(n.selectCategory(1));
    EXPECT_EQ(fake.resolveRequests.size(), requests);
    // A new category puts the model index back from 1 to 0, even though this category has no model
    // at index 0. An index in the selection is therefore no proof that an entry exists.
    EXPECT_EQ(state().selection, (OnlineDriverSelection{1, 0, 0, false}));
}

TEST_F(OnlineDriverDialogControllerTest, APi5BoardResolvesThePi5ModelsOptionFirst) {
    // The environment and the catalog must be in place before the load, which reads both and picks
    // the first selection from them.
    fake.env = zv::test::boardEnvironment(OnlineDriverFamily::raspberryPi, QStringLiteral("pi5"));
    fake.catalog = zv::test::raspberryPiCatalog();
    auto& n = loaded(OnlineDriverFamily::raspberryPi);
    ASSERT_EQ(fake.resolveRequests.size(), 1u);
    EXPECT_EQ(fake.resolveRequests[0].driverProfileId, "pi5-kroa");
    EXPECT_EQ(fake.resolveRequests[0].adapter, "rpi22");
    EXPECT_FALSE(fake.resolveRequests[0].platformModelId);
    // The board's own model is at index 1, so the load did not simply take the first entry.
    EXPECT_EQ(state().selection.selectedModelIndex, 1);

    await(n.setRaspberryPiTwoLaneProfile(true));
    // Changing the lane profile resolves again, so the last request belongs to the change: the
    // adapter goes from rpi22 to rpi15. The install below must hand the same adapter to the
    // package preparation.
    EXPECT_EQ(fake.resolveRequests.back().adapter, "rpi15");
    await(n.confirmInstall());
    ASSERT_EQ(fake.prepareCalls.size(), 1u);
    EXPECT_EQ(fake.prepareCalls[0], (QMap<QString, QString>{{"adapter", "rpi15"}}));
}

TEST_F(OnlineDriverDialogControllerTest, TheLogKeepsTheNewest800LinesAndCountsTheRest) {
    auto& n = loaded();
    for (int i = 1; i <= 800; ++i) fake.linesBefore << QString("Log line %1").arg(i);
    await(n.confirmInstall());
    // Downloading, four plan lines, 800 installer lines and the success line: 806.
    const QStringList lines = logLines(state());
    ASSERT_EQ(lines.size(), 800);
    EXPECT_EQ(lines.first(), "O Log line 2");
    EXPECT_EQ(lines.last(),
              "O Installer completed successfully. Reboot the system to enable the camera driver.");
    EXPECT_EQ(state().droppedInstallerLogLines, 6);

    fake.linesBefore = {"short"};
    await(n.confirmInstall());
    // One download line, four plan lines, "short" and the success line make 7.
    EXPECT_EQ(state().installerLogs.size(), 7);
    EXPECT_EQ(state().droppedInstallerLogLines, 0) << "a new install counts afresh";
}

TEST_F(OnlineDriverDialogControllerTest, AnInstallerFailureKeepsTheResolutionAndASecondInstallStartsAfresh) {
    auto& n = loaded();
    // Copied out of the state, so the later comparison is with the resolution as it was before the
    // attempt.
    const DriverResolution resolution = *state().resolution;
    fake.linesBefore = {"Simulated camera driver installer"};
    fake.launchError = ProcessException("pkexec", {"/bin/bash"}, "board refused", 3);
    await(n.confirmInstall());

    const QString error = "ProcessException: board refused\n  Command: pkexec /bin/bash, exit code 3";
    // A failed installer leads back to ready, not to the failure phase that a failed load ends in.
    // With the resolution kept, the user can confirm again without selecting anew.
    EXPECT_EQ(state().phase, Phase::ready);
    EXPECT_EQ(state().errorMessage, "Installer failed: " + error);
    EXPECT_EQ(state().resolution, resolution);
    EXPECT_TRUE(state().canConfirm());
    EXPECT_FALSE(state().installerRunning);
    EXPECT_FALSE(state().installerSucceeded);
    EXPECT_EQ(state().installDialogRequestId, 1);
    const QStringList failed = logLines(state());
    ASSERT_EQ(failed.size(), 7);
    EXPECT_EQ(failed[0], "O Downloading online driver package...");
    EXPECT_EQ(failed[1], "O Package: " + fake.planFolders[0] + "/driver.tar.gz");
    EXPECT_EQ(failed[2], "O Verified SHA-256: ab12");
    EXPECT_EQ(failed[3], "O Installer script: " + fake.planFolders[0] + "/install.sh");
    // The log joins the arguments with blanks and no quotes, so "x y" looks like two words here
    // although it is a single argument.
    EXPECT_EQ(failed[4], "O Installer arguments: --non-interactive --profile x y");
    EXPECT_EQ(failed[5], "O Simulated camera driver installer");
    EXPECT_EQ(failed[6], "E Installer failed: " + error);

    // The second attempt: the log empties when it starts, and the screens get a new request id.
    fake.launchError.reset();
    fake.linesBefore.clear();
    // The first state of the new attempt has to be caught while it passes, because the log fills
    // again before the await returns. The listener is added to the fixture's own and writes into
    // this local list.
    QList<OnlineDriverDialogState> preparing;
    notifier->listen(&context, [&](const OnlineDriverDialogState&, const OnlineDriverDialogState& next) {
        if (next.phase == Phase::preparing) preparing << next;
    });
    await(n.confirmInstall());
    ASSERT_FALSE(preparing.isEmpty());
    EXPECT_TRUE(preparing.first().installerLogs.isEmpty());
    EXPECT_TRUE(preparing.first().installerRunning);
    EXPECT_FALSE(preparing.first().errorMessage) << "the last attempt's error is not this one's";
    EXPECT_EQ(state().installDialogRequestId, 2);
    EXPECT_EQ(logLines(state()).first(), "O Downloading online driver package...");
    EXPECT_EQ(state().phase, Phase::success);
}

TEST_F(OnlineDriverDialogControllerTest, TheDemonstrationRunsNoPackageAndIsNeverReportedAsAnInstall) {
    fake.env = zv::test::boardEnvironment(OnlineDriverFamily::nvidia, std::nullopt, true);
    auto& n = loaded();
    fake.linesBefore = {"demo line 1", "demo line 2"};
    await(n.confirmInstall());
    EXPECT_TRUE(fake.prepareCalls.empty());
    ASSERT_EQ(fake.demoRequests.size(), 1u);
    EXPECT_EQ(fake.demoRequests[0].environment, fake.env);
    EXPECT_EQ(fake.demoRequests[0].selection.driverProfileId, "nano-kroa");
    // The demonstration passes through the same phases as a real install, although it prepares no
    // package.
    EXPECT_EQ(phases, (QStringList{"preparing", "installing", "success"}));
    EXPECT_EQ(
        logLines(state()),
        (QStringList{"O Running developer-mode demo installer. No system files will be modified.",
                     "O demo line 1", "O demo line 2",
                     "O Developer-mode demonstration finished: no driver was installed and no reboot is "
                     "needed."}));
    for (const QString& line : logLines(state()))
        EXPECT_FALSE(line.contains("Reboot the system")) << line.toStdString();
    // The screens say it is a demonstration from the start to the end, and offer no reboot.
    const OnlineDriverDialogViewModel vm =
        OnlineDriverDialogViewModelMapper().map({OnlineDriverFamily::nvidia, "T", "i"}, state());
    EXPECT_TRUE(vm.demonstration);
    EXPECT_TRUE(vm.installLog.demonstration);
    EXPECT_FALSE(vm.installLog.cancellable) << "nothing is downloaded";
    EXPECT_TRUE(vm.installLog.supportFacts.first().endsWith("(developer-mode demonstration)"))
        << vm.installLog.supportFacts.join('|').toStdString();
    EXPECT_EQ(deliveredEvents(),
              (QStringList{"OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent"}));
    // The event names are the same as for a real install. Only this flag on the success event
    // tells the two apart.
    EXPECT_EQ(demoFlags, QList<bool>{true});

    // A real install says nothing of a demonstration.
    fake.env.developerDemo = false;
    // The notifier keeps the environment it loaded, so changing the fake has no effect until it
    // loads again.
    await(n.load());
    await(n.confirmInstall());
    EXPECT_FALSE(logLines(state()).contains("O Developer-mode demonstration: no driver was installed."));
    settle();
    EXPECT_EQ(demoFlags, (QList<bool>{true, false}));
}

TEST_F(OnlineDriverDialogControllerTest, ToggleDoesNothingWhileBusy) {
    auto& n = loaded();
    n.toggleRaspberryPiAdvancedOptions();
    EXPECT_TRUE(state().showRaspberryPiAdvancedOptions);
    fake.resolveGate.hold = true;
    auto resolving = n.selectDriverOption(0);
    // The option was switched on before the request. A toggle that took effect while resolving
    // would turn it off, so the value must still be true here and become false only with the
    // toggle after the answer.
    n.toggleRaspberryPiAdvancedOptions();
    EXPECT_TRUE(state().showRaspberryPiAdvancedOptions);
    fake.resolveGate.open(0);
    await(std::move(resolving));
    n.toggleRaspberryPiAdvancedOptions();
    EXPECT_FALSE(state().showRaspberryPiAdvancedOptions);
}

// A second Confirm before the screens repaint, with the first still preparing, starts nothing.
TEST_F(OnlineDriverDialogControllerTest, ASecondConfirmStartsNoSecondInstaller) {
    auto& n = loaded();
    fake.prepareGate.hold = true;
    auto first = n.confirmInstall();
    auto second = n.confirmInstall();
    // The second task ends while the first is still held, so it neither waits for the first nor
    // queues an install behind it. One held call and an unchanged dialog request id confirm this.
    await(std::move(second));
    EXPECT_EQ(fake.prepareGate.held(), 1);
    EXPECT_EQ(state().installDialogRequestId, 1);
    fake.prepareGate.open(0);
    await(std::move(first));
    EXPECT_EQ(fake.launchCalls, 1);
    EXPECT_EQ(deliveredEvents(),
              (QStringList{"OnlineDriverInstallStartedEvent", "OnlineDriverInstallSucceededEvent"}));
}

// While an install is prepared or runs, Retry and the selection operations change nothing, so the
// state never shows a choice the installer does not use and the install's log stays.
TEST_F(OnlineDriverDialogControllerTest, RetryAndSelectionChangesWaitForTheRunningInstall) {
    for (const bool duringPreparation : {true, false}) {
        SCOPED_TRACE(duringPreparation ? "preparing" : "installing");
        auto& n = loaded();
        // Holding the preparation stops the attempt before an installer starts; holding the launch
        // stops it with the installer running. The same operations must be ignored in both places.
        CallGate& gate = duringPreparation ? fake.prepareGate : fake.launchGate;
        gate.hold = true;
        fake.linesBefore = {"installer running"};
        auto installing = n.confirmInstall();
        const OnlineDriverDialogState running = state();
        const std::size_t requests = fake.resolveRequests.size();
        const int environmentCalls = fake.environmentCalls;
        await(n.load());
        await(n.resolveCurrentSelection());
        await(n.selectCategory(1));
        await(n.selectModel(1));
        await(n.selectDriverOption(1));
        await(n.setRaspberryPiTwoLaneProfile(true));
        EXPECT_EQ(state(), running);
        EXPECT_EQ(fake.resolveRequests.size(), requests);
        EXPECT_EQ(fake.environmentCalls, environmentCalls);
        // One call gives a count while the other takes an index, so the newest held call is the
        // count minus one: with one call held, index 0.
        gate.open(static_cast<std::size_t>(gate.held() - 1));
        // The hold is lifted so that later calls through this gate pass. In the second round the
        // preparation must not stop, or the launch gate would never be reached.
        gate.hold = false;
        await(std::move(installing));
        EXPECT_EQ(state().phase, Phase::success);
        EXPECT_EQ(state().selection, running.selection);
        EXPECT_EQ(logLines(state()).first(), "O Downloading online driver package...");
    }
}

// The window closed mid-way: the controller is gone when the awaited step ends; nothing of it is
// touched, late installer lines go nowhere, and the installer's outcome is still reported.
TEST_F(OnlineDriverDialogControllerTest, AControllerReleasedWhileWaitingTouchesNothingWhenItResumes) {
    {
        auto& n = make();
        fake.environmentGate.hold = true;
        auto loading = n.load();
        // The notifier is destroyed while its own coroutine waits, which leaves n dangling. From
        // here on only the task, the fake and the fixture are used.
        notifier.reset();
        fake.environmentGate.open(0);
        await(std::move(loading));
        EXPECT_TRUE(fake.resolveRequests.empty());
        fake.environmentGate.hold = false;
    }
    {
        auto& n = loaded();
        fake.launchGate.hold = true;
        fake.linesBefore = {"before"};
        fake.linesAfter = {"after the window closed"};
        auto installing = n.confirmInstall();
        ASSERT_EQ(fake.planFolders.size(), 1u);
        notifier.reset();
        // Delivers and drops the event that announced the start, so the list below holds only what
        // was published after the notifier had gone.
        settle();
        events.clear();
        fake.launchGate.open(0);
        await(std::move(installing));
        // The running attempt, not the notifier, keeps the package folder alive, so it is still
        // removed at the end although the dialog has gone.
        EXPECT_FALSE(QDir(fake.planFolders[0]).exists());
        EXPECT_EQ(deliveredEvents(), QStringList{"OnlineDriverInstallSucceededEvent"});
        fake.launchGate.hold = false;
    }
    {
        // Gone while the package was prepared: no root installer is started for nobody.
        auto& n = loaded();
        fake.prepareGate.hold = true;
        auto installing = n.confirmInstall();
        notifier.reset();
        fake.prepareGate.open(0);
        await(std::move(installing));
        EXPECT_EQ(fake.launchCalls, 1) << "only the install above";
        EXPECT_FALSE(QDir(fake.planFolders.back()).exists());
    }
}

// Before root runs anything the attempt can be left, by Cancel or by the window's close through the
// exit clean-up; it ends as cancelled (no error, no [error] line, no failure event), and no
// installer starts.
TEST_F(OnlineDriverDialogControllerTest, ADownloadIsLeftByCancelOrTheWindowsClose) {
    for (const bool byWindowClose : {false, true}) {
        SCOPED_TRACE(byWindowClose ? "window closed" : "Cancel");
        auto& n = loaded();
        events.clear();
        fake.prepareGate.hold = true;
        auto installing = n.confirmInstall();
        EXPECT_TRUE(n.canCancelInstall());
        // The attempt registers itself for the exit clean-up only while it can be interrupted. The
        // count is back at 0 when the round ends.
        EXPECT_EQ(cleanup.size(), 1) << "the window's close would interrupt the download";
        const OnlineDriverDialogViewModel vm =
            OnlineDriverDialogViewModelMapper().map({OnlineDriverFamily::nvidia, "T", "i"}, state());
        EXPECT_TRUE(vm.installLog.cancellable);
        // Only the window's close starts a clean-up. Its task is kept without being awaited yet,
        // because the preparation is still held and the gate opens further down.
        std::optional<QCoro::Task<>> cleaning;
        if (byWindowClose) {
            cleaning.emplace(cleanup.cleanup());
        } else {
            n.cancelInstall();
        }
        // Both ways raise the same cancel signal given to the preparation. It does not end the
        // held call by itself; the attempt finishes as cancelled once that call returns.
        ASSERT_TRUE(fake.prepareCancel && fake.prepareCancel->isCancelled());
        fake.prepareGate.open(static_cast<std::size_t>(fake.prepareGate.held() - 1));
        fake.prepareGate.hold = false;
        await(std::move(installing));
        if (cleaning) await(std::move(*cleaning));
        EXPECT_EQ(state().phase, Phase::ready);
        EXPECT_EQ(state().errorMessage, std::nullopt);
        EXPECT_TRUE(state().installerCancelled);
        EXPECT_FALSE(state().installerRunning);
        EXPECT_FALSE(state().installerSucceeded);
        EXPECT_EQ(logLines(state()).last(),
                  "O Installation cancelled: the driver package download was stopped and nothing was "
                  "installed.");
        EXPECT_TRUE(logLines(state()).filter(QRegularExpression("^E ")).isEmpty());
        EXPECT_TRUE(OnlineDriverDialogViewModelMapper()
                        .map({OnlineDriverFamily::nvidia, "T", "i"}, state())
                        .installLog.cancelled);
        // The count runs over both rounds, so zero means that neither way of leaving started an
        // installer.
        EXPECT_EQ(fake.launchCalls, 0);
        EXPECT_EQ(deliveredEvents(),
                  (QStringList{"OnlineDriverInstallStartedEvent", "OnlineDriverInstallCancelledEvent"}));
        EXPECT_FALSE(n.canCancelInstall());
        EXPECT_EQ(cleanup.size(), 0) << "nothing left to interrupt";
    }
}

// Root never ran the installer (password dismissed): the package is kept for an install by hand and
// the log says where, until the controller (its dialog) goes or another attempt starts.
TEST_F(OnlineDriverDialogControllerTest, APackageRootNeverRanIsKeptUntilTheDialogCloses) {
    auto& n = loaded();
    // Two texts are given: "Not authorized" and the longer sentence at the end. The log line
    // expected below shows the longer one.
    fake.launchRefusal = DriverInstallerNotRunException(
        DriverInstallerNotRunException::Reason::authenticationRefused, {}, "Not authorized", 126,
        "Administrator authentication was refused or dismissed, so the installer was not run.");
    await(n.confirmInstall());
    ASSERT_NE(n.keptPackage(), nullptr);
    const QString kept = fake.planFolders.back();
    EXPECT_TRUE(QDir(kept).exists());
    const QStringList lines = logLines(state());
    EXPECT_EQ(lines[lines.size() - 2],
              "E Installer failed: Administrator authentication was refused or dismissed, so the installer "
              "was not run.");
    // In the command for the shell each argument is quoted, unlike in the log's list of arguments,
    // so 'x y' stays one argument when the line is pasted.
    EXPECT_EQ(lines.last(),
              "O Next step: confirm again and authenticate as an administrator, or run the installer "
              "by hand as root (cd '" +
                  kept +
                  "' && sudo bash './install.sh' '--non-interactive' "
                  "'--profile' 'x y'); the package stays in " +
                  kept + " until this dialog closes.");

    fake.launchRefusal.reset();
    // This attempt succeeds. It removes the package kept from the refused one and keeps none of
    // its own.
    await(n.confirmInstall());
    EXPECT_FALSE(QDir(kept).exists()) << "another attempt downloads afresh";
    EXPECT_EQ(n.keptPackage(), nullptr);

    // Without a polkit agent confirming again cannot work until one is started; without pkexec only
    // the command by hand is left.
    const struct {
        DriverInstallerNotRunException::Reason reason;
        const char* nextStep;
    } others[] = {
        {DriverInstallerNotRunException::Reason::noAuthenticationAgent,
         "O Next step: start a polkit authentication agent in this desktop session and confirm again, or run "
         "the installer by hand as root (cd '"},
        {DriverInstallerNotRunException::Reason::pkexecUnavailable,
         "O Next step: run the installer by hand as root (cd '"},
    };
    for (const auto& other : others) {
        // The message and exit code here are only fillers: the next step is chosen by the reason.
        // Each round also replaces the package kept by the round before.
        fake.launchRefusal = DriverInstallerNotRunException(other.reason, {}, "m", 0, "not run");
        await(n.confirmInstall());
        const QString folder = fake.planFolders.back();
        EXPECT_EQ(logLines(state()).last(),
                  other.nextStep + folder +
                      "' && sudo bash './install.sh' '--non-interactive' '--profile' "
                      "'x y'); the package stays in " +
                      folder + " until this dialog closes.");
        EXPECT_FALSE(logLines(state()).last().contains("authenticate as an administrator"));
    }
    const QString second = fake.planFolders.back();
    EXPECT_TRUE(QDir(second).exists());
    // The path was copied before this, so the folder can still be checked after the notifier that
    // kept it has gone.
    notifier.reset();
    EXPECT_FALSE(QDir(second).exists()) << "the dialog closed";
}

// The package's private folders live while the installer runs and go as soon as the attempt ends.
TEST_F(OnlineDriverDialogControllerTest, ThePlanGoesWhenTheAttemptEnds) {
    auto& n = loaded();
    // Success comes first because the launch error is not reset inside the loop and would make any
    // later round fail.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failure" : "success");
        if (fails) fake.launchError = ProcessException("pkexec", {}, "exit", 3);
        await(n.confirmInstall());
        EXPECT_TRUE(fake.launchedPlanFolderExisted);
        // A plain process error also removes the folder. A package is kept only when the launch
        // reports that the installer was never run.
        EXPECT_FALSE(QDir(fake.planFolders.back()).exists());
    }
}

}  // namespace
}  // namespace zv
