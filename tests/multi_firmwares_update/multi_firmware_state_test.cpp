// The batch state holder: device sync, the main preview's camera, selection and targets, and
// batches run over a scripted gateway and repository with the real preparer, planner and runner.
#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_user_event_log_bridge.h"
#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"
#include "multi_firmware_state_harness.h"

namespace zv::test {
namespace {

const QString kCamA = QStringLiteral("/dev/video0");
const QString kCamB = QStringLiteral("/dev/video2");
const QString kCamC = QStringLiteral("/dev/video4");

using Prep = MultiFirmwarePrepareStatus;
using Task = MultiFirmwareTaskStatus;

class MultiFirmwareStateTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no batch runs without a
    // folder for its downloads.
    void SetUp() override { ASSERT_TRUE(h.downloads.isValid()); }

    // Two USB cameras, each one UVC and one sensor version behind, and a MIPI camera one sensor
    // version behind.
    void threeCameras() {
        h.addCamera(QStringLiteral("HZC-AR0234-C"), kCamA, QStringLiteral("2.1.4"), QStringLiteral("1.0.9"),
                    {QStringLiteral("2.1.4"), QStringLiteral("2.2.0")}, {QStringLiteral("1.1.0")});
        // The sensor version offered equals the installed 3.0.0, so only the UVC flash is pending
        // here. With two tasks for kCamA and one for kCamC, a batch over all three cameras has 4
        // tasks.
        h.addCamera(QStringLiteral("HZB-AR0822-C"), kCamB, QStringLiteral("23.12.01"),
                    QStringLiteral("3.0.0"), {QStringLiteral("23.12.01"), QStringLiteral("24.01.02")},
                    {QStringLiteral("3.0.0")});
        // The empty UVC list leaves this camera with a sensor target only, and any UVC position is
        // out of range for it.
        h.addCamera(QStringLiteral("KROB-AR0821-C"), kCamC, QStringLiteral("N/A"), QStringLiteral("5.0"), {},
                    {QStringLiteral("5.1")}, QStringLiteral("MIPI_CSI2"));
    }
    // The reference points into the notifier's current state, so call this again after each change
    // instead of keeping the result.
    const MultiFirmwareCameraRow& row(const QString& path) {
        const MultiFirmwareCameraRow* r = n->state().row(path);
        // ASSERT_NE needs a function returning void, so a missing row is recorded as a failure and
        // an empty row is returned to let the test go on.
        EXPECT_NE(r, nullptr) << path.toStdString();
        // Static, because a reference to it is returned.
        static const MultiFirmwareCameraRow none;
        return r ? *r : none;
    }

    // Must stay above n: the notifier is made from the harness and points into it, so it has to be
    // built later and destroyed earlier.
    MultiFwStateHarness h;
    std::shared_ptr<MultiFirmwaresUpdateNotifier> n = h.makeNotifier();
};

// A plain TEST, since the fixture's notifier is already configured and built when a test body
// starts.
TEST(MultiFirmwareState, ConfigureOnceAndBuildOnlyWhenConfigured) {
    MultiFwStateHarness h;
    MultiFirmwaresUpdateNotifier bare;
    try {
        bare.build();
        // Reached only if build did not throw, as the exception jumps straight to the handler.
        FAIL() << "built without dependencies";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Bad state: Multi-firmware notifier has no dependencies"));
    }
    // The failed build above leaves the notifier usable: it can still be configured and then
    // builds the empty default state.
    bare.configure(h.dependencies());
    EXPECT_EQ(bare.build(), MultiFirmwaresUpdateState{});
    try {
        bare.configure(h.dependencies());
        FAIL() << "configured twice";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Bad state: Multi-firmware notifier is already configured"));
    }
}

TEST_F(MultiFirmwareStateTest, SyncPreparesRowsInDiscoveryOrderAndFailedCamerasAreBlocked) {
    threeCameras();
    h.gateway->add(QStringLiteral("HZA-BROKEN-C"), QStringLiteral("/dev/video6"));
    // The entry index is the position in the discovery: three cameras came first, so the broken
    // one is number 3.
    h.gateway->byIndex[3].openError = QStringLiteral("Failed to open camera (code: -5)");
    ASSERT_TRUE(h.sync(*n));
    const auto& rows = n->state().rows;
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].devicePath, kCamA);
    EXPECT_EQ(rows[3].devicePath, QStringLiteral("/dev/video6"));
    EXPECT_EQ(n->state().discoveryStatus, MultiFirmwareDiscoveryStatus::ready);

    EXPECT_EQ(row(kCamA).prepareStatus, Prep::ready);
    // Of the offered 2.1.4 and 2.2.0 the newer one is preselected, without the test choosing
    // anything.
    EXPECT_EQ(row(kCamA).selectedUvcTarget->version, QStringLiteral("2.2.0"));
    EXPECT_TRUE(row(kCamA).selectedUvcArtifact.has_value());
    EXPECT_EQ(row(kCamC).currentUvcVersion, QStringLiteral("N/A"));
    EXPECT_TRUE(row(kCamC).uvcVersions.isEmpty());

    const MultiFirmwareCameraRow& broken = row(QStringLiteral("/dev/video6"));
    EXPECT_EQ(broken.prepareStatus, Prep::failed);
    EXPECT_EQ(broken.taskStatus, Task::blocked);
    EXPECT_EQ(broken.statusMessage, QStringLiteral("Failed"));
    // The gateway's bare text comes back with "Exception: " in front, which the row shows
    // unchanged.
    EXPECT_EQ(broken.errorMessage, QStringLiteral("Exception: Failed to open camera (code: -5)"));
    // The failed camera keeps a visible row but gets no entry in the store, hence 3 against 4
    // rows.
    EXPECT_EQ(h.store->preparedRows().size(), 3);
}

TEST_F(MultiFirmwareStateTest, TheMainPreviewsCameraIsShownDeferredAndNeverOpened) {
    threeCameras();
    FirmwareLocalCameraContext main;
    main.devicePath = kCamA;
    main.deviceName = main.cameraName = main.productName = QStringLiteral("HZC-AR0234-C");
    main.interfaceType = ZnCameraInterfaceType::usb;
    // The guard must own the path before the sync, since that is when a camera is either opened or
    // deferred.
    h.guard->owned.insert(kCamA, main);
    ASSERT_TRUE(h.sync(*n));
    EXPECT_EQ(row(kCamA).prepareStatus, Prep::deferred);
    EXPECT_EQ(row(kCamA).statusMessage, QStringLiteral("Preview will close before update"));
    EXPECT_EQ(row(kCamA).currentUvcVersion, QStringLiteral("2.1.4"));  // read through the main session
    // Versions were read, yet the camera has no store entry, and device 0 was not initialised
    // through the gateway.
    EXPECT_FALSE(h.store->get(kCamA).has_value());
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("init(0)")).size(), 0);

    // Without a readable context: a placeholder, still deferred, and still selectable.
    EXPECT_EQ(row(kCamB).prepareStatus, Prep::ready);
    // The first sync has already prepared kCamC and put it in the store; being owned must still
    // make its new row deferred.
    h.guard->ownedWithoutContext.insert(kCamC);
    auto other = h.makeNotifier();
    // row() reads through n, so the fresh notifier takes its place. The old one stays alive in
    // other until the test ends.
    std::swap(n, other);
    ASSERT_TRUE(h.sync(*n));
    EXPECT_EQ(row(kCamC).prepareStatus, Prep::deferred);
    EXPECT_FALSE(row(kCamC).interfaceType.has_value());
    // The repository would report 5.0 for this path, but without a context nothing is read, so the
    // placeholder shows N/A.
    EXPECT_EQ(row(kCamC).currentSensorVersion, QStringLiteral("N/A"));
    EXPECT_EQ(row(kCamC).statusMessage, QStringLiteral("Preview will close before update"));
    // Unlike a prepared camera with nothing pending, a deferred one can be selected although its
    // versions are unknown.
    n->setRowSelected(kCamC, true);
    EXPECT_TRUE(n->state().selectedDevicePaths.contains(kCamC));
}

TEST_F(MultiFirmwareStateTest, DeveloperModeAddsDemonstrationCamerasAndTakesThemAwayAgain) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    // Set before the refresh, because the notifier asks for the flag while it handles the change.
    h.developerMode = true;
    ASSERT_TRUE(h.sync(*n, true));
    ASSERT_EQ(n->state().rows.size(), 8);
    // Counting the fakes apart from the total shows that the 8 rows are 5 demonstration cameras
    // and the 3 real ones.
    int fakes = 0;
    for (const auto& r : n->state().rows)
        fakes += MultiFirmwareDeveloperFakes::isFakeDevicePath(r.devicePath);
    EXPECT_EQ(fakes, 5);
    // The real cameras were prepared again.
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("init(0)")).size(), 2);
    // Every row has a pending update here, demonstration cameras included, so the selection is as
    // large as the table.
    n->selectAllUpdatable();
    ASSERT_EQ(n->state().selectedDevicePaths.size(), 8);

    h.developerMode = false;
    ASSERT_TRUE(h.sync(*n, true));
    EXPECT_EQ(n->state().rows.size(), 3);
    // Real cameras may stay selected across the refresh; what must not survive is a selected path
    // whose row is gone.
    for (const QString& path : n->state().selectedDevicePaths) {
        EXPECT_FALSE(MultiFirmwareDeveloperFakes::isFakeDevicePath(path)) << path.toStdString();
    }
}

TEST_F(MultiFirmwareStateTest, SelectionFollowsWhatCanBeUpdated) {
    threeCameras();
    // Both offers equal the installed versions, so this camera has no pending task and select-all
    // must pass it over too.
    h.addCamera(QStringLiteral("HZD-AR0234-C"), QStringLiteral("/dev/video8"), QStringLiteral("9.9"),
                QStringLiteral("8.8"), {QStringLiteral("9.9")}, {QStringLiteral("8.8")});
    ASSERT_TRUE(h.sync(*n));
    // A camera whose targets equal its versions cannot be selected.
    n->setRowSelected(QStringLiteral("/dev/video8"), true);
    // A path without a row must be ignored, or the selection would hold a camera that no batch
    // could find.
    n->setRowSelected(QStringLiteral("/dev/nowhere"), true);
    EXPECT_TRUE(n->state().selectedDevicePaths.isEmpty());

    n->selectAllUpdatable();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(n->state().selectedDevicePaths, (QSet<QString>{kCamA, kCamB, kCamC}));
    EXPECT_TRUE(n->state().hasSelectedPendingTasks());

    // Choosing on kCamB the UVC version it runs leaves nothing pending there: it leaves the selection.
    await(n->selectTargetSlot(kCamB, 0, MultiFirmwareTargetSlot::uvc));
    // Position 0 is 23.12.01, the version already installed, and the sensor is up to date as well,
    // so the camera drops out without being deselected by hand.
    EXPECT_FALSE(n->state().selectedDevicePaths.contains(kCamB));
    EXPECT_EQ(row(kCamB).statusMessage, QStringLiteral("Ready"));

    // A position outside the list is ignored.
    const MultiFirmwaresUpdateState before = n->state();
    // kCamA offers two UVC versions, so 7 is past the end; kCamC offers none, so even 0 is.
    // Comparing with the full copy taken before shows that no other field moved either.
    await(n->selectTarget(kCamA, 7, FirmwareKind::uvc));
    await(n->selectTarget(kCamC, 0, FirmwareKind::uvc));
    EXPECT_EQ(n->state(), before);

    n->clearSelection();
    EXPECT_TRUE(n->state().selectedDevicePaths.isEmpty());
}

TEST_F(MultiFirmwareStateTest, ATargetWithoutArtifactSaysSo) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    // Switched on after the sync, so the artifacts found during preparation are there first and
    // only the choices below fail to get one.
    h.repo->failArtifacts = true;
    // The target moves to 2.1.4 even though its artifact fails, and the artifact of the earlier
    // target must not be left behind, or a batch would flash a file that does not match the
    // choice.
    await(n->selectTarget(kCamA, 0, FirmwareKind::uvc));
    EXPECT_EQ(row(kCamA).selectedUvcTarget->version, QStringLiteral("2.1.4"));
    EXPECT_FALSE(row(kCamA).selectedUvcArtifact.has_value());
    EXPECT_EQ(row(kCamA).statusMessage, QStringLiteral("Missing UVC artifact"));
    // The UVC artifact is still missing, but the message names the kind chosen last.
    await(n->selectTarget(kCamA, 0, FirmwareKind::sensor));
    EXPECT_EQ(row(kCamA).statusMessage, QStringLiteral("Missing Sensor artifact"));
}

TEST_F(MultiFirmwareStateTest, BatchesThatCannotStartFlashNothing) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    // The cases share one notifier and run in order: the first relies on the selection still being
    // empty, the second fills it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
        QString blockedPath;
    };
    const QList<Case> cases = {
        {"nothing selected", [] {}, QStringLiteral("No pending firmware tasks."), QString()},
        {"a UVC target without its file, another camera plannable",
         [&] {
             // Select everything while artifacts can be had, then choose kCamA's 2.2.0 again while
             // they fail. Only that one target ends up without a file, since the switch is turned
             // back at once.
             n->selectAllUpdatable();
             h.repo->failArtifacts = true;
             await(n->selectTarget(kCamA, 1, FirmwareKind::uvc));
             h.repo->failArtifacts = false;
         },
         QStringLiteral("Missing UVC firmware artifact."), kCamA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count of one below covers this case's rejection
        // alone.
        h.activity.clear();
        c.arrange();
        // True here means only that the batch is over; runBatch also returns true for a batch that
        // never opened a flash.
        ASSERT_TRUE(h.runBatch(*n));
        settle();
        EXPECT_EQ(n->state().batchStatus, MultiFirmwareBatchStatus::idle);
        EXPECT_EQ(n->state().errorMessage, c.error);
        // The repository saw no flash at all, so the rejection comes before the first camera is
        // touched.
        EXPECT_TRUE(h.repo->flashes.isEmpty());
        ASSERT_EQ(h.activity.size(), 1);
        const auto* rejected = dynamic_cast<const MultiFirmwareActivityRejectedEvent*>(h.activity[0].get());
        ASSERT_NE(rejected, nullptr);
        EXPECT_EQ(rejected->reason, c.error);
        if (!c.blockedPath.isEmpty()) {
            EXPECT_EQ(row(c.blockedPath).taskStatus, Task::blocked);
            EXPECT_EQ(row(c.blockedPath).statusMessage, c.error);
            // One camera without its file stops the whole batch: kCamB could have been flashed but
            // is left idle, not blocked.
            EXPECT_EQ(row(kCamB).taskStatus, Task::idle);
        }
    }
}

TEST_F(MultiFirmwareStateTest, ABatchFlashesEveryCameraAndShowsWhatTheCamerasRunAfterwards) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    n->selectAllUpdatable();
    // What the cameras report afterwards is shown, not the targets: kCamB's flash did not take.
    h.flashedVersions = {{kCamA + "/uvc", "2.2.0"}, {kCamA + "/sensor", "1.1.0"}, {kCamC + "/sensor", "5.1"}};
    QStringList progressSeen;
    QObject context;
    n->listen(&context, [&](const MultiFirmwaresUpdateState&, const MultiFirmwaresUpdateState& next) {
        // Only running states are noted, so the closing state with 4/4 is not counted on and the
        // checks below stop at 3/4.
        if (next.batchStatus == MultiFirmwareBatchStatus::running) {
            progressSeen << QStringLiteral("%1/%2").arg(next.completedTaskCount).arg(next.totalTaskCount);
        }
    });
    ASSERT_TRUE(h.runBatch(*n));
    settle();
    EXPECT_EQ(n->state().batchStatus, MultiFirmwareBatchStatus::completed);
    // Two tasks for kCamA, one for kCamB and one for kCamC.
    EXPECT_EQ(n->state().totalTaskCount, 4);
    EXPECT_EQ(n->state().completedTaskCount, 4);
    EXPECT_TRUE(progressSeen.contains(QStringLiteral("0/4")));
    EXPECT_TRUE(progressSeen.contains(QStringLiteral("3/4")));

    EXPECT_EQ(row(kCamA).currentUvcVersion, QStringLiteral("2.2.0"));
    EXPECT_EQ(row(kCamA).currentSensorVersion, QStringLiteral("1.1.0"));
    // The flash ended without an error, so the task counts as completed, but the camera still
    // reports the old version instead of the target 24.01.02.
    EXPECT_EQ(row(kCamB).currentUvcVersion, QStringLiteral("23.12.01"));
    EXPECT_EQ(row(kCamC).currentSensorVersion, QStringLiteral("5.1"));
    for (const QString& path : {kCamA, kCamB, kCamC}) {
        EXPECT_EQ(row(path).taskStatus, Task::completed) << path.toStdString();
        EXPECT_EQ(row(path).prepareStatus, Prep::ready) << path.toStdString();
        EXPECT_FALSE(n->state().worker(path).isActive);
    }
    // The row keeps the message of its last task, and the sensor flash comes after the UVC one.
    EXPECT_EQ(row(kCamA).statusMessage, QStringLiteral("Sensor completed"));
    // The sensor flash of kCamA reset its bridge (UVC not 23.12.01): it was opened again afterwards.
    EXPECT_TRUE(h.store->get(kCamA).has_value());
    // The whole list is compared, so an additional rejected or failed event would also break the
    // test.
    EXPECT_EQ(h.activityNames(),
              (QStringList{"MultiFirmwareActivityStartedEvent", "MultiFirmwareActivityCompletedEvent"}));
    const auto* started = dynamic_cast<const MultiFirmwareActivityStartedEvent*>(h.activity[0].get());
    EXPECT_EQ(started->cameraCount, 3);
    EXPECT_EQ(started->taskCount, 4);
    EXPECT_FALSE(started->isTestMode);
    EXPECT_EQ(dynamic_cast<const MultiFirmwareActivityCompletedEvent*>(h.activity[1].get())->failedStepCount,
              0);
    // The hooks fire once for the batch, not once for each camera or task.
    EXPECT_EQ(h.batchesStarted, 1);
    EXPECT_EQ(h.batchesFinished, 1);
    // Updated cameras stay selected but have nothing pending; kCamB still has its update to do.
    EXPECT_EQ(n->state().selectedDevicePaths.size(), 3);
    // Installed versions now equal the targets. For kCamB they do not, so it could go straight
    // into another batch.
    EXPECT_FALSE(row(kCamA).isUpdatable());
    EXPECT_FALSE(row(kCamC).isUpdatable());
    EXPECT_TRUE(row(kCamB).isUpdatable());
}

// Every flash went through, but kCamA's bridge reset after its sensor flash failed: the batch
// completes, and its status says that a step failed instead of a plain green "Completed".
TEST_F(MultiFirmwareStateTest, ABatchWhoseBridgeResetFailsSaysThatAStepFailed) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    n->selectAllUpdatable();
    // The failure is set for the whole repository, yet one failed step is expected: kCamA is the
    // only USB camera whose sensor is flashed.
    h.repo->resetFailure = QStringLiteral("Exception: Failed to reset UVC (code: -5)");
    ASSERT_TRUE(h.runBatch(*n));
    settle();
    EXPECT_EQ(n->state().batchStatus, MultiFirmwareBatchStatus::completed);
    // A failed reset does not lower the number of completed tasks, which counts flashes, so the
    // failure has to be reported separately.
    EXPECT_EQ(n->state().completedTaskCount, n->state().totalTaskCount);
    EXPECT_EQ(row(kCamA).taskStatus, Task::completed);
    // The reason without the program's own "Exception:" and the way out the single update's dialog
    // gives.
    EXPECT_EQ(
        row(kCamA).errorMessage,
        QStringLiteral("UVC reset failed: Failed to reset UVC (code: -5). Unplug the camera and plug it "
                       "in again to start the new firmware, then select it again."));
    // The view model works from the state alone, so the failed step must be recorded there for the
    // label and tone to show it.
    const auto progress = MultiFirmwareProgressViewModel::fromState(n->state());
    EXPECT_EQ(progress.label, QStringLiteral("Completed, 1 step failed"));
    EXPECT_EQ(progress.tone, MultiFirmwareProgressTone::completedWithFailures);
    // The activity log hears the same count, and which camera's step failed first and why.
    ASSERT_EQ(h.activity.size(), 2);
    const auto* completed = dynamic_cast<const MultiFirmwareActivityCompletedEvent*>(h.activity[1].get());
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(completed->failedStepCount, 1);
    // The device name is put in front of the row's error, since one log entry covers the whole
    // batch and would otherwise not say which camera it means.
    EXPECT_EQ(completed->failedStepReason,
              row(kCamA).deviceName + QStringLiteral(": ") + *row(kCamA).errorMessage);
}

TEST_F(MultiFirmwareStateTest, TestModeFlashesAreSimulatedAndSaySo) {
    threeCameras();
    // On before the first sync, so the demonstration cameras arrive with the real ones and no
    // refresh is needed.
    h.developerMode = true;
    ASSERT_TRUE(h.sync(*n));
    n->clearSelection();
    // One real and one demonstration camera, to show that test mode also simulates the flashes of
    // real hardware.
    n->setRowSelected(kCamA, true);
    n->setRowSelected(MultiFirmwareDeveloperFakes::devicePath(0), true);
    QStringList statuses;
    QObject context;
    n->listen(&context, [&](const MultiFirmwaresUpdateState&, const MultiFirmwaresUpdateState& next) {
        // Messages such as "Updating UVC (test mode)" are soon overwritten, so each distinct one
        // is collected as it passes.
        if (const auto* r = next.row(kCamA); r && !statuses.contains(r->statusMessage))
            statuses << r->statusMessage;
    });
    ASSERT_TRUE(h.runBatch(*n));
    settle();
    for (const auto& f : h.repo->flashes) EXPECT_TRUE(f.simulated);
    // Two flashes for each of the two cameras; the demonstration camera's go through the same
    // repository.
    EXPECT_EQ(h.repo->flashes.size(), 4);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Updating UVC (test mode)")));
    EXPECT_EQ(row(kCamA).statusMessage, QStringLiteral("Sensor completed (test mode)"));
    // Nothing was flashed, so the camera's versions stay as they were.
    EXPECT_EQ(row(kCamA).currentUvcVersion, QStringLiteral("2.1.4"));
    EXPECT_EQ(row(kCamA).taskStatus, Task::completed);
    // A real sensor flash on kCamA would reset its bridge and have it opened again; a simulated
    // one must leave the open camera alone.
    EXPECT_TRUE(h.gateway->entriesLike(QStringLiteral("close")).isEmpty());
    ASSERT_EQ(h.activity.size(), 2);
    const auto* completed = dynamic_cast<const MultiFirmwareActivityCompletedEvent*>(h.activity[1].get());
    ASSERT_NE(completed, nullptr);
    EXPECT_TRUE(completed->isTestMode);
}

TEST_F(MultiFirmwareStateTest, AFailedFlashFailsTheBatchAndTheLaterErrorIsReported) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    n->selectAllUpdatable();
    // Only kCamC's flash may succeed, so the batch has both outcomes and must still end as failed.
    ASSERT_TRUE(h.runBatch(*n, {kCamA, kCamB}));
    settle();
    EXPECT_EQ(n->state().batchStatus, MultiFirmwareBatchStatus::failed);
    EXPECT_EQ(row(kCamA).taskStatus, Task::failed);
    EXPECT_EQ(row(kCamA).errorMessage, QStringLiteral("Exception: flash broke"));
    EXPECT_EQ(n->state().errorMessage, QStringLiteral("Exception: flash broke"));
    // The last event is what matters: the batch did start, so this is a failure and not a
    // rejection.
    ASSERT_EQ(h.activityNames().last(), QStringLiteral("MultiFirmwareActivityFailedEvent"));
    const auto* failed = dynamic_cast<const MultiFirmwareActivityFailedEvent*>(h.activity.last().get());
    // The planned total is reported in full, including tasks that a failure kept from completing.
    EXPECT_EQ(failed->taskCount, 4);
    // Compared with the state's own count instead of a fixed number, so the check is about the two
    // agreeing.
    EXPECT_EQ(failed->completedTaskCount, n->state().completedTaskCount);
    EXPECT_EQ(failed->reason, QStringLiteral("Exception: flash broke"));
}

TEST_F(MultiFirmwareStateTest, TheDeferredMainCameraIsTakenOverAndUpdatedInTheSameBatchWithItsTargets) {
    threeCameras();
    FirmwareLocalCameraContext main;
    main.devicePath = kCamA;
    main.deviceName = main.cameraName = main.productName = QStringLiteral("HZC-AR0234-C");
    main.interfaceType = ZnCameraInterfaceType::usb;
    h.guard->owned.insert(kCamA, main);
    // Replaces the list from threeCameras before the sync reads it. With three versions, position
    // 1 is neither the installed one nor the newest, so a lost choice would show.
    h.repo->catalogue.insert(QStringLiteral("HZC-AR0234-C/uvc/stable"),
                             {QStringLiteral("2.1.4"), QStringLiteral("2.1.9"), QStringLiteral("2.2.0")});
    ASSERT_TRUE(h.sync(*n));
    ASSERT_EQ(row(kCamA).prepareStatus, Prep::deferred);
    await(n->selectTarget(kCamA, 1, FirmwareKind::uvc));  // 2.1.9, not the latest
    // Choosing a target does not select the camera, so that is done separately.
    n->setRowSelected(kCamA, true);
    ASSERT_TRUE(n->state().selectedDevicePaths.contains(kCamA));

    ASSERT_TRUE(h.runBatch(*n));
    settle();
    // The main preview was asked to let go exactly once for the whole batch.
    EXPECT_EQ(h.mainCleared, 1);
    EXPECT_EQ(n->state().batchStatus, MultiFirmwareBatchStatus::completed);
    const auto uvc = h.repo->flashOf(kCamA, FirmwareKind::uvc);
    ASSERT_TRUE(uvc.has_value());
    EXPECT_FALSE(uvc->simulated);
    // The file name proves that the choice survived the takeover: preparing the camera again with
    // its default target would have fetched 2.2.0.
    EXPECT_TRUE(h.repo->log.contains(QStringLiteral("download HZC-AR0234-C_2.1.9.img")));
    // The row does not fall back to deferred: the guard no longer owns the path and the batch
    // prepared the camera itself.
    EXPECT_EQ(row(kCamA).prepareStatus, Prep::ready);
}

TEST_F(MultiFirmwareStateTest, ACameraLeavingDuringABatchKeepsItsRowUntilTheBatchEnds) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    n->selectAllUpdatable();
    // Noted inside the hook and checked after the batch, when the row may already be gone.
    bool rowKeptDuringBatch = false;
    ASSERT_TRUE(h.runBatch(*n, {}, [&] {
        QList<QuorbelDiscoveredDevice> without = h.devices();
        // The gateway still lists kCamC; only the list handed to the notifier lacks it, as if the
        // camera had been unplugged during the first flash.
        without.removeIf([](const QuorbelDiscoveredDevice& d) { return d.devicePath == kCamC; });
        n->handleDiscoveredDevicesChanged(without);
        settle();
        rowKeptDuringBatch = n->state().row(kCamC) != nullptr;
    }));
    EXPECT_TRUE(rowKeptDuringBatch);
    // runBatch returns once the batch is over, but the postponed removal may still be under way,
    // so this waits for both the row and the sync.
    ASSERT_TRUE(waitUntil([&] { return n->state().row(kCamC) == nullptr && !n->isSyncRunning(); }));
    // Selection and store must follow the row, or a later batch could pick up a camera that is no
    // longer there.
    EXPECT_FALSE(n->state().selectedDevicePaths.contains(kCamC));
    EXPECT_FALSE(h.store->get(kCamC).has_value());
}

TEST_F(MultiFirmwareStateTest, DisposedDuringABatchItLetsItsCamerasGoOnlyOnceTheBatchEnds) {
    threeCameras();
    ASSERT_TRUE(h.sync(*n));
    n->selectAllUpdatable();
    // Starts at -1, so a hook that never ran cannot pass for one that saw no closed camera.
    int closedWhileFlashing = -1;
    ASSERT_TRUE(h.runBatch(*n, {}, [&] {
        // dispose is called but the fixture still owns the object, so runBatch can go on asking it
        // whether the batch is in progress.
        n->dispose();
        settle();
        closedWhileFlashing = static_cast<int>(h.gateway->entriesLike(QStringLiteral("close")).size());
    }));
    settle();
    EXPECT_EQ(closedWhileFlashing, 0);
    EXPECT_TRUE(h.store->preparedRows().isEmpty());
    // At least one close for each of the three cameras. More are accepted, because a camera may be
    // closed and opened again in the course of a batch.
    EXPECT_GE(h.gateway->entriesLike(QStringLiteral("close")).size(), 3);
}

TEST_F(MultiFirmwareStateTest, DisposedWhileACameraIsStillOpeningItIsClosedAtOnceAndTheSyncEnds) {
    threeCameras();
    // Opens now hang until openHold is released, which fixes the moment at which the notifier is
    // disposed.
    h.gateway->holdOpens = true;
    // Called directly, since sync would wait for a preparation that cannot finish while the open
    // is held.
    n->handleDiscoveredDevicesChanged(h.devices());
    // One waiting open although three cameras were discovered: the others must not have been
    // started when dispose comes.
    ASSERT_TRUE(waitUntil([&] { return h.gateway->openHold.waiting() == 1; }));
    n->dispose();
    settle();
    // Closed now, not when (or if) the camera ever answers its open.
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("close")), QStringList{"close(10)"});
    // The same handle is closed and released, each exactly once.
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("release")), QStringList{"release(10)"});

    // The camera answers after it was closed. The late result must neither be stored nor lead to a
    // second close.
    h.gateway->openHold.release();
    ASSERT_TRUE(waitUntil([&] { return !n->isSyncRunning(); }));
    settle();
    // The interrupted preparation has to be counted down too, or it would look as if it were still
    // running.
    EXPECT_EQ(h.preparer->preparationsInProgress(), 0);
    EXPECT_TRUE(h.store->preparedRows().isEmpty());
    // The text has no device number, so an initialisation of any camera would be counted.
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("init")).size(), 1)
        << "no camera is opened after the dispose";
    // Still the one close from the dispose, now that the late answer has been dealt with.
    EXPECT_EQ(h.gateway->entriesLike(QStringLiteral("close")).size(), 1);
}

TEST(MultiFirmwareStateBridge, RecordsEachActivityEventInTheActivityLog) {
    ProviderContainer container;
    auto bus = std::make_shared<EventBus>();
    // Must come before the bridge is read, so that the bridge listens on this bus and receives
    // what the test publishes.
    container.overrideWith(eventBusProvider, bus);
    // Reading the provider is what creates the bridge. Its value is not needed, but without this
    // line nothing would listen to the bus.
    container.read(multiFirmwaresUpdateUserEventLogBridgeProvider);
    struct Case {
        std::shared_ptr<const MultiFirmwareActivityEvent> event;
        UserEventLogSeverity severity;
        QString title;
        QString message;
        std::optional<QString> details;
    };
    // The cases cover singular and plural, test mode and details. The noun in "0 of 1 firmware
    // task" follows the total, not the number completed. Of a reason with several lines only the
    // first is kept, so "x\ny" gives "x".
    const QList<Case> cases = {
        {std::make_shared<MultiFirmwareActivityStartedEvent>(1, 1), UserEventLogSeverity::info,
         "Firmware batch update started", "Updating 1 firmware task on 1 camera.", std::nullopt},
        {std::make_shared<MultiFirmwareActivityCompletedEvent>(2, 3, true), UserEventLogSeverity::info,
         "Firmware batch update completed", "3 firmware tasks completed on 2 cameras. (test mode)",
         std::nullopt},
        {std::make_shared<MultiFirmwareActivityCompletedEvent>(
             2, 3, false, 1, QStringLiteral("HZC-1: UVC reset failed: Exception: Failed to reset UVC")),
         UserEventLogSeverity::warning, "Firmware batch update completed with failed steps",
         "3 firmware tasks completed on 2 cameras, 1 step failed.",
         QStringLiteral("HZC-1: UVC reset failed: Exception: Failed to reset UVC")},
        {std::make_shared<MultiFirmwareActivityCompletedEvent>(1, 2, true, 2, QStringLiteral("x\ny")),
         UserEventLogSeverity::warning, "Firmware batch update completed with failed steps",
         "2 firmware tasks completed on 1 camera, 2 steps failed. (test mode)", QStringLiteral("x")},
        {std::make_shared<MultiFirmwareActivityFailedEvent>(1, 0, QStringLiteral("boom\nmore")),
         UserEventLogSeverity::error, "Firmware batch update failed", "0 of 1 firmware task completed.",
         QStringLiteral("boom")},
        {std::make_shared<MultiFirmwareActivityRejectedEvent>(
             QStringLiteral("Missing UVC firmware artifact.\nMissing Sensor firmware artifact.")),
         UserEventLogSeverity::warning, "Firmware batch update not started",
         "The selected firmware batch could not start.", QStringLiteral("Missing UVC firmware artifact.")},
    };
    // All events go out before any is checked, so the order of the entries is tested along with
    // their text.
    for (const Case& c : cases) bus->publish(c.event);
    settle();
    const UserEventLogState& entries = container.read(userEventLogProvider).entries();
    // Fatal on purpose, because the loop below indexes entries by the number of cases.
    ASSERT_EQ(entries.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        // Newest first.
        const UserEventLogEntry& e = entries[static_cast<int>(cases.size()) - 1 - i];
        SCOPED_TRACE(cases[i].title.toStdString());
        EXPECT_EQ(e.source, QStringLiteral("Firmware Batch"));
        EXPECT_EQ(e.severity, cases[i].severity);
        EXPECT_EQ(e.title, cases[i].title);
        EXPECT_EQ(e.message, cases[i].message);
        EXPECT_EQ(e.details, cases[i].details);
        // The entry carries the time of the event itself, not the moment at which the bridge
        // recorded it.
        EXPECT_EQ(e.timestamp, cases[i].event->timestamp());
    }
}

}  // namespace
}  // namespace zv::test
