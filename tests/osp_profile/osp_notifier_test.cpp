/*
 * Drives the profile notifier through the fixture and checks its state, the flag and property
 * writes, and the events on the bus. Each test creates the notifier, changes the selection or
 * stream, then waits for asynchronous work to land. waitUntil is used where a visible change is
 * due, and settle gives time to pass where the point is that nothing should happen.
 */
#include <gtest/gtest.h>

#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/osp_profile/data/repositories/osp_profile_repository_impl.h"
#include "osp_notifier_fixture.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// The path doubles as the camera id, so the same constant keys the fake's flags, failing reads and
// held reads.
const QString kCam0 = QStringLiteral("/dev/video0");
const QString kCam2 = QStringLiteral("/dev/video2");

class OspNotifierTest : public OspNotifierFixture {};

TEST_F(OspNotifierTest, SelectionReadsWhetherTheProfileWasSaved) {
    LogCapture log;
    // Both values count as a saved profile: A with enabled and C with enabledAndSave each end with
    // hasSavedProfile true.
    flags->flags = {{kCam0, ZnOspProfileFlag::enabled},
                    {QStringLiteral("/dev/video4"), ZnOspProfileFlag::enabledAndSave}};
    flags->failingReads = {kCam2};
    notifier();
    selectLocal("A", kCam0);
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedProfile; }));
    EXPECT_TRUE(state().hasSelectedCamera);
    EXPECT_FALSE(state().isStreaming);

    selectLocal("B", kCam2);
    settle(20);
    EXPECT_TRUE(state().hasSelectedCamera);
    EXPECT_FALSE(state().hasSavedProfile) << "a failing read counts as not saved";
    const auto warnings = log.withTag(OspProfileNotifier::kLogTag);
    // The capture has run since before A was selected, so a count of one also shows that A's
    // successful read logged no warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Failed to load OSP profile flag: Exception: no flag");

    // Also shows that B's failed read does not stick: the next camera's flag is loaded afresh.
    selectLocal("C", QStringLiteral("/dev/video4"));
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedProfile; }));

    // A network camera that is not initialized has no on-sensor profile to offer.
    camera->setState(ospBralixState(QStringLiteral("127.0.0.2"), QStringLiteral("lobby"), false));
    settle(20);
    EXPECT_FALSE(state().hasSelectedCamera);
    EXPECT_FALSE(state().hasSavedProfile);
}

TEST_F(OspNotifierTest, LateFlagAnswerForThePreviousCameraIsIgnored) {
    flags->flags = {{kCam0, ZnOspProfileFlag::enabledAndSave}};
    // Holds A's read open. Its stored flag means saved, so if the late answer were applied to B,
    // hasSavedProfile would turn true and the test would catch it.
    flags->pending = {kCam0};
    notifier();
    selectLocal("A", kCam0);
    // A's read must have begun before the switch, or there would be no late answer to ignore.
    ASSERT_TRUE(waitUntil([&] { return flags->reads == 1; }));
    selectLocal("B", kCam2);
    ASSERT_TRUE(waitUntil([&] { return flags->reads == 2; }));
    settle(10);
    flags->release(kCam0);
    // B's read was answered first, making one; A's makes two. The counter rises before the result
    // gets back to the notifier, hence the settle that follows.
    ASSERT_TRUE(waitUntil([&] { return flags->answered == 2; }));
    settle(10);
    EXPECT_TRUE(state().hasSelectedCamera);
    EXPECT_FALSE(state().hasSavedProfile)
        << "camera B's flag reads disabled; A's late answer changes nothing";
}

TEST_F(OspNotifierTest, SaveRunsOnlyWhileStreamingAndEndsSaved) {
    notifier();
    selectLocal("A", kCam0);
    settle(20);
    notifier().save();
    settle(10);
    EXPECT_TRUE(flags->writes.isEmpty()) << "preview stopped: nothing to save";
    // Comparing the whole state shows that the refused save left neither a busy flag nor a message
    // behind.
    EXPECT_EQ(state(), (OspProfileState{true}));

    setStreaming({CameraType::local, kCam0}, true);
    settle(10);
    notifier().save();
    // Checked without waiting: save() marks itself busy before it returns, which is what lets it
    // turn away the reset on the next line.
    EXPECT_TRUE(state().isSaving);
    notifier().reset();  // refused while busy
    ASSERT_TRUE(waitUntil([&] { return !state().isSaving; }));
    EXPECT_EQ(flags->writes, QStringList{"A=2"});
    // Proof that the reset was refused, since a reset writes properties first.
    EXPECT_TRUE(properties->writes.isEmpty());
    EXPECT_TRUE(state().hasSavedProfile);
    EXPECT_EQ(state().successMessage, OspProfileNotifier::kSavedMessage);
    notifier().clearMessage();
    EXPECT_FALSE(state().successMessage);
}

TEST_F(OspNotifierTest, RefusedSdkWriteIsAFailureNotASave) {
    // Refuses writes with -5 but answers reads with 0, so the camera loads as not saved and only
    // the save fails.
    class RefusingGateway final : public GatewayStub {
    public:
        QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle, int) override { co_return -5; }
        QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle) override { co_return 0; }
    };
    // The repository keeps its gateway and session store alive with it.
    class Refusing {
    public:
        // The repository borrows the gateway and the session store, so both are declared above it:
        // built earlier and destroyed later.
        explicit Refusing(BralixRemoteDataSource& bralix) : repository(gateway, bralix, sessions) {}
        RefusingGateway gateway;
        LocalCameraMainSessionStore sessions;
        OspProfileRepositoryImpl repository;
    };
    auto refusing = std::make_shared<Refusing>(container.read(bralixDataSourceProvider));
    // The aliasing constructor points at the inner repository while sharing ownership of the whole
    // Refusing object. It has to be assigned before notifier() runs build().
    repository = std::shared_ptr<OspProfileRepository>(refusing, &refusing->repository);
    LocalCameraMainSessionStore& sessions = refusing->sessions;
    OspEventLog events(container.read(eventBusProvider));
    notifier();
    const auto usb = ospUsbCamera(QStringLiteral("A"), kCam0, QStringLiteral("UID"));
    const MainCameraState s = ospLocalState(usb);
    // The real repository works from this store, so it is given the same camera and session as the
    // main camera state. selectLocal() would fill only the latter.
    sessions.mainLocalSession.emplace(usb, *s.session);
    camera->setState(s);
    setStreaming({CameraType::local, kCam0}, true);
    settle(20);
    notifier().save();
    ASSERT_TRUE(waitUntil([&] { return !state().isSaving; }));
    settle(10);
    // The text shows each layer adding its part: the code from the gateway innermost, then the
    // camera name, then the operation carried by the event.
    EXPECT_EQ(events.lines,
              QStringList{"OspProfileOperationFailedEvent A save osp profile: Exception: Failed to set "
                          "OSP profile flag for A: Failed to set OSP profile flag (code: -5)"});
    EXPECT_FALSE(state().hasSavedProfile);
    EXPECT_FALSE(state().successMessage);
    EXPECT_TRUE(state().errorMessage && state().errorMessage->endsWith("(code: -5)"));
}

TEST_F(OspNotifierTest, StreamStoppingDuringAWriteIsReportedNotSaved) {
    OspEventLog events(container.read(eventBusProvider));
    notifier();
    selectLocal("A", kCam0, true);
    settle(20);
    // The fake calls this in the middle of the write and then completes it normally, so the error
    // comes from the stopped stream and not from a refused write.
    flags->duringWrite = [this] { setStreaming({CameraType::local, kCam0}, false); };
    notifier().save();
    ASSERT_TRUE(waitUntil([&] { return !state().isSaving; }));
    EXPECT_EQ(state().errorMessage, OspProfileNotifier::kStoppedDuringSave);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().hasSavedProfile);
    settle(10);
    EXPECT_TRUE(events.lines.isEmpty()) << "no saved event";

    // A reset whose stream stops halfway writes no flag.
    flags->writes.clear();
    flags->duringWrite = {};
    setStreaming({CameraType::local, kCam0}, true);
    settle(10);
    // The stream stops inside the third property write. The reset must notice before the fourth,
    // so three writes are recorded and the flag step is never reached.
    properties->stopAfterWrites = 3;
    properties->onStop = [this] { setStreaming({CameraType::local, kCam0}, false); };
    notifier().reset();
    ASSERT_TRUE(waitUntil([&] { return !state().isResetting && state().errorMessage; }));
    EXPECT_EQ(properties->writes.size(), 3);
    EXPECT_TRUE(flags->writes.isEmpty());
    EXPECT_EQ(state().errorMessage,
              "Bad state: Camera streaming stopped before the OSP profile could be reset");
}

TEST_F(OspNotifierTest, ResetSucceedsWithoutMarkingTheProfileSaved) {
    notifier();
    selectLocal("A", kCam0, true);
    settle(20);
    notifier().reset();
    ASSERT_TRUE(waitUntil([&] { return state().successMessage.has_value(); }));
    EXPECT_EQ(state().successMessage, OspProfileNotifier::kResetMessage);
    // One full pass over the properties makes 21 writes, and the flag is written after them.
    EXPECT_EQ(properties->writes.size(), 21);
    EXPECT_EQ(flags->writes, QStringList{"A=2"});
    // The fake has stored the new flag by now, so a fresh load would read it; the reset itself
    // does not touch hasSavedProfile.
    EXPECT_FALSE(state().hasSavedProfile) << "only a save or the next flag load marks it saved";
}

TEST_F(OspNotifierTest, OtherCamerasEventsAndDeselectionsAreHandled) {
    notifier();
    selectLocal("A", kCam0, true);
    settle(20);
    // A copy, because state() hands out a reference that would follow later changes.
    const OspProfileState before = state();
    container.read(eventBusProvider)
        .publish(std::make_shared<OspProfileOperationFailedEvent>(
            QStringLiteral("B"), QStringLiteral("save osp profile"), QStringLiteral("boom")));
    settle(10);
    EXPECT_EQ(state(), before) << "another camera's failure";

    // No save was started here. The success message comes from the event alone, matched to the
    // selected camera by its device key, "A".
    container.read(eventBusProvider).publish(std::make_shared<OspProfileSavedEvent>(QStringLiteral("A")));
    ASSERT_TRUE(waitUntil([&] { return state().successMessage.has_value(); }));
    deselect();
    settle(10);
    EXPECT_EQ(state(), OspProfileState{}) << "all false, message dropped";
}

}  // namespace
}  // namespace zv::test
