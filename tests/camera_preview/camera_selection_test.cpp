/*
 * Checks what the main camera selection does to the preview, the stored session and its own state
 * when a camera is chosen, cleared, lost, reported unhealthy or given another format. Each test
 * starts with the options listed and no camera selected. It then selects one, usually clears the
 * recorded steps so that the first opening does not count, triggers one change and compares the
 * exact steps with the state and the store. Changes that arrive by event bus or by a new scan are
 * handled later, so those tests settle or wait before they look.
 */
#include <gtest/gtest.h>

#include "camera_selection_fixture.h"
#include "core/events/event_bus.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

using Status = MainCameraSelectionStatus;

// The fixture is a base class, so its container and doubles are built before SetUp lists the
// options, and are destroyed after the members declared here.
class CameraSelectionTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void SetUp() override { startWithOptions(); }

    // Statuses are collected in the member as changes arrive, so tests read statuses after the
    // selection and not what this call returns. Earlier changes, such as a first selection, are
    // not in it.
    std::vector<Status> recordStatuses() {
        statuses.clear();
        camera().listen(&context, [this](const MainCameraState&, const MainCameraState& next) {
            statuses.push_back(next.status);
        });
        return statuses;
    }

    MainCameraStreamLivenessNotifier& liveness() { return container.read(mainCameraStreamLivenessProvider); }

    QObject context;
    std::vector<Status> statuses;
    LogCapture logs;
};

TEST_F(CameraSelectionTest, ALocalCameraIsOpenedStoredAndBecomesTheMainCamera) {
    recordStatuses();
    select(kUsb0);
    const MainCameraState& s = camera().state();
    EXPECT_EQ(s.status, Status::selected);
    EXPECT_EQ(s.id, kUsb0);
    EXPECT_EQ(s.cameraType, CameraType::local);
    ASSERT_TRUE(s.localCamera);
    EXPECT_EQ(s.localCamera->name(), "HZC-AR0234-C");
    ASSERT_TRUE(store().mainLocalSession);
    EXPECT_EQ(store().mainLocalSession->session(), *s.session);
    // Nothing was selected before, so the handoff names no camera type and there is no session to
    // release.
    EXPECT_EQ(steps, (StepLog{"handoff:none:targetChanged", "acquire:/dev/video0"}));
    EXPECT_EQ(statuses, (std::vector<Status>{Status::selecting, Status::selected}));
    EXPECT_EQ(container.read(currentCrossFeatureCameraTypeProvider).state(), CameraType::local);
}

TEST_F(CameraSelectionTest, ReselectingTheOpenCameraKeepsItsSession) {
    select(kUsb0);
    // A copy, since the state is replaced by the second selection and a reference could not show
    // whether the session stayed the same.
    const LocalCameraSession session = *camera().state().session;
    steps.clear();
    recordStatuses();
    select(kUsb0);
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps";  // no handoff, release or acquire
    // The selection still passes through selecting, although nothing is stopped or opened.
    EXPECT_EQ(statuses, (std::vector<Status>{Status::selecting, Status::selected}));
    EXPECT_EQ(camera().state().session, session);
    ASSERT_TRUE(store().mainLocalSession);
    EXPECT_EQ(store().mainLocalSession->session(), session);
}

TEST_F(CameraSelectionTest, AnotherLocalCameraStopsThePreviewReleasesThenAcquires) {
    select(kUsb0);
    steps.clear();
    select(kUsb2);
    // The order is the point: the preview is stopped before its session is released, and the old
    // camera is released before the new one is acquired, so two sessions are not open at once.
    EXPECT_EQ(steps, (StepLog{"handoff:local:targetChanged", "release:/dev/video0:targetChanged",
                              "acquire:/dev/video2"}));
    EXPECT_EQ(camera().state().id, kUsb2);
    EXPECT_EQ(store().mainLocalSession->session().descriptor.devicePath, kUsb2);
}

TEST_F(CameraSelectionTest, ABralixCameraOverALocalOneReleasesTheLocalSession) {
    select(kUsb0);
    steps.clear();
    select(kBralixIp);
    // No acquire follows: a Bralix camera has no local session, so the factory is not asked for
    // one.
    EXPECT_EQ(steps, (StepLog{"handoff:local:targetChanged", "release:/dev/video0:targetChanged"}));
    const MainCameraState& s = camera().state();
    EXPECT_EQ(s.status, Status::selected);
    EXPECT_EQ(s.cameraType, CameraType::bralix);
    EXPECT_EQ(s.id, kBralixIp);
    ASSERT_TRUE(s.bralix);
    EXPECT_TRUE(s.bralix->isConnected());
    EXPECT_FALSE(s.localCamera);
    EXPECT_FALSE(s.session);
    EXPECT_FALSE(store().mainLocalSession);
    EXPECT_EQ(bralix().state().selectedDeviceIp, kBralixIp);
    EXPECT_EQ(container.read(currentCrossFeatureCameraTypeProvider).state(), CameraType::bralix);

    // Back to a local camera: the Bralix camera is deselected.
    select(kUsb2);
    EXPECT_FALSE(bralix().state().selectedDeviceIp);
    EXPECT_EQ(camera().state().cameraType, CameraType::local);
}

// The configuration is read after the local camera was given up, so the failure leaves no camera
// at all: id, type and stored session are empty. The message is the one the Bralix state holds.
TEST_F(CameraSelectionTest, ABralixCameraWhoseConfigurationCannotBeReadEndsInError) {
    select(kUsb0);
    unreadableBralix.insert(kBralixIp);
    select(kBralixIp);
    const MainCameraState& s = camera().state();
    EXPECT_EQ(s.status, Status::error);
    ASSERT_TRUE(bralix().state().error);
    EXPECT_EQ(s.errorMessage, bralix().state().error);
    EXPECT_FALSE(s.errorDetails);
    EXPECT_FALSE(s.id);
    EXPECT_FALSE(s.cameraType);
    EXPECT_FALSE(s.bralix);
    EXPECT_FALSE(store().mainLocalSession);
    EXPECT_EQ(steps.back(), "release:/dev/video0:targetChanged");
}

// Where a selection fails decides what remains. A refused preview stop comes before the release,
// so /dev/video0 stays selected and carries the message. An unknown id ends in error, but the open
// camera is kept. Missing formats are found when the new camera is acquired, after the old one was
// released, so nothing is kept.
TEST_F(CameraSelectionTest, FailuresEndInTheStateAndNeverReachTheCaller) {
    struct Case {
        const char* name;
        std::function<void(CameraSelectionTest&)> arrange;
        QString id;
        Status status;
        QString message;
        std::optional<QString> details;
        // True if /dev/video0 is still the state's id and a session is still stored after the
        // failure.
        bool keepsUsb0;
    };
    const std::vector<Case> cases{
        {"no formats", [](CameraSelectionTest& t) { t.factory->noFormats.insert(kUsb2); }, kUsb2,
         Status::error, "Failed to select camera. No streaming formats were found.",
         "device=/dev/video2; name=AP1302-AR0830-C; reason=ZnGetFormatList returned an empty list", false},
        {"preview busy", [](CameraSelectionTest& t) { t.handoff->failWith = "Preview is busy"; }, kUsb2,
         Status::selected, "Bad state: Preview is busy", std::nullopt, true},
        {"unknown option", [](CameraSelectionTest&) {}, "/dev/video9", Status::error,
         "Selected camera is not available.", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The doubles are reset before /dev/video0 is selected, so that this first selection works
        // and just the second one meets the arranged failure.
        factory->noFormats.clear();
        handoff->failWith.reset();
        select(kUsb0);
        c.arrange(*this);
        select(c.id);
        const MainCameraState& s = camera().state();
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.errorMessage, c.message);
        EXPECT_EQ(s.errorDetails, c.details);
        EXPECT_EQ(s.id.has_value() && *s.id == kUsb0, c.keepsUsb0);
        EXPECT_EQ(store().mainLocalSession.has_value(), c.keepsUsb0);
        // The clear needs a preview stop that succeeds, or the selection would be kept and carried
        // into the next case.
        handoff->failWith.reset();
        await(camera().clearSelection());
    }
    EXPECT_FALSE(logs.withMessage("Failed to select cross-feature camera").empty());
}

TEST_F(CameraSelectionTest, AnOptionGoneAndBackBeforeTheQueuedCheckIsRestored) {
    select(kBralixIp);
    const MainCameraStreamIdentity identity{CameraType::bralix, kBralixIp};
    liveness().markLive(identity);
    // Taken after markLive, as the base for the comparison at the end.
    const int generation = liveness().state().generation;
    steps.clear();

    // Both updates happen without returning to the event loop in between, so the queued check
    // first runs when the option is back. The selection is then kept and no step is taken.
    bralix().updateDiscoveredDevices({});
    EXPECT_FALSE(liveness().state().isLiveFor(identity));  // at once, before the check runs
    bralix().updateDiscoveredDevices({bralixCamera(kBralixIp)});
    settle();

    EXPECT_TRUE(liveness().state().isLiveFor(identity));
    EXPECT_EQ(liveness().state().generation, generation + 1);  // the invalidation's own, made live
    EXPECT_EQ(camera().state().status, Status::selected);
    EXPECT_TRUE(steps.empty());
}

TEST_F(CameraSelectionTest, AnOptionGoneForGoodClearsTheSelection) {
    select(kUsb0);
    steps.clear();
    gateway->answer = {QStringLiteral("AP1302-AR0830-C (/dev/video2)")};
    // The scan timer is idle, so the shorter list is not noticed until a new scan is forced here.
    container.read(quorbelDeviceScanProvider).invalidate();
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == Status::none; }));
    // Compared with a default state, so no id, camera, session or message may be left over.
    EXPECT_EQ(camera().state(), MainCameraState{});
    EXPECT_EQ(steps, (StepLog{"handoff:local:deviceDisconnected", "release:/dev/video0:deviceDisconnected"}));
    EXPECT_FALSE(store().mainLocalSession);
    EXPECT_TRUE(logs.find("Selected main camera disappeared from discovery, clearing selection"));
}

// Both reports name the same camera and path and differ in the session id alone. The first id has
// "-earlier" at its end and matches no open session, so it is ignored. The second is the id the
// factory gave out, and leads to the release.
TEST_F(CameraSelectionTest, AnUnhealthyReportReleasesOnlyTheCurrentSession) {
    select(kUsb0);
    steps.clear();
    std::vector<std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>> released;
    bus->on<LocalCameraUnhealthyReleasedEvent>(
        &context, [&](std::shared_ptr<const LocalCameraUnhealthyReleasedEvent> e) { released.push_back(e); });
    auto report = [&](const QString& sessionId) {
        bus->publish(std::make_shared<const LocalCameraUnhealthyDetectedEvent>(
            LocalCameraHealthDetails{.cameraId = kUsb0,
                                     .displayName = "HZC-AR0234-C",
                                     .devicePath = kUsb0,
                                     .deviceName = "HZC-AR0234-C",
                                     .sessionId = sessionId,
                                     .operation = "grab",
                                     .reason = "silent"}));
        // The report is handled after publish, so pending work has to run before the state is
        // compared.
        settle();
    };

    report(QStringLiteral("main-/dev/video0-earlier"));
    EXPECT_EQ(camera().state().status, Status::selected);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(released.empty());

    report(QStringLiteral("main-/dev/video0"));
    EXPECT_EQ(camera().state(), MainCameraState{});
    EXPECT_EQ(steps, (StepLog{"handoff:local:workerFatalError", "release:/dev/video0:workerFatalError"}));
    // One event for one release, carrying the session id and the reason of the report.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0]->sessionId(), "main-/dev/video0");
    EXPECT_EQ(released[0]->reason(), "silent");
}

TEST_F(CameraSelectionTest, FormatEventsMoveTheSelectedFormatOfTheMainCameraOnly) {
    select(kUsb0);
    // Copied, because it is compared with the state after two events.
    const MainCameraState before = camera().state();
    bus->publish(std::make_shared<const MainLocalCameraFormatChangedEvent>(kUsb2, 1));
    settle();
    EXPECT_EQ(camera().state(), before);

    bus->publish(std::make_shared<const MainLocalCameraFormatChangedEvent>(kUsb0, 1));
    settle();
    ASSERT_TRUE(camera().state().localCamera);
    EXPECT_EQ(camera().state().localCamera->selectedFormatIndex(), 1);
    // The camera with the new index must still be the USB type. A replacement built as a plain
    // base object would lose what is special to it.
    EXPECT_NE(dynamic_cast<const UsbLocalCamera*>(camera().state().localCamera.get()), nullptr);
    EXPECT_EQ(store().mainLocalSession->camera().selectedFormatIndex(), 1);
    // Changing the format keeps the session: the camera is not released and opened again.
    EXPECT_EQ(camera().state().session, before.session);
}

TEST_F(CameraSelectionTest, RefreshClearsAndRescansBothKinds) {
    select(kUsb0);
    steps.clear();
    // Remembered, because listing the options has already cost scans.
    const int scans = gateway->scans;
    camera().refreshOptions();
    EXPECT_EQ(gateway->scans, scans + 1);  // the local rescan starts before the clear runs
    // discoveries was 0 until now, since the fixture offers its Bralix camera by hand, so 1 means
    // that the refresh asked for a discovery.
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == Status::none && discoveries == 1; }));
    EXPECT_EQ(steps, (StepLog{"handoff:local:userRequested", "release:/dev/video0:userRequested"}));
    EXPECT_FALSE(store().mainLocalSession);
}

// The preview stop comes first in a clear as well. When it fails, the release is not reached, and
// the session stays stored for the preview that still uses it.
TEST_F(CameraSelectionTest, AFailedPreviewStopKeepsTheSelectionOnClear) {
    select(kUsb0);
    handoff->failWith = "Preview is busy";
    await(camera().clearSelection());
    EXPECT_EQ(camera().state().status, Status::selected);
    EXPECT_EQ(camera().state().errorMessage, "Bad state: Preview is busy");
    EXPECT_TRUE(store().mainLocalSession);
}

// A camera still closing when the container goes: what its release wakes to touches nothing the
// container freed (the address sanitizer sees the session store written after it went).
TEST_F(CameraSelectionTest, AReleaseEndingAfterTheContainerWentTouchesNothingOfIt) {
    select(kUsb0);
    HangingAnswer closing;
    factory->holdRelease = &closing;
    // Not awaited: the clear cannot finish while the release is held, so waiting for it here would
    // block the test.
    camera().clearSelection();
    // One waiter means the release is suspended inside the factory, which is the moment the
    // container has to go.
    ASSERT_TRUE(waitUntil([&] { return closing.waiting() == 1; }));
    // The watch belongs to the container, so it is given up before everything in the container is
    // disposed.
    optionsWatch = {};
    container.disposeAll();
    // Resumes the held release, and with it the clear that was waiting for it, now without a
    // container.
    closing.release();
    settle();
    EXPECT_EQ(steps.back(), "release:/dev/video0:userRequested");
}

TEST_F(CameraSelectionTest, DisposingReleasesTheStoredSession) {
    select(kUsb0);
    steps.clear();
    // Invalidating disposes the notifier, which releases the stored session under its own reason,
    // sessionReleased. No handoff is logged, unlike with a clear.
    container.invalidate(cameraInformationNotifierProvider);
    // Lets the release that disposing set off come to its end before steps and store are read.
    settle();
    EXPECT_EQ(steps, (StepLog{"release:/dev/video0:sessionReleased"}));
    EXPECT_FALSE(store().mainLocalSession);
}

}  // namespace
}  // namespace zv::test
