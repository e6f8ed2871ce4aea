// The "OSP Profile Settings" panel offscreen: what the buttons offer per state, the name field,
// the snack bars, and the activity-log entries.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/os_profile/presentation/widgets/editable_text_field_with_button.h"
#include "features/osp_profile/presentation/providers/osp_profile_user_event_log_bridge.h"
#include "features/osp_profile/presentation/widgets/osp_profile_content.h"
#include "osp_notifier_fixture.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Checks the button rules as a plain function of state and name, with no window or container. A
// blank name turns off only Copy to Local, and a running save turns everything off and hides the
// tooltips.
TEST(OspPanelButtonsTest, ButtonsFollowTheState) {
    struct Case {
        const char* name;
        OspProfileState state;
        QString profileName;
        // Copy to Local, Activate, Save, Reset: can run, tooltip ("" none).
        std::vector<std::pair<bool, QString>> expected;
    };
    const QString none;
    OspProfileState stopped{true};
    // Camera selected, stream live and profile saved: the one combination here in which all four
    // buttons can run.
    OspProfileState streamingSaved{true, true, true};
    OspProfileState saving = streamingSaved;
    saving.isSaving = true;
    const std::vector<Case> cases{
        {"no camera", OspProfileState{}, "", {{false, none}, {false, none}, {false, none}, {false, none}}},
        {"stopped, never saved",
         stopped,
         "OSPProfile",
         {{false, OSPProfileContent::kCopyTooltip},
          {false, OSPProfileContent::kActivateTooltip},
          {false, OSPProfileContent::kSaveTooltip},
          {false, OSPProfileContent::kResetStoppedTooltip}}},
        {"streaming, saved",
         streamingSaved,
         "Night",
         {{true, none}, {true, none}, {true, none}, {true, OSPProfileContent::kResetTooltip}}},
        {"streaming, saved, blank name",
         streamingSaved,
         "   ",
         {{false, none}, {true, none}, {true, none}, {true, OSPProfileContent::kResetTooltip}}},
        {"while saving", saving, "Night", {{false, none}, {false, none}, {false, none}, {false, none}}},
    };
    for (const Case& c : cases) {
        const QList<OspProfileButtonSpec> specs = OSPProfileContent::buttonSpecs(c.state, c.profileName);
        // An assertion rather than an expectation, because the loop below indexes four entries.
        ASSERT_EQ(specs.size(), 4) << c.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(specs[i].canRun, c.expected[i].first) << c.name << " " << specs[i].text.toStdString();
            // A missing tooltip is read as an empty string, which is how the table writes "none".
            EXPECT_EQ(specs[i].tooltip.value_or(QString()), c.expected[i].second)
                << c.name << " " << specs[i].text.toStdString();
        }
    }
}

// Puts the real panel in a window over the fixture's fakes. Tests find its widgets by object name
// and act on them as a user would, while camera, stream and events are still set through the
// fixture.
class OspPanelTest : public OspNotifierFixture {
protected:
    // The overrides must be in place before the panel is built, since it is handed the container.
    // Calling selectLocal() first is fine, because build() runs only once.
    void open() {
        build();
        window = std::make_unique<QWidget>();
        window->resize(600, 300);
        // The window is the parent and owns the panel, so content is never deleted by hand.
        content = new OSPProfileContent(container, window.get());
        content->setGeometry(0, 0, 600, 300);
        window->show();
        settle();
    }
    // Looks the widget up by object name and type; the result is null when there is no such
    // widget.
    template <class W = QWidget>
    W* child(const QString& name) {
        return content->findChild<W*>(name);
    }
    // Also false when the button does not exist, so a test that expects false does not prove the
    // button is there.
    bool acts(const QString& button) {
        auto* b = child<ThemedTextButton>(button);
        return b && !b->isEffectivelyDisabled();
    }

    // Members of this class are destroyed before those of the fixture, so the window and its panel
    // go while the container is still alive.
    std::unique_ptr<QWidget> window;
    OSPProfileContent* content = nullptr;
};

TEST_F(OspPanelTest, WithoutCameraEverythingIsOffThenTheNameFollowsTheCamera) {
    open();
    auto* field = child<EditableTextFieldWithButton>("ospProfileNameField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->field()->text().isEmpty());
    EXPECT_TRUE(field->field()->placeholderText().isEmpty());
    EXPECT_TRUE(field->button()->isEffectivelyDisabled());
    for (const char* b : {"ospProfileCopyToLocalButton", "ospProfileActivateButton", "ospProfileSaveButton",
                          "ospProfileResetButton"}) {
        EXPECT_FALSE(acts(b)) << b;
        // A tooltip is its own widget, named after its button with "Tooltip" appended. With
        // nothing to explain it is absent rather than empty.
        EXPECT_EQ(child(QString::fromLatin1(b) + "Tooltip"), nullptr) << b;
    }

    selectLocal("HZB", "/dev/video0");
    // The default name is the camera's uid, which selectLocal() builds as "UID-" plus the display
    // name.
    ASSERT_TRUE(waitUntil([&] { return content->profileName() == "UID-HZB"; }));
    settle();
    EXPECT_EQ(field->field()->placeholderText(), OSPProfileContent::kNameHint);
    EXPECT_FALSE(field->button()->isEffectivelyDisabled());
    auto* saveTip = child<CustomHoverTooltip>("ospProfileSaveButtonTooltip");
    ASSERT_NE(saveTip, nullptr);
    // The camera is selected but not streaming, so Save asks for a stream, while Copy to Local
    // asks for a first save.
    EXPECT_EQ(saveTip->params().message, "Please start streaming to set OSP profile");
    EXPECT_EQ(child<CustomHoverTooltip>("ospProfileCopyToLocalButtonTooltip")->params().message,
              "Please save OSP profile once before setting OSPProfile As Profile");

    // A typed name gives way to the next camera's default.
    field->button()->click();
    settle();
    // The spaces are there on purpose: the name comes back trimmed, as "Dusk".
    field->field()->setText(QStringLiteral("  Dusk  "));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key straight to the line edit before returning, so neither focus nor
    // the event queue is involved and a key event on the stack will do.
    QApplication::sendEvent(field->field(), &enter);
    settle();
    EXPECT_EQ(content->profileName(), "Dusk");
    selectLocal("Other", "/dev/video2");
    ASSERT_TRUE(waitUntil([&] { return content->profileName() == "UID-Other"; }));
}

TEST_F(OspPanelTest, SaveShowsItsMessageOnceEachTime) {
    selectLocal("HZB", "/dev/video0", true);
    open();
    // The click would be lost on a disabled button, so wait until the live stream has reached the
    // panel.
    ASSERT_TRUE(waitUntil([&] { return acts("ospProfileSaveButton"); }));
    auto* messenger = SnackbarMessenger::of(content);
    child<ThemedTextButton>("ospProfileSaveButton")->click();
    // No waiting between the click and this check: the save marks itself busy at once and the
    // panel has to follow before control returns to the event loop.
    EXPECT_FALSE(acts("ospProfileResetButton")) << "nothing acts while saving";
    EXPECT_EQ(child("ospProfileResetButtonTooltip"), nullptr) << "Reset shows no tooltip while busy";
    ASSERT_TRUE(waitUntil([&] { return messenger->currentMessage() == "OSP profile saved successfully"; }));
    // The text moves from the state to the messenger and is then cleared, so the second save again
    // goes from no message to a message although the words are the same.
    ASSERT_TRUE(waitUntil([&] { return !state().successMessage; })) << "cleared once shown";
    // The finished save marks the profile saved, and that is what opens Activate and Copy to
    // Local.
    EXPECT_TRUE(acts("ospProfileActivateButton"));
    EXPECT_TRUE(acts("ospProfileCopyToLocalButton"));

    child<ThemedTextButton>("ospProfileSaveButton")->click();
    // The first snack bar still has its turn, so the second message waits behind it instead of
    // being dropped as a duplicate.
    ASSERT_TRUE(waitUntil([&] { return messenger->queuedCount() == 1; })) << "the same message again";
    EXPECT_EQ(flags->writes.size(), 2);
}

TEST_F(OspPanelTest, ActivityLogRecordsEveryCamerasEvents) {
    // Reading the provider creates the bridge. It has to exist before the first publish, because
    // it records only events it is there to hear.
    container.read(ospProfileUserEventLogBridgeProvider);
    auto& bus = container.read(eventBusProvider);
    bus.publish(std::make_shared<OspProfileSavedEvent>("lobby"));
    bus.publish(std::make_shared<OspProfileSetAsProfileEvent>("porch"));
    // The operation becomes the sentence "Activate osp profile failed.", while the details lose
    // the leading "Exception: " and everything from the line break on, so "more" never shows.
    bus.publish(std::make_shared<OspProfileOperationFailedEvent>(
        "lobby", "activate osp profile",
        "Exception: OSP profile config missing required fields: ISPProfiles\nmore"));
    settle();
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_EQ(entries.size(), 3);  // newest first
    EXPECT_EQ(entries[2].message, "OSP profile was saved on lobby.");
    EXPECT_EQ(entries[2].title, "OSP profile saved");
    EXPECT_EQ(entries[2].source, "OSP Profile");
    EXPECT_EQ(entries[2].severity, UserEventLogSeverity::info);
    // The copied-settings entry does not name the camera in its message; "porch" goes into the
    // details.
    EXPECT_EQ(entries[1].message, "OSP settings were copied to a local profile.");
    EXPECT_EQ(entries[1].details, "porch");
    EXPECT_EQ(entries[0].message, "Activate osp profile failed.");
    EXPECT_EQ(entries[0].title, "OSP profile operation failed");
    EXPECT_EQ(entries[0].severity, UserEventLogSeverity::warning);
    EXPECT_EQ(entries[0].details, "OSP profile config missing required fields: ISPProfiles");
}

// An activation the camera took whole says so; one it did not take whole warns instead, naming
// each value it did not take, with one line in the log and a warning in the activity log.
TEST_F(OspPanelTest, AnActivationTheCameraDidNotTakeWholeWarnsNamingEachValue) {
    selectLocal("HZB", "/dev/video0", true);
    open();
    container.read(ospProfileUserEventLogBridgeProvider);
    auto* messenger = SnackbarMessenger::of(content);
    auto& bus = container.read(eventBusProvider);
    LogCapture logs;
    // Published without a list of untaken values, so it counts as a full activation. "HZB" is the
    // selected camera's device key, which the notifier needs in order to react.
    bus.publish(std::make_shared<OspProfileActivatedEvent>("HZB", "On-sensor", "HZB (/dev/video0)"));
    ASSERT_TRUE(
        waitUntil([&] { return messenger->currentMessage() == OspProfileNotifier::kActivatedMessage; }));

    // Two values, so that the separators show: the snack bar puts each on its own line, the log
    // joins them with "; ".
    const UntakenProfileProperties untaken{UntakenProfileProperty::noSuchControl(UvcPropertyId::pan, 7200),
                                           UntakenProfileProperty::noSuchControl(UvcPropertyId::tilt, 3600)};
    bus.publish(std::make_shared<OspProfileActivatedEvent>("HZB", "On-sensor", "HZB (/dev/video0)", untaken));
    const QString warning = QStringLiteral(
        "OSP profile activated, but the camera did not take every value:\n"
        "Pan: 7200 asked, the camera has no such control\n"
        "Tilt: 3600 asked, the camera has no such control");
    // After the success message's turn.
    ASSERT_TRUE(waitUntil([&] { return messenger->currentMessage() == warning; }));
    EXPECT_FALSE(state().warningMessage) << "cleared once shown";
    // The log line names the profile and the full camera label, and there is one line for the
    // whole activation, not one per value.
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Profile \"On-sensor\" activated on HZB (/dev/video0), but the "
                                             "camera did not take every value: Pan: 7200 asked, the camera "
                                             "has no such control; Tilt: 3600 asked, the camera has no such "
                                             "control"))
                  .size(),
              1u);
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_EQ(entries.size(), 2);  // newest first
    EXPECT_EQ(entries[1].message, "OSP profile was applied to HZB.");
    // The activity-log sentence only says that something was not taken; the values themselves are
    // in the snack bar and the log.
    EXPECT_EQ(entries[0].message,
              "OSP profile was activated on HZB, but the camera did not take every value.");
    EXPECT_EQ(entries[0].severity, UserEventLogSeverity::warning);
}

}  // namespace
}  // namespace zv::test
