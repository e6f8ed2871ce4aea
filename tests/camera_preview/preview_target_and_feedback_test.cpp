/*
 * Checks how a main camera state becomes a preview target, and how changes of that state reach the
 * user as snack bars and activity log entries. The helper functions build the states by hand. The
 * mapper tests hand them straight to CameraPreviewTargetMapper, while the fixture tests push them
 * through scripted(). The feedback tests call settle() before they look at the snack bar messenger
 * and the log. The listener and the log bridge have to exist before the first push, so SetUp
 * creates both.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "camera_selection_fixture.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_preview/domain/mappers/camera_preview_target_mapper.h"
#include "features/camera_preview/presentation/providers/main_preview_target_provider.h"
#include "features/camera_preview/presentation/widgets/camera_selection_feedback_listener.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_user_event_log_bridge.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv::test {
namespace {

using Status = MainCameraSelectionStatus;

// Builds a USB camera whose two formats differ in every field, so the width alone tells which one
// was chosen. selectedFormat is passed on unchecked, which lets a test build an incomplete camera
// with nullopt or with an index such as 7 that no format has.
std::shared_ptr<const PreparedLocalCamera> usbCamera(std::optional<int> selectedFormat,
                                                     const QString& name = QStringLiteral("HZC-AR0234-C")) {
    const QList<LocalCameraFormatEntity> formats{
        {.formatIndex = 0, .width = 1920, .height = 1080, .framerate = 30, .format = ZnImageFormat::yuy2},
        {.formatIndex = 1, .width = 1280, .height = 720, .framerate = 60, .format = ZnImageFormat::mjpg}};
    return std::make_shared<const UsbLocalCamera>(name, QStringLiteral("/dev/video0"),
                                                  ZnCameraInterfaceType::usb, formats, selectedFormat,
                                                  ZnUsbDeviceSpeed::superSpeed, "", "", "", "", "");
}

// The id repeats the device path used by usbCamera(), so state and camera name the same device.
MainCameraState localState(Status status, std::shared_ptr<const PreparedLocalCamera> camera) {
    MainCameraState s;
    s.status = status;
    s.id = QStringLiteral("/dev/video0");
    s.cameraType = CameraType::local;
    s.localCamera = std::move(camera);
    return s;
}

// Without an address streamStatus stays unset. Two states built here share ip, name and port and
// can differ only in the stream, which is what the tests of equal and unequal targets rely on.
MainCameraState bralixState(std::optional<QString> rtspUrl) {
    BralixEntityFields fields{.ip = "127.0.0.2", .deviceName = "Bralix Cam", .port = 8080};
    if (rtspUrl) fields.streamStatus = BralixStreamStatus{.running = true, .rtspUrl = rtspUrl};
    MainCameraState s;
    s.status = Status::selected;
    s.id = fields.ip;
    s.cameraType = CameraType::bralix;
    s.bralix = BralixEntity(fields);
    return s;
}

// Sets neither an id nor a camera. Whether details are given decides if the listener shows a snack
// bar or the failure is only logged.
MainCameraState errorState(const QString& message, std::optional<QString> details) {
    MainCameraState s;
    s.status = Status::error;
    s.errorMessage = message;
    s.errorDetails = std::move(details);
    return s;
}

TEST(CameraPreviewTargetMapper, OnlyACompleteSelectedCameraIsATarget) {
    struct Case {
        const char* name;
        MainCameraState state;
        bool target;
    };
    // The first two rows have a complete camera but the wrong status, the next two the right
    // status but no usable format. The Bralix row is a target even without a stream address.
    const std::vector<Case> cases{
        {"selecting", localState(Status::selecting, usbCamera(0)), false},
        {"error naming a camera", localState(Status::error, usbCamera(0)), false},
        {"no selected format", localState(Status::selected, usbCamera(std::nullopt)), false},
        {"selected index matching no format", localState(Status::selected, usbCamera(7)), false},
        {"selected local", localState(Status::selected, usbCamera(1)), true},
        {"selected Bralix", bralixState(std::nullopt), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CameraPreviewTargetMapper::fromMainCameraState(c.state).has_value(), c.target);
    }

    const auto local =
        CameraPreviewTargetMapper::fromMainCameraState(localState(Status::selected, usbCamera(1)));
    // Format index 1 is the 1280x720 mjpg entry. A mapper that took the first format instead of
    // the selected one would give 1920x1080 here.
    const auto& t = std::get<LocalCameraPreviewTarget>(*local);
    EXPECT_EQ(t.devicePath, "/dev/video0");
    EXPECT_EQ(t.displayName, "HZC-AR0234-C");
    EXPECT_EQ(t.streamKey, LocalCameraStreamKey::main("/dev/video0"));
    EXPECT_EQ(t.width, 1280);
    EXPECT_EQ(t.height, 720);
    EXPECT_EQ(t.pixelFormat, static_cast<int>(ZnImageFormat::mjpg));
    EXPECT_EQ(streamIdentityOf(*local), (MainCameraStreamIdentity{CameraType::local, "/dev/video0"}));

    // Only the width changes, from 1280 to 1920. Equality has to notice that, while isSameCamera()
    // has to ignore it and still see one camera in another format.
    LocalCameraPreviewTarget wider = t;
    wider.width = 1920;
    const CameraPreviewTarget other = wider;
    EXPECT_NE(other, *local);
    EXPECT_TRUE(isSameCamera(other, *local));
}

// The address may become known after the camera was selected. The target then has to compare
// unequal, so that listeners hear of it, yet keep its camera and its stream identity, which is the
// type plus the ip.
TEST(CameraPreviewTargetMapper, ABralixTargetGainsItsStreamAddressAsANewUnequalTarget) {
    const auto without = CameraPreviewTargetMapper::fromMainCameraState(bralixState(std::nullopt));
    const auto& b = std::get<BralixPreviewTarget>(*without);
    EXPECT_EQ(b.displayName, "Bralix Cam (127.0.0.2)");
    EXPECT_EQ(b.port, 8080);
    EXPECT_FALSE(b.rtspUrl);

    const auto with =
        CameraPreviewTargetMapper::fromMainCameraState(bralixState("rtsp://127.0.0.2:8554/stream"));
    EXPECT_EQ(std::get<BralixPreviewTarget>(*with).rtspUrl, "rtsp://127.0.0.2:8554/stream");
    EXPECT_NE(*with, *without);
    EXPECT_TRUE(isSameCamera(*with, *without));
    EXPECT_EQ(streamIdentityOf(*with), (MainCameraStreamIdentity{CameraType::bralix, "127.0.0.2"}));
}

// Puts the feedback listener into a real window and starts the log bridge, so a pushed state runs
// through both ways of telling the user.
class SelectionFeedbackTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void SetUp() override {
        window.resize(600, 400);
        listener = new CameraSelectionFeedbackListener(container, new QWidget, &window);
        window.show();
        // The result is dropped because the read is made for its effect: the bridge has to be
        // there before a test pushes a state, or the log would stay empty.
        container.read(crossFeatureCameraUserEventLogBridgeProvider);
    }

    // Reads the provider again on each call, so a test sees the entries as they are after the
    // latest settle() or clear().
    const UserEventLogState& entries() { return container.read(userEventLogProvider).entries(); }
    SnackbarMessenger* snacks() { return SnackbarMessenger::of(listener); }

    QWidget window;
    CameraSelectionFeedbackListener* listener = nullptr;
};

TEST_F(SelectionFeedbackTest, AFailureWithDetailsShowsOneSnackBarAndOneWarning) {
    const QString message = QStringLiteral("Failed to select camera. No streaming formats were found.");
    const QString details =
        QStringLiteral("device=/dev/video2; name=AP1302; reason=ZnGetFormatList returned an empty list");
    scripted().push(errorState(message, details));
    settle();
    EXPECT_EQ(snacks()->currentMessage(), message);
    EXPECT_EQ(snacks()->queuedCount(), 0);
    ASSERT_EQ(entries().size(), 1);
    // The log has a fixed message of its own, while the snack bar shows the message of the state.
    // The technical details go into the entry in the shortened form that compactUserEventReason()
    // gives.
    EXPECT_EQ(entries()[0].message, "The main camera could not be selected.");
    EXPECT_EQ(entries()[0].severity, UserEventLogSeverity::warning);
    EXPECT_EQ(entries()[0].source, "Camera Selection");
    EXPECT_EQ(entries()[0].title, "Camera selection failed");
    EXPECT_EQ(entries()[0].details, compactUserEventReason(details));

    // A later change keeping the same error reports nothing again.
    MainCameraState same = errorState(message, details);
    // The new id makes the whole state different while message and details stay equal, so the push
    // is a real change. A repeated report would show up as a queued snack bar or a second entry.
    same.id = QStringLiteral("/dev/video2");
    scripted().push(same);
    settle();
    EXPECT_EQ(snacks()->queuedCount(), 0);
    EXPECT_EQ(entries().size(), 1);
}

// With no details to store, the entry carries the error message itself in its details field.
TEST_F(SelectionFeedbackTest, AFailureWithoutDetailsIsOnlyLogged) {
    scripted().push(errorState(QStringLiteral("Selected camera is not available."), std::nullopt));
    settle();
    EXPECT_TRUE(snacks()->currentMessage().isEmpty());
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(entries()[0].details, "Selected camera is not available.");
}

TEST_F(SelectionFeedbackTest, ClearingRecordsOnlyASelectedCamera) {
    struct Case {
        const char* name;
        MainCameraState from;
        std::optional<QString> recorded;
    };
    // Still selected but with an error message set, which is how a failure looks that did not cost
    // the user the camera.
    MainCameraState keptWithMessage = localState(Status::selected, usbCamera(0));
    keptWithMessage.errorMessage = QStringLiteral("Bad state: Preview is busy");
    const std::vector<Case> cases{
        {"local", localState(Status::selected, usbCamera(0)),
         "HZC-AR0234-C is no longer selected as the main camera."},
        {"Bralix", bralixState(std::nullopt),
         "Bralix Cam (127.0.0.2) is no longer selected as the main camera."},
        {"error", errorState("x", std::nullopt), std::nullopt},
        {"selecting", localState(Status::selecting, usbCamera(0)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted().push(c.from);
        settle();
        // Drops whatever the push of the starting state logged, such as the failure entry of the
        // error row, so that the entries checked below come from the clearing alone.
        container.read(userEventLogProvider).clear();
        // A default state means that no camera is chosen. The name in the entry must therefore
        // come from the state before it.
        scripted().push(MainCameraState{});
        settle();
        if (c.recorded) {
            ASSERT_EQ(entries().size(), 1);
            EXPECT_EQ(entries()[0].message, *c.recorded);
            EXPECT_EQ(entries()[0].severity, UserEventLogSeverity::info);
            EXPECT_EQ(entries()[0].title, "Main camera cleared");
            EXPECT_FALSE(entries()[0].details);
        } else {
            EXPECT_TRUE(entries().empty());
        }
    }

    // A failure while a camera stays selected records nothing and shows nothing.
    scripted().push(keptWithMessage);
    settle();
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(snacks()->currentMessage().isEmpty());
}

// There is no settle() between the pushes and the count, so the changes have to arrive while
// push() runs.
TEST_F(SelectionFeedbackTest, ThePreviewTargetTellsOnlyOfADifferentTarget) {
    auto& target = container.read(mainPreviewTargetProvider);
    int changes = 0;
    QObject context;
    target.listen(&context, [&](const auto&, const auto&) { ++changes; });
    scripted().push(bralixState(std::nullopt));
    MainCameraState renamedError = bralixState(std::nullopt);
    renamedError.errorMessage = QStringLiteral("Bad state: Preview is busy");
    scripted().push(renamedError);  // same target
    scripted().push(bralixState("rtsp://127.0.0.2:8554/stream"));
    // The first push goes from no target to a Bralix target and counts one. The second differs
    // only in its error message, maps to an equal target and counts nothing. The third adds the
    // stream address and makes it two.
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(target.state());
    EXPECT_EQ(std::get<BralixPreviewTarget>(*target.state()).rtspUrl, "rtsp://127.0.0.2:8554/stream");
}

}  // namespace
}  // namespace zv::test
