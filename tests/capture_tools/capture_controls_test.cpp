// The capture and record buttons, the recording clock, the snack bars of the capture-tool events
// and the media folder buttons.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "features/capture_tools/data/services/media_directory_port_impls.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "features/capture_tools/presentation/providers/media_directory_actions.h"
#include "features/capture_tools/presentation/widgets/capture_button.h"
#include "features/capture_tools/presentation/widgets/capture_tool_feedback_listener.h"
#include "features/capture_tools/presentation/widgets/media_directory_action_buttons.h"
#include "features/capture_tools/presentation/widgets/recording_button.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "recording_rig.h"

namespace zv::test {
namespace {

// Notifiers whose state a test sets directly.
class ScriptedImageCapture final : public ImageCaptureNotifier {
public:
    using ImageCaptureNotifier::ImageCaptureNotifier;
    // Sets the state without a capture, so a test can show one in progress or failed.
    void force(ImageCaptureAsyncState s) { setState(std::move(s)); }
};

class ScriptedVideoRecording final : public VideoRecordingNotifier {
public:
    using VideoRecordingNotifier::VideoRecordingNotifier;
    void force(VideoRecordingAsyncState s) { setState(std::move(s)); }
};

// Wires the providers that the widgets read to one RecordingRig, so that a target set on the rig
// or an event sent through it reaches the buttons and the feedback listener.
class CaptureControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.folder.isValid());
        // The availability is worked out from the rig's target each time the target reports a
        // change. The lambda keeps its own shared pointer to the target.
        auto availability = std::make_shared<CaptureToolAvailabilityNotifier>(
            [t = rig.target] { return CaptureToolAvailability::of(t->state()); });
        availability->watch(rig.target.get());
        container.overrideWith(captureToolAvailabilityProvider, availability);
        container.overrideWith(captureToolEventProvider, rig.events);
        container.overrideWith(videoRecordingProvider, rig.notifier);
        // Only three dependencies are filled in; the others keep their defaults, because the tests
        // set the snapshot state by force() instead of taking a picture.
        ImageCaptureNotifier::Dependencies use;
        use.mediaDirectory = &rig.media;
        use.currentTarget = rig.target.get();
        use.events = rig.events.get();
        snapshots = std::make_shared<ScriptedImageCapture>(use);
        container.overrideWith<ImageCaptureNotifier>(imageCaptureProvider, snapshots);
        window.resize(900, 300);
        settle();
    }
    template <class W>
    W* place(W* widget) {
        // The first call gives the window its layout and later calls add to the same one, so a
        // test can place several widgets. The window has to be shown, since isVisible() is false
        // for a child of a hidden window.
        auto* layout = window.layout() ? window.layout() : new QVBoxLayout(&window);
        layout->addWidget(widget);
        window.show();
        settle();
        return widget;
    }
    SnackbarMessenger* snacks() { return SnackbarMessenger::of(&window); }

    // Declared first and so destroyed last: the snapshot notifier holds plain pointers to the
    // media directory, the target and the events of the rig.
    RecordingRig rig;
    ProviderContainer container;
    std::shared_ptr<ScriptedImageCapture> snapshots;
    QWidget window;
};

TEST_F(CaptureControlsTest, TheCaptureButtonFollowsTheTargetAndTheSnapshotState) {
    auto* capture = place(new CaptureButton(container));
    const ImageCaptureState idle{rig.folder.path(), false};
    const ImageCaptureState capturing{rig.folder.path(), true};
    struct Row {
        bool target;
        ImageCaptureAsyncState snapshot;
        const char* icon;
        bool enabled;
    };
    // Only a missing target or a capture in progress disables the button. A state without a value
    // and one with an error both leave it enabled, so the user can try again after a failure.
    const std::vector<Row> rows{
        {false, {idle, std::nullopt}, "camera", false},
        {true, {idle, std::nullopt}, "camera", true},
        {true, {capturing, std::nullopt}, "hourglass_empty", false},
        {true, {std::nullopt, std::nullopt}, "camera", true},
        {true, {std::nullopt, QStringLiteral("no folder")}, "camera", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.icon) + (row.target ? " with target" : " without target"));
        rig.target->set(row.target ? std::optional(rigTarget()) : std::nullopt);
        snapshots->force(row.snapshot);
        EXPECT_EQ(capture->button()->params().icon, row.icon);
        EXPECT_EQ(!capture->button()->isEffectivelyDisabled(), row.enabled);
        EXPECT_EQ(capture->button()->params().iconSize, 50);
    }
    // An icon alone: the kit's hover tooltip names it.
    auto* tip = qobject_cast<CustomHoverTooltip*>(capture->button()->parentWidget());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->params().message, "Capture snapshot");
}

TEST_F(CaptureControlsTest, TheRecordButtonFollowsTheRecordingStateAndTheTarget) {
    // A lost target stops the recording through the real use cases; the sink records nothing.
    auto scripted = std::make_shared<ScriptedVideoRecording>(
        VideoRecordingNotifier::Dependencies{&rig.startRecording, &rig.stopRecording, &rig.media,
                                             rig.target.get(), nullptr, rig.events.get(), nullptr});
    // Replaces the rig's own notifier set in SetUp, and has to do so before the button below is
    // built from the container.
    container.overrideWith<VideoRecordingNotifier>(videoRecordingProvider, scripted);
    auto* record = place(new RecordingButton(container));
    VideoRecordingState idle{VideoRecordingEntity::idle(), rig.folder.path(), std::nullopt};
    VideoRecordingState recording{
        VideoRecordingEntity::startRecording(30, 120, "/m/video.avi", 160, QDateTime()), rig.folder.path(),
        LocalCameraStreamKey::main(kRigCamera)};
    struct Row {
        const char* what;
        VideoRecordingAsyncState state;
        bool target;
        bool busy;         // the hourglass instead of the toggle
        const char* icon;  // of the toggle
        bool enabled;
        bool timer;
    };
    // Loading shows the hourglass even with a target, so its toggle icon is left empty and is
    // never compared. A recording whose target is lost keeps its icon and its running timer, but
    // the toggle is disabled. After an error the toggle is back and enabled.
    const std::vector<Row> rows{
        {"loading", {}, true, true, "", false, false},
        {"idle without target", {idle, std::nullopt}, false, false, "record-icon", false, false},
        {"idle with target", {idle, std::nullopt}, true, false, "record-icon", true, false},
        {"recording with target", {recording, std::nullopt}, true, false, "recording", true, true},
        {"recording without target", {recording, std::nullopt}, false, false, "recording", false, true},
        {"error", {std::nullopt, QStringLiteral("no folder")}, true, false, "record-icon", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rig.target->set(row.target ? std::optional(rigTarget()) : std::nullopt);
        // Forced after the target is set, because losing the target can itself act on the
        // recording; the state of the row then replaces what that left behind.
        scripted->force(row.state);
        settle();
        EXPECT_EQ(record->hourglass()->isVisible(), row.busy);
        if (row.busy) {
            EXPECT_TRUE(record->hourglass()->isEffectivelyDisabled());
            EXPECT_EQ(record->hourglass()->params().icon, "hourglass_empty");
            // The toggle does not exist while the hourglass is shown, so toggle() gives null and
            // the other branch asserts on the pointer before using it.
            EXPECT_EQ(record->toggle(), nullptr);
        } else {
            ASSERT_NE(record->toggle(), nullptr);
            EXPECT_TRUE(record->toggle()->isVisible());
            EXPECT_EQ(record->toggle()->currentIconName(), row.icon);
            EXPECT_EQ(record->toggle()->isEnabled(), row.enabled);
            // Its hover tooltip says what a press does now.
            auto* tip = qobject_cast<CustomHoverTooltip*>(record->toggle()->parentWidget());
            ASSERT_TRUE(tip);
            // Wrapping both sides in QLatin1String compares the text; two bare char pointers would
            // compare addresses.
            EXPECT_EQ(tip->params().message, QLatin1String(row.icon) == QLatin1String("recording")
                                                 ? "Stop recording"
                                                 : "Start recording");
        }
        EXPECT_EQ(record->timer()->isVisible(), row.timer);
    }
}

// Runs a whole recording through the rig's own notifier, from the press to the saved message, with
// a clock that moves only when the test advances it.
TEST_F(CaptureControlsTest, PressingRecordStartsTheClockAndPressingAgainStopsIt) {
    auto* controls = place(new CaptureToolFeedbackListener(container));
    rig.stream(false);
    settle();
    RecordingButton* record = controls->recordingButton();
    ASSERT_NE(record->toggle(), nullptr);
    QTest::mouseClick(record->toggle(), Qt::LeftButton);
    // The click returns before the recording is running, so the test waits for the state and then
    // lets the widgets catch up.
    ASSERT_TRUE(waitUntil([&] { return rig.recording(); }));
    settle();
    EXPECT_TRUE(record->timer()->isVisible());
    EXPECT_EQ(record->timer()->text(), "REC 00:00:00");
    EXPECT_EQ(record->toggle()->currentIconName(), "recording");
    for (const char* shown : {"REC 00:00:01", "REC 00:00:02"}) {
        // A step of 1000 moves the display on by one second. The label follows a little later,
        // hence the wait for the text instead of a direct comparison.
        rig.clock.advance(1000);
        EXPECT_TRUE(waitUntil([&] { return record->timer()->text() == shown; })) << shown;
    }

    QTest::mouseClick(record->toggle(), Qt::LeftButton);
    // Waiting for the end of the recording is not enough: the notifier also needs a value again,
    // because the button has no toggle while it is loading.
    ASSERT_TRUE(waitUntil([&] { return !rig.recording() && rig.notifier->state().value; }));
    settle();
    EXPECT_FALSE(record->timer()->isVisible());
    EXPECT_EQ(record->toggle()->currentIconName(), "record-icon");
    // One event for the whole run: starting sends none, and stopping sends the saved file's path.
    // The snack bar splits that path into file name and folder.
    ASSERT_EQ(rig.heard.size(), 1u);
    EXPECT_EQ(snacks()->currentMessage(), "Video recording saved successfully!\n" +
                                              QFileInfo(rig.heard[0]->text).fileName() +
                                              "\nSaved to: " + rig.folder.path());
}

TEST_F(CaptureControlsTest, AFailedStartLeavesTheToggleUnselected) {
    place(new CaptureToolFeedbackListener(container));
    // Set before the press, so that the start is refused with a general error, whose text ends up
    // in the snack bar.
    rig.platform->startAnswer = ClipwrightError::generalError;
    rig.stream(false);
    settle();
    auto* record = window.findChild<RecordingButton*>();
    QTest::mouseClick(record->toggle(), Qt::LeftButton);
    // The recording never runs here, so the test waits for the failure event instead of for
    // rig.recording().
    ASSERT_TRUE(waitUntil([&] { return !rig.heard.empty(); }));
    settle();
    // The press itself must not leave the toggle looking selected; it has to go by the recording
    // state, which is still idle.
    EXPECT_FALSE(record->toggle()->isSelectedState());
    EXPECT_EQ(record->toggle()->currentIconName(), "record-icon");
    EXPECT_EQ(snacks()->currentMessage(),
              "Video recording failed!\nFailed to start video recording: General error");
}

TEST_F(CaptureControlsTest, EveryEventShowsItsOwnSnackBar) {
    using Kind = CaptureToolEvent::Kind;
    struct Case {
        CaptureToolEvent event;
        QString shown;
    };
    // For a saved file the text is the path cut into name and folder: "/m/v/video_1.avi" becomes
    // "video_1.avi" and "/m/v". A problem given with a snapshot drops the word "successfully" and
    // adds a last line. For a failure the event's text is shown as it is.
    const std::vector<Case> cases{
        {{Kind::snapshotSaved, "/home/u/Pictures/image_2025-03-07T14-05-09.jpg", std::nullopt},
         "Snapshot saved successfully!\nimage_2025-03-07T14-05-09.jpg\nSaved to: /home/u/Pictures"},
        {{Kind::snapshotSaved, "/m/image.raw",
          "Its description image.txt could not be written: File too large."},
         "Snapshot saved!\nimage.raw\nSaved to: /m\nIts description image.txt could not be written: File too "
         "large."},
        {{Kind::snapshotFailed, "Failed to capture snapshot: x", std::nullopt},
         "Snapshot capture failed!\nFailed to capture snapshot: x"},
        {{Kind::recordingSaved, "/m/v/video_1.avi", std::nullopt},
         "Video recording saved successfully!\nvideo_1.avi\nSaved to: /m/v"},
        {{Kind::recordingFailed, "boom", std::nullopt}, "Video recording failed!\nboom"},
    };
    for (const Case& c : cases) EXPECT_EQ(captureToolFeedbackText(c.event), c.shown);

    place(new CaptureToolFeedbackListener(container));
    rig.events->snapshotSaved("/home/u/Pictures/image_2025-03-07T14-05-09.jpg");
    // Two equal failures in a row: two snack bars, the second waiting its turn.
    rig.events->recordingFailed("same");
    rig.events->recordingFailed("same");
    settle();
    EXPECT_EQ(snacks()->currentMessage(), cases[0].shown);
    // Three events were sent and one is on screen, which leaves two. Had the equal failures been
    // merged, only one would wait.
    EXPECT_EQ(snacks()->queuedCount(), 2);
}

// The file was saved but its description was not, which is neither a success nor a failure. The
// second argument of snapshotSaved() is what selects the warning colour.
TEST_F(CaptureControlsTest, ASnapshotSavedWithAProblemShowsInTheWarningColour) {
    place(new CaptureToolFeedbackListener(container));
    rig.events->snapshotSaved("/m/image.raw",
                              "Its description image.txt could not be written: File too large.");
    settle();
    EXPECT_TRUE(snacks()->currentMessage().endsWith("could not be written: File too large."))
        << snacks()->currentMessage().toStdString();
    EXPECT_EQ(snacks()->currentBackground(), SnackbarService::warningColor);
}

TEST_F(CaptureControlsTest, TheFolderButtonsShowOnlyFailures) {
    auto actions = std::make_shared<MediaDirectoryActions>();
    int picks = 0;
    actions->currentDirectory = [&]() -> std::optional<QString> { return rig.folder.path(); };
    actions->resolveDirectory = [&] { return rig.folder.path(); };
    // The coroutine reaches picks through the lambda object and not through a copy in its own
    // frame, so actions, which stores the lambda, has to live until the coroutine is done.
    actions->pickDirectory = [&](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
        ++picks;
        co_return std::nullopt;  // the user cancels
    };
    // Fails the test if it is called at all, since the picker above returns no folder.
    actions->applyDirectory = [](const QString&) { ADD_FAILURE() << "a cancelled choice applies nothing"; };
    // Answers as if no file manager could be started, which is the case the open button has to
    // report.
    actions->openDirectory = [](const QString&) { return false; };
    container.overrideWith<const MediaDirectoryActions>(mediaDirectoryActionsProvider, actions);
    auto* open = place(new OpenMediaDirectoryAction(container));
    auto* choose = place(new ChooseMediaDirectoryAction(container));
    EXPECT_EQ(choose->size(), QSize(580, 60));
    EXPECT_EQ(choose->button()->params().text, "Choose Image/Video save location");
    EXPECT_EQ(open->button()->params().text, "Open Image/Video Folder");

    QTest::mouseClick(choose->button(), Qt::LeftButton);
    settle();
    // The picker was asked once, and cancelling it is not treated as a failure, so no snack bar
    // appears.
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(snacks()->currentMessage().isEmpty());

    QTest::mouseClick(open->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(snacks()->currentMessage(),
              "Cannot open image folder: no file manager could be started for " + rig.folder.path());
    EXPECT_EQ(snacks()->currentBackground(), SnackbarService::errorColor);
}

TEST_F(CaptureControlsTest, OpeningAFolderThatIsNotThereSaysWhyInARedSnackBar) {
    // The real actions over a default folder that a fresh home does not have yet.
    const QString pictures = rig.folder.filePath("Pictures");
    // Counts how often a folder was really handed on to be opened, apart from what the button
    // shows.
    auto launches = std::make_shared<int>(0);
    auto actions = std::make_shared<MediaDirectoryActions>();
    actions->currentDirectory = [pictures]() -> std::optional<QString> { return pictures; };
    actions->resolveDirectory = [pictures] { return pictures; };
    // The first callable always agrees. The second counts the call and returns true by way of the
    // comma operator, so a missing folder is the only thing left that can stop the opening.
    UrlMediaDirectoryLauncher launcher([](const QUrl&) { return true; },
                                       [launches](const QUrl&) { return ++*launches, true; });
    // Both lambdas refer to the local launcher, so the button may be pressed only while this test
    // body runs.
    actions->checkDirectory = [&launcher](const QString& path) { return launcher.problemWith(path); };
    actions->openDirectory = [&launcher](const QString& path) { return launcher.open(path); };
    container.overrideWith<const MediaDirectoryActions>(mediaDirectoryActionsProvider, actions);
    auto* open = place(new OpenMediaDirectoryAction(container));

    QTest::mouseClick(open->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(snacks()->currentMessage(),
              "Cannot open image folder: " + pictures +
                  " does not exist yet; the first snapshot or recording creates it");
    EXPECT_EQ(snacks()->currentBackground(), SnackbarService::errorColor);
    // The missing folder was noticed before the launch, so nothing was asked to open it.
    EXPECT_EQ(*launches, 0);

    // Once the folder is there it opens without a word.
    ASSERT_TRUE(QDir().mkpath(pictures));
    QTest::mouseClick(open->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*launches, 1);
    // The red snack bar of the first press may still be on screen, so the queue is checked instead
    // of the current message: a second one would be waiting there.
    EXPECT_EQ(snacks()->queuedCount(), 0) << "no second snack bar";
}

}  // namespace
}  // namespace zv::test
