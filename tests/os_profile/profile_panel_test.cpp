// The "Local Profile Settings" panel offscreen: what the drop-down and the buttons offer per
// state, the name field's editing rules, the snack bars, and the activity-log entries.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/os_profile/presentation/providers/os_profile_user_event_log_bridge.h"
#include "features/os_profile/presentation/widgets/dropdown_with_edit_button.h"
#include "features/os_profile/presentation/widgets/editable_text_field_with_button.h"
#include "features/os_profile/presentation/widgets/os_profile_content.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "profile_notifier_fixture.h"
#include "support/log_capture.h"

namespace zv {
namespace {

// Shows the real panel on the fixture's container, so that what the notifier does reaches actual
// widgets. Tests call open() themselves, because some need the camera chosen before the panel
// exists and others after.
class ProfilePanelTest : public test::ProfileNotifierFixture {
protected:
    // The window owns the content through Qt's parent link, so content is valid only as long as
    // window is. The closing settle lets the panel take in the current state before a test looks
    // at it.
    void open() {
        window = std::make_unique<QWidget>();
        window->resize(600, 300);
        content = new OSProfileContent(container, window.get());
        content->setGeometry(0, 0, 600, 300);
        window->show();
        test::settle();
    }
    template <class W = QWidget>
    W* child(const char* name) {
        // Returns null when no widget of that type has the name. The tooltip test relies on this
        // to show that a widget is gone; other callers need the widget to exist.
        return content->findChild<W*>(QString::fromLatin1(name));
    }
    // Dereferences the button without a check, so the name must be that of an existing
    // ThemedTextButton.
    bool acts(const char* button) { return child<ThemedTextButton>(button)->isEnabled(); }
    ThemedDropdown* dropdown() { return child<ThemedDropdown>("osProfileDropdown"); }

    // A member of the derived class is destroyed before those of its base, so the panel goes away
    // while the fixture's container it refers to is still there.
    std::unique_ptr<QWidget> window;
    OSProfileContent* content = nullptr;
};

TEST_F(ProfilePanelTest, WithoutCameraOrProfilesOnlyWhatMakesSenseActs) {
    open();
    EXPECT_EQ(dropdown()->displayText(), "Select Profile");
    for (const char* b : {"osProfileAddButton", "osProfileDeleteButton", "osProfileActivateButton",
                          "osProfileSaveButton", "osProfileCopyToOspButton"}) {
        EXPECT_FALSE(acts(b)) << b;
    }

    select("127.0.0.2", "lobby");
    // Nothing was stored for lobby, yet the result is a loaded state with an empty collection and
    // not an error. That is why adding is offered while everything that needs a profile is not.
    ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));
    test::settle();
    EXPECT_TRUE(dropdown()->config().items.isEmpty());
    EXPECT_TRUE(acts("osProfileAddButton"));
    EXPECT_FALSE(acts("osProfileDeleteButton") || acts("osProfileActivateButton") ||
                 acts("osProfileSaveButton"));

    child<ThemedTextButton>("osProfileAddButton")->click();
    // Checked straight after the click, with no event loop run in between: the panel must lock its
    // controls at once, or a quick second click could still land.
    EXPECT_FALSE(acts("osProfileAddButton")) << "nothing acts while the operation runs";
    EXPECT_TRUE(dropdown()->config().isDisabled);
    EXPECT_TRUE(child<ActionButton>("osProfileEditButton")->isEffectivelyDisabled());
    // With no profiles stored, the new name is numbered 1. The wait reads the drop-down and not
    // the state, so the panel is known to have followed.
    ASSERT_TRUE(test::waitUntil([&] { return dropdown()->config().items == QStringList{"Profile_1"}; }));
    // A name without settings can already be deleted or have the current settings saved into it;
    // only applying it to the camera makes no sense yet.
    EXPECT_TRUE(acts("osProfileDeleteButton") && acts("osProfileSaveButton"));
    EXPECT_FALSE(acts("osProfileActivateButton")) << "a name-only profile cannot be activated";
}

TEST_F(ProfilePanelTest, CompleteProfileCanBeActivatedAndCopiedOnlyWhileStreaming) {
    store("lobby", {profile("Day"), profile("Night")}, 1);
    select("127.0.0.2", "lobby");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return dropdown()->config().items.size() == 2; }));
    // The stored default index is 1, so the second name is shown and not the first.
    EXPECT_EQ(dropdown()->displayText(), "Night");
    EXPECT_TRUE(acts("osProfileActivateButton"));
    EXPECT_FALSE(acts("osProfileCopyToOspButton"));
    auto* tip = child<CustomHoverTooltip>("osProfileCopyToOspTooltip");
    ASSERT_NE(tip, nullptr);
    // The disabled button explains itself: everything else about the profile is in order, and only
    // the stream is lacking.
    EXPECT_EQ(tip->params().message, "Please start streaming to set OSP profile");

    select("127.0.0.2", "lobby", true);
    ASSERT_TRUE(test::waitUntil([&] { return acts("osProfileCopyToOspButton"); }));
    // Once the button can be used, the wrapper with the hint is gone from the widget tree and not
    // merely emptied.
    EXPECT_EQ(child<CustomHoverTooltip>("osProfileCopyToOspTooltip"), nullptr);
}

TEST_F(ProfilePanelTest, SuccessMessageShowsOncePerAppearance) {
    store("lobby", {profile("Day")});
    select("127.0.0.2", "lobby");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return acts("osProfileActivateButton"); }));
    auto* messenger = SnackbarMessenger::of(content);
    child<ThemedTextButton>("osProfileActivateButton")->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return messenger->currentMessage() == "Profile activated successfully"; }));

    // A streaming change keeps the message: no second snack bar.
    select("127.0.0.2", "lobby", true);
    // Selecting the same camera with a stream creates a new state that still holds the old success
    // message. The panel must tell a message that stayed from one that newly appeared.
    ASSERT_TRUE(test::waitUntil([&] { return state().isStreaming; }));
    EXPECT_EQ(*state().successMessage, "Profile activated successfully");
    // The count covers the bars waiting behind the one on show, so 0 here still means that the
    // first message is visible.
    EXPECT_EQ(messenger->queuedCount(), 0);

    child<ThemedTextButton>("osProfileActivateButton")->click();
    // Starting a second activation drops the old message, so the same text appears anew and is
    // queued behind the bar still on display. Comparing texts alone would have missed it.
    ASSERT_TRUE(test::waitUntil([&] { return messenger->queuedCount() == 1; }));
}

// A profile the camera did not take whole: an amber snack bar that names each value with what the
// camera holds (as the property panel names it), no success, and one warning line in the log. The
// same profile taken whole the next time is a success again.
TEST_F(ProfilePanelTest, AProfileTheCameraDidNotTakeWholeIsAWarningNamingEachValue) {
    store("lobby", {profile("Day")});
    select("127.0.0.2", "lobby");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return acts("osProfileActivateButton"); }));
    activation->untaken = {{IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}},
                           {IspPropertyId::brightness, 500, 0, PropertyRange{-10, 10, 1, 0}},
                           {UvcPropertyId::exposureMode, 1, 0, std::nullopt},
                           {IspPropertyId::ehdrRatioMax, 300, 64, PropertyRange{1, 128, 1, 64}}};
    // Set up before the click, because the warning may be logged at any time after it.
    test::LogCapture logs;
    auto* messenger = SnackbarMessenger::of(content);
    child<ThemedTextButton>("osProfileActivateButton")->click();
    // Each line covers one form of the text. Saturation has a plain range, written 0-60.
    // Brightness has a negative minimum, so the range reads "-10 to 10" and the minus sign does
    // not run into a dash. The exposure mode has no range and gets no brackets. The lines keep the
    // order of the untaken list.
    const QString lines = QStringLiteral(
        "Saturation: 100000 asked, 16 held (range 0-60)\n"
        "Brightness: 500 asked, 0 held (range -10 to 10)\n"
        "Exposure Mode: 1 asked, 0 held\n"
        "eHDR Ratio max: 300 asked, 64 held (range 1-128)");
    const QString expected = "Profile activated, but the camera did not take every value:\n" + lines;
    // Waits for the complete text, so a shortened or reordered list shows up as a failure with the
    // message actually seen.
    ASSERT_TRUE(test::waitUntil([&] { return messenger->currentMessage() == expected; }))
        << messenger->currentMessage().toStdString();
    // The colour sets a partly taken profile apart from a success, since both texts begin with
    // "Profile activated".
    EXPECT_EQ(messenger->currentBackground(), SnackbarService::warningColor);
    EXPECT_FALSE(state().successMessage);
    EXPECT_EQ(container.read(propertyControlModeProvider).state(), ControlMode::isp)
        << "the profile's control mode is set all the same";
    const auto warnings = logs.withPrefix(QStringLiteral("Profile \"Day\" activated on "));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    // The log uses the same descriptions as the snack bar but joins them with "; " in place of
    // line breaks, so that the entry stays on a single line.
    EXPECT_EQ(warnings[0].message,
              "Profile \"Day\" activated on lobby (127.0.0.2), but the camera did not take "
              "every value: " +
                  QString(lines).replace('\n', QStringLiteral("; ")));

    // From here on the camera double reports every value as taken.
    activation->untaken.clear();
    child<ThemedTextButton>("osProfileActivateButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return state().successMessage.has_value(); }));
    EXPECT_EQ(*state().successMessage, "Profile activated successfully");
    EXPECT_FALSE(state().warningMessage);
    // The amber bar is still on show, so the new message waits in the queue and the user gets to
    // see both.
    EXPECT_EQ(messenger->queuedCount(), 1) << "the green snack bar follows the warning";
    // Still the one line from the first run: a profile taken whole adds no line with this prefix.
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Profile \"Day\" activated on ")).size(), 1u);
}

// Profiles that cannot be read at all (here a folder where the store belongs): the drop-down shows
// the start of why, the snack bar all of it.
TEST_F(ProfilePanelTest, AStoreThatCannotBeReadSaysWhyInFull) {
    // Creates a directory under the store's own path. It has to exist before the camera is chosen,
    // because that choice starts the load.
    ASSERT_TRUE(QDir().mkpath(home.storePath()));
    open();
    auto* messenger = SnackbarMessenger::of(content);
    select("127.0.0.2", "lobby");
    // The text names the path and the reason, and tells the user that the file was left alone, so
    // a damaged store is not taken for an emptied one.
    const QString why = "Failed to read profiles: " + home.storePath() +
                        ": it is a folder, not a regular file. No stored profiles are used; the file is left "
                        "as it is.";
    ASSERT_TRUE(test::waitUntil([&] { return messenger->currentMessage() == why; }))
        << messenger->currentMessage().toStdString();
    // This compares the text the drop-down holds, not how much of it fits the width. The prefix
    // "Error: " appears only here and not in the snack bar.
    EXPECT_EQ(dropdown()->displayText(), "Error: " + why);
    EXPECT_TRUE(dropdown()->config().isDisabled);
}

TEST_F(ProfilePanelTest, RenameInPlaceKeepsTwentyCharactersAndIgnoresEmptyOrUnchangedNames) {
    store("lobby", {profile("Day")});
    select("127.0.0.2", "lobby");
    open();
    // The delete button acting is the sign that the profile has arrived; before that there would
    // be no name to edit.
    ASSERT_TRUE(test::waitUntil([&] { return acts("osProfileDeleteButton"); }));
    // The pen, and then the check mark, say in their hover tooltips what they do.
    auto* pen = child<ActionButton>("osProfileEditButton");
    // The tooltip wraps its button as the parent widget, so it is reached from the button instead
    // of by a name of its own.
    auto* penTip = qobject_cast<CustomHoverTooltip*>(pen->parentWidget());
    ASSERT_TRUE(penTip);
    EXPECT_EQ(penTip->params().message, "Rename profile");
    pen->click();
    // The name field and its check mark are looked up only after the panel has had time to switch
    // from the drop-down to editing.
    test::settle();
    auto* keep = child<ActionButton>("osProfileNameSubmitButton");
    ASSERT_TRUE(keep);
    auto* keepTip = qobject_cast<CustomHoverTooltip*>(keep->parentWidget());
    ASSERT_TRUE(keepTip);
    EXPECT_EQ(keepTip->params().message, "Keep name");
    auto* field = child<QLineEdit>("osProfileNameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Day");
    EXPECT_FALSE(field->isReadOnly());
    field->selectAll();
    // With all text selected, insert replaces "Day" as typing over it would.
    field->insert(QStringLiteral("  Sunny afternoon light!"));
    // The limit counts what is typed, leading spaces included: 2 spaces and 18 further characters
    // make 20, and the rest is cut off. Trimming comes later, so the stored name has only 18
    // characters.
    EXPECT_EQ(field->text(), "  Sunny afternoon li");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    ASSERT_TRUE(
        test::waitUntil([&] { return dropdown()->config().items == QStringList{"Sunny afternoon li"}; }));
    // After the rename the drop-down takes the place of the name field again.
    EXPECT_TRUE(dropdown()->isVisible());
}

TEST(ProfilePanelFieldTest, SubmitsOnlyChangedTrimmedNamesAndCancelsOnEscapeOrLeaving) {
    struct Case {
        const char* what;
        QString typed;
        // The action that ends the edit: a key, the check mark or the loss of focus.
        std::function<void(EditableTextFieldWithButton&)> finish;
        // What must reach the submit callback; an empty list stands for an edit that was cancelled
        // or had nothing new to offer.
        QStringList submitted;
    };
    auto press = [](Qt::Key key) {
        // Takes the key by copy, because the returned function runs long after press itself has
        // returned.
        return [key](EditableTextFieldWithButton& f) {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(f.field(), &e);
        };
    };
    auto clickButton = [](EditableTextFieldWithButton& f) { f.button()->click(); };
    const std::vector<Case> cases{
        {"enter submits trimmed", " Noon ", press(Qt::Key_Enter), {"Noon"}},
        {"check mark submits", "Noon", clickButton, {"Noon"}},
        {"unchanged", "Day", press(Qt::Key_Return), {}},
        {"only spaces", "   ", press(Qt::Key_Return), {}},
        {"escape cancels", "Noon", press(Qt::Key_Escape), {}},
        {"leaving the field cancels",
         "Noon",
         [](EditableTextFieldWithButton& f) {
             // Sent by hand, so the case does not depend on the platform really moving the
             // keyboard focus.
             QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
             QApplication::sendEvent(f.field(), &out);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList submitted;
        int finished = 0;
        // Built anew for each case and already editing when shown, so no click is needed first.
        // Both callbacks write to the locals declared above, which outlive the field.
        EditableTextFieldWithButton field({QStringLiteral("Day"), [&](const QString& t) { submitted << t; },
                                           true, std::nullopt, true, [&] { ++finished; }});
        field.show();
        test::settle();
        ASSERT_TRUE(field.isEditing());
        field.field()->setText(c.typed);
        c.finish(field);
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_FALSE(field.isEditing());
        // Submitting and cancelling both report the end of the edit, and they do so once.
        EXPECT_EQ(finished, 1);
        // After a submit the field keeps the text as typed, so " Noon " still has its spaces
        // although "Noon" was handed over. After a cancel it goes back to "Day".
        EXPECT_EQ(field.field()->text(), c.submitted.isEmpty() ? QStringLiteral("Day") : c.typed);
        EXPECT_TRUE(field.field()->isReadOnly());
    }
}

TEST(ProfilePanelFieldTest, DisabledFieldNeitherEditsNorSubmits) {
    int submitted = 0;
    EditableTextFieldWithButton field(
        {QStringLiteral("Day"), [&](const QString&) { ++submitted; }, false, std::nullopt, false, {}});
    // The button is there even when the field is disabled, so the click has to be turned down by
    // the field itself.
    field.button()->click();
    EXPECT_FALSE(field.isEditing());
    EXPECT_TRUE(field.field()->isReadOnly());
    field.setParams({QStringLiteral("Dusk"), {}, true, std::nullopt, false, {}});
    EXPECT_EQ(field.field()->text(), "Dusk") << "a new value reaches the field while not editing";
}

// Each profile event of any camera becomes one entry under "OS Profile", naming the profile.
TEST_F(ProfilePanelTest, ActivityLogNamesTheProfileOfEachEvent) {
    // The value is not used. Reading the provider creates the bridge, which must exist before the
    // first event is published or nothing would be recorded.
    container.read(osProfileUserEventLogBridgeProvider);
    auto& bus = container.read(eventBusProvider);
    const ProfileCollection two{"lobby", {profile("Day"), profile("Night")}, 1};
    ProfileActivationResult partlyTaken;
    // Two values, so that the joining with "; " is seen as well. Exposure gain appears under the
    // label "Gain".
    partlyTaken.untakenProperties = {{IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}},
                                     {IspPropertyId::exposureGain, 90, 64, PropertyRange{1, 64, 1, 2}}};
    const struct {
        std::shared_ptr<const ProfileEvent> event;
        const char* title;
        // Names the profile through the index in the event, not through the collection's default:
        // index 0 gives "Day" although the default is 1. A failed operation is named with a
        // capital, so "activate profile" becomes "Activate profile failed."
        const char* message;
        // Usually the device key. A partly taken profile lists its values here instead. A failure
        // gives its reason without the leading "Exception: " and only up to the first line break,
        // so "more" is dropped.
        const char* details;
        UserEventLogSeverity severity;
    } cases[] = {
        {std::make_shared<DefaultProfileChangedEvent>("lobby", 1, two), "Default profile changed",
         "Night is now the default profile.", "lobby", UserEventLogSeverity::info},
        // The last profile deleted: no profile is named that does not exist.
        {std::make_shared<DefaultProfileChangedEvent>("porch", 0, ProfileCollection{"porch", {}, 0}),
         "Default profile changed", "No profiles are left, so there is no default profile.", "porch",
         UserEventLogSeverity::info},
        // An index past the collection falls back to the profile's number.
        {std::make_shared<DefaultProfileChangedEvent>("lobby", 3, two), "Default profile changed",
         "profile 4 is now the default profile.", "lobby", UserEventLogSeverity::info},
        {std::make_shared<ProfileActivatedEvent>("lobby", 0, two, ProfileActivationResult{}),
         "Profile activated", "Day was applied to the camera.", "lobby", UserEventLogSeverity::info},
        {std::make_shared<ProfileActivatedEvent>("lobby", 0, two, partlyTaken), "Profile activated",
         "Day was activated, but the camera did not take every value.",
         "Saturation: 100000 asked, 16 held (range 0-60); Gain: 90 asked, 64 held (range 1-64)",
         UserEventLogSeverity::warning},
        {std::make_shared<CurrentSettingsSavedAsProfileEvent>("lobby", 1, two), "Profile saved",
         "Current settings were saved to Night.", "lobby", UserEventLogSeverity::info},
        {std::make_shared<ProfileOperationFailedEvent>(
             "lobby", "activate profile",
             "Exception: Failed to activate image processing for \"Day\": boom\nmore"),
         "Profile operation failed", "Activate profile failed.",
         "Failed to activate image processing for \"Day\": boom", UserEventLogSeverity::warning},
    };
    auto& log = container.read(userEventLogProvider);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The log grows from case to case, so each one is measured against the size just before
        // its own event.
        const auto before = log.entries().size();
        bus.publish(c.event);
        test::settle();
        // Stops the test when no entry was added, since the checks below would otherwise read the
        // previous case's entry.
        ASSERT_EQ(log.entries().size(), before + 1);
        const auto& entry = log.entries().first();  // newest first
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.details, c.details);
        EXPECT_EQ(entry.severity, c.severity);
        EXPECT_EQ(entry.source, "OS Profile");
    }
    // Loading records nothing, nor does a failed load.
    const auto before = log.entries().size();
    // The same kind of event was recorded above for "activate profile"; the operation's name alone
    // makes the difference here.
    bus.publish(std::make_shared<ProfileOperationFailedEvent>("lobby", "load profile collection", "x"));
    bus.publish(std::make_shared<ProfileCollectionLoadedEvent>("lobby", two));
    test::settle();
    EXPECT_EQ(log.entries().size(), before);
}

}  // namespace
}  // namespace zv
