// Exporting one profile to a file: the proposed file name, the ".json" ending, the export dialog's
// sections and its Export button, the written file against the store's own record, write failures,
// and the save dialog's fields and folder choice.
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "features/os_profile/domain/usecases/import_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_import_notifier.h"
#include "features/os_profile/presentation/widgets/export_profile_action.h"
#include "features/os_profile/presentation/widgets/export_profile_dialog.h"
#include "features/os_profile/presentation/widgets/save_profile_dialog.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "profile_file_test_support.h"
#include "support/file_size_limit.h"

namespace zv {
namespace {

TEST(ProfileExportNamesTest, ProposedNamesAndTheJsonEnding) {
    // Forbidden characters, blanks and underscores are treated alike: a run of them becomes one
    // underscore, and underscores at the ends go away. In "My Profile: Day/Night" the colon and
    // the blank after it give a single underscore. "  ***  " has nothing left after that and falls
    // back to "profile", as the empty name does. Long names are cut to 100 characters.
    const std::vector<std::pair<QString, QString>> names{
        {"My Profile: Day/Night", "My_Profile_Day_Night"},
        {"  ***  ", "profile"},
        {"", "profile"},
        {"_lead", "lead"},
        {"a<b>c\"d|e?f\\g", "a_b_c_d_e_f_g"},
        {"tab\tand\u3000ideographic  space", "tab_and_ideographic_space"},
        {"many___under__scores_", "many_under_scores"},
        {QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(SaveProfileDialog::sanitizeFileName(name), expected) << name.toStdString();
    }

    // The ending is compared without regard to case and keeps its spelling. Another ending is not
    // replaced but followed by ".json", and "/tmp/json" gets it too because it has no dot.
    const std::vector<std::pair<QString, QString>> paths{
        {"/tmp/Report.JSON", "/tmp/Report.JSON"},
        {"/tmp/Report.json", "/tmp/Report.json"},
        {"/tmp/Report.txt", "/tmp/Report.txt.json"},
        {"/tmp/Report", "/tmp/Report.json"},
        {"/tmp/json", "/tmp/json.json"},
    };
    for (const auto& [path, expected] : paths) {
        EXPECT_EQ(ExportProfileDialog::ensureJsonExtension(path), expected) << path.toStdString();
    }
    // A slash is put between folder and name even if the folder already ends in one; POSIX reads
    // the doubled slash as one.
    EXPECT_EQ((SaveProfileResult{"/tmp/", "a.json"}).fullPath(), "/tmp//a.json");
}

// Opens the real export dialog in a window of its own, but answers the save dialog from `target`.
// `holdSave` keeps that answer back, which lets a test look at the dialog in the middle of an
// export.
class ProfileExportDialogTest : public test::ProfileFileFixture {
protected:
    void SetUp() override {
        test::ProfileFileFixture::SetUp();
        auto save = std::make_shared<ExportProfileSaveDialog>();
        // `name` is what the export dialog proposes, recorded before any clean-up. The override
        // has to be in place before a test presses Export.
        save->show = [this](QWidget*, QString name) {
            askedFor.append(name);
            return scriptedTarget(this);
        };
        container.overrideWith(exportProfileSaveDialogProvider, save);
        window = std::make_unique<QWidget>();
        window->resize(900, 500);
        window->show();
    }
    // The fixture comes in as a parameter because parameters are copied into the coroutine's
    // frame, whereas a lambda's captures last just as long as the lambda object. `target` is read
    // after the hold ends, so a test may still change it while the export waits.
    static QCoro::Task<std::optional<SaveProfileResult>> scriptedTarget(ProfileExportDialogTest* self) {
        while (self->holdSave) {
            auto pause = delay(1);
            co_await std::move(pause);
        }
        co_return self->target;
    }
    ExportProfileDialog* open() {
        // The task is kept in a member so that it outlives this function while the dialog is open.
        // Settling lets the dialog appear before it is searched for; the result is null if none
        // did.
        closed.emplace(ExportProfileDialog::show(container, window.get()));
        test::settle();
        return window->findChild<ExportProfileDialog*>();
    }
    // A dialog that has no route counts as closed.
    bool isOpen(ExportProfileDialog* d) {
        auto* route = NavigatorRoute::of(d);
        return route && route->isOpen();
    }
    SnackbarMessenger* messenger() { return SnackbarMessenger::of(window.get()); }
    // Picks a row the way a user does, through the open menu. The ASSERT leaves just this helper,
    // not the test that called it, so after a bad index the test carries on with the old
    // selection.
    void choose(ExportProfileDialog* d, int index) {
        d->dropdown()->toggleDropdown();
        test::settle();
        const auto items = d->dropdown()->menuItems();
        ASSERT_GT(items.size(), index);
        // A release on its own is enough to pick a row; no press is sent before it.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(items[index], &release);
        test::settle();
    }
    // Gives the rows Day 0, Draft 1 and Night 2, with Draft the incomplete one. The store is
    // filled before the camera is selected, so that the load finds the profiles.
    void readyWithProfiles() {
        store("HZB-AR0822-C",
              {profile("Day"), MinimalProfile{QStringLiteral("Draft"), {"UID"}, {}}, profile("Night")});
        selectLocal("HZB-AR0822-C");
        ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));
    }

    // Left empty, it stands for a user who closed the save dialog without choosing.
    std::optional<SaveProfileResult> target;
    bool holdSave = false;
    QStringList askedFor;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<void>> closed;
};

TEST_F(ProfileExportDialogTest, EachCameraAndProfileStateHasItsDisabledRow) {
    // This text is not valid JSON, so loading the camera's profiles ends in an error. It must be
    // written before the camera is selected.
    home.writeStore("{broken");
    selectLocal("HZB-AR0822-C");
    // Text, label, dropdown and button have to change together. isHidden() is used because the
    // first dialog checked is not on screen: for a child widget it tells whether the widget itself
    // was hidden, while isVisible() would be false for both label and dropdown.
    auto expectRow = [&](ExportProfileDialog* dialog, const char* text) {
        EXPECT_EQ(dialog->statusText(), text);
        EXPECT_FALSE(dialog->findChild<QLabel*>("exportProfileStatus")->isHidden()) << text;
        EXPECT_TRUE(dialog->dropdown()->isHidden()) << text;
        EXPECT_FALSE(dialog->exportButton()->isEnabled()) << text;
    };
    // Built before the event loop turns: the camera's profiles are still on their way.
    auto early = std::make_unique<ExportProfileDialog>(container);
    expectRow(early.get(), "Loading profiles...");
    early.reset();

    ExportProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return state().kind == ProfileState::Kind::error; }));
    // The wait above ends when the provider's state is an error; the dialog may need another turn
    // of the event loop to show it.
    test::settle();
    expectRow(dialog, "Error loading profiles");

    deselect();
    test::settle();
    expectRow(dialog, "Camera not initialized");
    select("127.0.0.2", "lobby");
    test::settle();
    expectRow(dialog, "Camera not initialized");  // a network camera whose record is not initialized

    // A valid store with no entries: loading succeeds and finds nothing, which has its own text,
    // apart from the error shown before.
    home.writeStore("{}");
    deselect();
    selectLocal("HZB-AR0822-C");
    ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));
    test::settle();
    expectRow(dialog, "No profiles available");
}

TEST_F(ProfileExportDialogTest, ExportActsOnlyForAChosenCompleteProfile) {
    readyWithProfiles();
    ExportProfileDialog* dialog = open();
    EXPECT_TRUE(dialog->statusText().isEmpty());
    ASSERT_TRUE(dialog->dropdown()->isVisible());
    // The incomplete profile is offered like the others and can be chosen; it is the Export button
    // that holds it back.
    EXPECT_EQ(dialog->dropdown()->config().items, (QStringList{"Day", "Draft", "Night"}));
    EXPECT_EQ(dialog->dropdown()->displayText(), "Select a profile");
    EXPECT_FALSE(dialog->exportButton()->isEnabled()) << "nothing chosen yet";

    choose(dialog, 1);
    EXPECT_EQ(dialog->selectedIndex(), 1);
    EXPECT_FALSE(dialog->exportButton()->isEnabled()) << "an incomplete profile";
    choose(dialog, 2);
    EXPECT_TRUE(dialog->exportButton()->isEnabled());
    EXPECT_EQ(dialog->exportButton()->text(), "Export");
}

TEST_F(ProfileExportDialogTest, TheWrittenFileIsTheStoresRecordAndReplacesAnOldFile) {
    // The store holds a record as read from a file in normal form, with its own key order.
    Json record = recordFixture();
    // The slash could not be part of a file name, which makes it visible below whether the dialog
    // hands on the raw name or a cleaned one.
    record["ProfileName"] = "Dusk/Dawn";
    store("HZB-AR0822-C", {profile("Day")});
    selectLocal("HZB-AR0822-C");
    const QString imported = writeFile("in.json", dump(record));
    test::await(container.read(importProfileUseCaseProvider).call("HZB-AR0822-C", imported));
    // Day was there before the import, so the imported record is second: index 1 in the dropdown
    // and in the stored list.
    ASSERT_TRUE(
        test::waitUntil([&] { return state().isLoaded() && state().collection.profiles.size() == 2; }));

    const QString out = files.path() + "/Dusk.txt.json";
    // An old file stands at the target. Any x left over from it would fail the byte comparisons
    // below.
    writeFile("Dusk.txt.json", QByteArray(20000, 'x'));
    // The chosen name ends in .txt, so the file must appear as Dusk.txt.json.
    target = SaveProfileResult{files.path(), "Dusk.txt"};
    ExportProfileDialog* dialog = open();
    choose(dialog, 1);
    dialog->exportButton()->click();
    // The click just starts the export, which goes on in the event loop; the message is the sign
    // that it has finished.
    ASSERT_TRUE(test::waitUntil([&] { return !messenger()->currentMessage().isEmpty(); }));

    // The export dialog passes the name on as it is. Cleaning it is left to the save dialog, which
    // is scripted here.
    EXPECT_EQ(askedFor, QStringList{"Dusk/Dawn"});
    EXPECT_EQ(messenger()->currentMessage(), "Profile exported successfully to: " + out);
    EXPECT_EQ(messenger()->currentBackground(), SnackbarService::successColor);
    const QByteArray written = readFile(out);
    EXPECT_EQ(written, dump(storedEntry("HZB-AR0822-C")["profiles"][1]))
        << "byte for byte the store's record";
    // The record has gone from file to store and back to a file, so key order and number format
    // must survive both ways for the bytes to agree.
    EXPECT_EQ(written, dump(record)) << "and the file it came from";
    test::settle();
    EXPECT_FALSE(isOpen(dialog));
}

TEST_F(ProfileExportDialogTest, AFailedWriteOrACancelledSaveKeepsTheDialogOpen) {
    readyWithProfiles();
    ExportProfileDialog* dialog = open();
    choose(dialog, 0);

    // With the answer held back, the export stays between the click and the write, and the locked
    // controls can be checked.
    holdSave = true;
    dialog->exportButton()->click();
    test::settle();
    EXPECT_TRUE(dialog->isExporting());
    EXPECT_EQ(dialog->exportButton()->text(), "Exporting...");
    EXPECT_FALSE(dialog->exportButton()->isEnabled());
    EXPECT_FALSE(dialog->closeButton()->isEnabled());
    EXPECT_TRUE(dialog->dropdown()->config().isDisabled);
    // The key goes to the route around the dialog, because the route is what would close it.
    QTest::keyClick(NavigatorRoute::of(dialog), Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(isOpen(dialog)) << "Escape waits for the export, as the close button does";
    holdSave = false;  // target is none: the user closed the save dialog
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isExporting(); }));
    EXPECT_TRUE(isOpen(dialog));
    // Cancelling is not an error, so no message appears and the dialog is ready for another try.
    EXPECT_TRUE(messenger()->currentMessage().isEmpty());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());

    // A folder that is a file cannot hold the target.
    writeFile("plain", "x");
    target = SaveProfileResult{files.path() + "/plain", "Day.json"};
    dialog->exportButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messenger()->currentMessage().isEmpty(); }));
    // Just the beginning is compared, since the reason after the colon comes from the system and
    // can vary.
    EXPECT_TRUE(messenger()->currentMessage().startsWith(
        "Failed to export profile: Exception: Cannot write " + files.path() + "/plain/Day.json: "))
        << messenger()->currentMessage().toStdString();
    EXPECT_EQ(messenger()->currentBackground(), SnackbarService::errorColor);
    // The message and the end of the exporting state are waited for separately, so the test does
    // not depend on which comes first.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isExporting(); }));
    EXPECT_TRUE(isOpen(dialog));
    EXPECT_TRUE(dialog->exportButton()->isEnabled());
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"plain"})
        << "nothing half-written";

    dialog->closeButton()->click();
    test::settle();
    EXPECT_FALSE(isOpen(dialog));
}

TEST_F(ProfileExportDialogTest, AFullDiskSaysWhyAndKeepsTheEarlierFile) {
    readyWithProfiles();
    writeFile("Day.json", "EARLIER");
    target = SaveProfileResult{files.path(), "Day.json"};
    ExportProfileDialog* dialog = open();
    choose(dialog, 0);
    {
        // The limit object lives in this block alone, and the wait for the message is inside it,
        // so the write happens while the limit holds.
        test::FileSizeLimit limit(16);
        // The skip returns from the test at once, so nothing after it runs on a system that
        // refuses the limit.
        if (!limit.active()) GTEST_SKIP() << "the file size limit cannot be lowered here";
        dialog->exportButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !messenger()->currentMessage().isEmpty(); }));
    }
    // strerror is asked at run time, so the expected reason follows the system's own wording.
    EXPECT_EQ(messenger()->currentMessage(),
              "Failed to export profile: Exception: Cannot write " + files.path() +
                  "/Day.json: " + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(messenger()->currentBackground(), SnackbarService::errorColor);
    // The earlier content survives a failed export. Emptying the target before the new data is
    // complete would break this.
    EXPECT_EQ(readFile(files.path() + "/Day.json"), "EARLIER");
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"Day.json"})
        << "nothing half-written";
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isExporting(); }));
    EXPECT_TRUE(isOpen(dialog));
}

TEST_F(ProfileExportDialogTest, TheActionOpensTheDialogOnlyForALocalCameraWithAnOpenSession) {
    auto* action = new ExportProfileAction(container, 580, 60, window.get());
    test::settle();
    EXPECT_FALSE(action->button()->isEnabled());
    // A disabled row has no fill that would make it look like a button to press; its label fades.
    EXPECT_EQ(action->button()->currentBackgroundColor(), QColor(Qt::transparent));
    // A fully transparent label would pass as well; the rule checked is that it is less than half
    // opaque.
    EXPECT_LT(action->button()->currentForegroundColor().alphaF(), 0.5);
    select("127.0.0.2", "lobby");
    EXPECT_FALSE(action->button()->isEnabled()) << "network camera";
    // The second argument leaves the session closed: same camera as below, and the button must
    // still stay off.
    selectLocal("HZB-AR0822-C", false);
    EXPECT_FALSE(action->button()->isEnabled()) << "session not open";
    selectLocal("HZB-AR0822-C");
    ASSERT_TRUE(action->button()->isEnabled());
    action->button()->click();
    test::settle();
    auto* dialog = window->findChild<ExportProfileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(isOpen(dialog));

    // A press outside does not close it.
    auto* route = NavigatorRoute::of(dialog);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(route, &press);
    test::settle();
    EXPECT_TRUE(isOpen(dialog));
    // Escape does, as it closes the other dialogs.
    QTest::keyClick(route, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(isOpen(dialog));
}

// The save dialog with its documents folder and folder choice scripted.
class ProfileExportSaveDialogTest : public test::ProfileFileFixture {
protected:
    void SetUp() override {
        test::ProfileFileFixture::SetUp();
        auto documents = std::make_shared<SaveProfileDocumentsDirectory>();
        // This lambda is not a coroutine, so with `documentsFail` the error is thrown by the call
        // itself and not when its task is awaited.
        documents->resolve = [this]() -> QCoro::Task<QString> {
            if (documentsFail) throw StateError(QStringLiteral("no folders"));
            return documentsAnswer(files.path() + "/");
        };
        container.overrideWith(saveProfileDocumentsDirectoryProvider, documents);
        auto picker = std::make_shared<SaveProfileDirectoryPicker>();
        picker->pick = [this](QWidget*, std::optional<QString> initial) {
            pickedFrom.append(initial.value_or("<none>"));
            return pickAnswer(pickChoice);
        };
        container.overrideWith(saveProfileDirectoryPickerProvider, picker);
        window = std::make_unique<QWidget>();
        window->resize(900, 500);
        window->show();
    }
    // Both helpers take their value by copy into the coroutine frame, so a later change of the
    // fixture's members does not alter an answer already given.
    static QCoro::Task<QString> documentsAnswer(QString folder) { co_return folder; }
    static QCoro::Task<std::optional<QString>> pickAnswer(std::optional<QString> choice) { co_return choice; }

    SaveProfileDialog* open(const QString& name) {
        result.emplace(SaveProfileDialog::show(container, window.get(), name));
        // The dialog is searched for without settling first, so show() has to create it before it
        // first waits. The defaults arrive later, and returning before that would let them
        // overwrite what a test types.
        auto* dialog = window->findChild<SaveProfileDialog*>();
        if (dialog) {
            EXPECT_TRUE(test::waitUntil([&] { return dialog->defaultsApplied(); }));
        }
        return dialog;
    }
    // The field is empty between the two calls, so the dialog sees an empty text before the new
    // one.
    void type(QLineEdit* field, const QString& text) {
        field->clear();
        field->insert(text);
    }

    bool documentsFail = false;
    // Empty stands for a folder choice that the user cancelled.
    std::optional<QString> pickChoice;
    QStringList pickedFrom;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<std::optional<SaveProfileResult>>> result;
};

TEST_F(ProfileExportSaveDialogTest, ProposesTheDocumentsFolderAndASafeNameAndGivesBackWhatIsTyped) {
    SaveProfileDialog* dialog = open("My Profile: Day/Night");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->locationField()->text(), files.path() + "/");
    // The cleaned name gets its ".json" here, in the proposal; what the user types afterwards is
    // taken as it is.
    EXPECT_EQ(dialog->fileNameField()->text(), "My_Profile_Day_Night.json");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());

    // Blanks count as no name at all, so Save goes off although the field is not empty.
    type(dialog->fileNameField(), "   ");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    type(dialog->fileNameField(), " Report:1.txt ");
    dialog->saveButton()->click();
    // The task is moved out of the fixture, so it can be awaited once per opened dialog.
    const std::optional<SaveProfileResult> chosen = test::await(std::move(*result));
    ASSERT_TRUE(chosen);
    // The colon stays and no ".json" is added. The ending is the export dialog's part, through
    // ensureJsonExtension.
    EXPECT_EQ(*chosen, (SaveProfileResult{files.path() + "/", "Report:1.txt"})) << "trimmed, not sanitised";
    EXPECT_EQ(chosen->fullPath(), files.path() + "//Report:1.txt");
}

TEST_F(ProfileExportSaveDialogTest, WithoutDocumentsFolderItProposesProfileJsonAndNoLocation) {
    // Must be set before open(), which waits until the dialog has asked for the folder and applied
    // its defaults.
    documentsFail = true;
    SaveProfileDialog* dialog = open("Day");
    EXPECT_EQ(dialog->locationField()->text(), "");
    // The failed lookup takes the whole proposal with it: the name is the general one and not
    // Day.json.
    EXPECT_EQ(dialog->fileNameField()->text(), "profile.json");
    // A file name alone is not enough for Save; the location must be filled in too.
    EXPECT_FALSE(dialog->saveButton()->isEnabled());

    auto* folder = dialog->findChild<ActionButton*>("saveProfileFolderButton");
    folder->click();
    test::settle();
    EXPECT_EQ(dialog->locationField()->text(), "") << "a cancelled choice changes nothing";
    pickChoice = "/media/usb";
    folder->click();
    test::settle();
    EXPECT_EQ(dialog->locationField()->text(), "/media/usb");
    folder->click();
    test::settle();
    // The picker starts from the folder in the field. The field was empty for the first two
    // clicks, which is passed as no folder, and the third click starts from the folder chosen by
    // the second.
    EXPECT_EQ(pickedFrom, (QStringList{"<none>", "<none>", "/media/usb"}));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());

    dialog->findChild<ActionButton*>("saveProfileCloseButton")->click();
    // Closing gives an empty result even though both fields are filled and Save was enabled.
    EXPECT_FALSE(test::await(std::move(*result)));
}

}  // namespace
}  // namespace zv
