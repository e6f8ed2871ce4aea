/*
 * Drives the file picker dialog through its visible widgets, with a fake browser behind the file
 * system provider, and checks what a user sees and what the dialog returns. The fixture fills a
 * small folder tree, opens dialogs from factory configurations and waits for their listings, then
 * acts on them with simulated clicks and keys. Two plain tests cover the text, path and
 * configuration functions without opening a dialog. A second fixture adds a real window and awaits
 * the factory's coroutines, to check that the caller's wait ends after a choice, a press outside
 * or the loss of the window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "fake_file_system_browser.h"
#include "features/file_picker/di/file_picker_providers.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::dirEntry;
using test::FakeFileSystemBrowser;
using test::fileEntry;

// Equal to the fake's default documents folder, so a dialog opened without a start folder has to
// land here.
const QString kDocs = QStringLiteral("/home/user/Documents");

// The browser is shared with the container, which lets a test change the folders or hold calls
// while a dialog is open.
class FilePickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree has no /home/user/Pictures; the test for a missing start folder depends on that
        // gap.
        browser->folders["/"] = {dirEntry("", "home")};
        browser->folders["/home"] = {dirEntry("/home", "user")};
        browser->folders["/home/user"] = {dirEntry("/home/user", "Documents")};
        browser->folders[kDocs] = {dirEntry(kDocs, "sub"), fileEntry(kDocs, "a.json"),
                                   fileEntry(kDocs, "b.bin"), fileEntry(kDocs, "notes.txt")};
        browser->folders[kDocs + "/sub"] = {fileEntry(kDocs + "/sub", "c.json")};
        // Not listed under the root, so it is reached only as a start folder.
        browser->folders["/empty"] = {};
        // Has to be in place before a dialog is built from this container, so that its listings
        // come from the map.
        container.overrideWith<FileSystemBrowser>(fileSystemBrowserProvider, browser);
    }

    // Returns once the first listing has ended, whether it succeeded, came back empty or failed.
    std::unique_ptr<UnifiedFilePickerDialog> open(FilePickerDialogConfig config) {
        auto d = std::make_unique<UnifiedFilePickerDialog>(container, std::move(config));
        d->show();
        settle(*d);
        return d;
    }
    // Waits until the dialog's listing is no longer loading.
    void settle(UnifiedFilePickerDialog& d) {
        // Page 0 of the stack is the loading page. The list, the empty text and the error are
        // other pages, so a failed listing counts as settled too.
        auto* stack = d.findChild<QStackedWidget*>();
        // A fatal assertion returns only from this helper. On a timeout the test is marked failed,
        // but its body goes on.
        ASSERT_TRUE(test::waitUntil([&] { return stack->currentIndex() != 0; }, 20000));
    }
    static QAbstractButton* action(UnifiedFilePickerDialog& d) {
        return d.findChild<QAbstractButton*>("filePickerActionButton");
    }
    static QString pathText(UnifiedFilePickerDialog& d) {
        return d.findChild<QLabel*>("filePickerCurrentPath")->text();
    }
    static QListWidget* list(UnifiedFilePickerDialog& d) {
        return d.findChild<QListWidget*>("filePickerList");
    }
    static QStringList rows(UnifiedFilePickerDialog& d) {
        QStringList out;
        for (int i = 0; i < list(d)->count(); ++i) out << list(d)->item(i)->text();
        return out;
    }
    // Matches the whole text and gives null when there is no such row, so callers that dereference
    // the result must know the row is listed.
    static QListWidgetItem* row(UnifiedFilePickerDialog& d, const QString& name) {
        auto items = list(d)->findItems(name, Qt::MatchExactly);
        return items.isEmpty() ? nullptr : items.front();
    }
    void tap(UnifiedFilePickerDialog& d, const QString& name) {
        auto* item = row(d, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // Item views take mouse input on their viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list widget itself.
        QTest::mouseClick(list(d)->viewport(), Qt::LeftButton, {}, list(d)->visualItemRect(item).center());
    }

    std::shared_ptr<FakeFileSystemBrowser> browser = std::make_shared<FakeFileSystemBrowser>();
    // Dialogs are built on this container. Tests hold them in locals, which are destroyed before
    // the fixture's members.
    ProviderContainer container;
};

TEST_F(FilePickerDialogTest, FolderModeStartsAtDocumentsListsFoldersAndSelectsCurrentPath) {
    // With no start folder given, the dialog asks the browser for its default directory.
    auto d = open(FilePickerDialogFactory::directoryPickerConfig(std::nullopt));
    EXPECT_EQ(pathText(*d), kDocs);
    // Folder mode leaves out the three files that Documents also holds.
    EXPECT_EQ(rows(*d), QStringList{"sub"});
    EXPECT_EQ(d->findChild<QLabel*>("filePickerExtensionInfo"), nullptr);
    EXPECT_EQ(d->findChild<QLineEdit*>("filePickerFileNameField"), nullptr);
    ASSERT_TRUE(action(*d)->isEnabled());
    EXPECT_EQ(action(*d)->text(), "Select");

    tap(*d, "sub");
    settle(*d);
    EXPECT_EQ(pathText(*d), kDocs + "/sub");
    // Connected after the navigation, so it counts only what the click on the action button
    // causes. A count of 1 also rules out a second emission.
    QSignalSpy finished(d.get(), &UnifiedFilePickerDialog::finished);
    QTest::mouseClick(action(*d), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(d->result(), kDocs + "/sub");
}

TEST_F(FilePickerDialogTest, FileModeNeedsASelectionAndNavigationDropsIt) {
    auto d = open(FilePickerDialogFactory::filePickerConfig(QStringList{"json"}, "Select JSON File", kDocs));
    // The filter applies to files only: b.bin and notes.txt drop out, while sub stays so that the
    // user can go down into it.
    EXPECT_EQ(rows(*d), (QStringList{"sub", "a.json"}));
    EXPECT_EQ(d->findChild<QLabel*>("filePickerExtensionInfo")->text(), "Showing: .json files");
    EXPECT_FALSE(action(*d)->isEnabled());

    tap(*d, "a.json");
    EXPECT_TRUE(action(*d)->isEnabled());
    EXPECT_TRUE(row(*d, "a.json")->font().bold());
    // The expected colour is derived from the current theme, so the check does not depend on a
    // fixed accent colour. The selected row uses that accent at an alpha of 0.2.
    QColor highlighted = ThemeProvider::of(d.get())->currentTheme().accentColor;
    highlighted.setAlphaF(0.2);
    EXPECT_EQ(row(*d, "a.json")->background().color(), highlighted);
    EXPECT_FALSE(row(*d, "sub")->font().bold());
    // A row that is not selected has no brush at all, not merely a transparent colour.
    EXPECT_EQ(row(*d, "sub")->background().style(), Qt::NoBrush);

    tap(*d, "sub");
    settle(*d);
    // The only file here matches the filter as well, yet it must be neither selected nor able to
    // enable the button.
    EXPECT_EQ(rows(*d), QStringList{"c.json"});
    EXPECT_FALSE(action(*d)->isEnabled());
    EXPECT_FALSE(row(*d, "c.json")->font().bold());

    // Back up: the earlier choice is gone too.
    QTest::mouseClick(d->findChild<QToolButton*>("filePickerUpButton"), Qt::LeftButton);
    settle(*d);
    EXPECT_EQ(pathText(*d), kDocs);
    EXPECT_FALSE(action(*d)->isEnabled());
    EXPECT_FALSE(row(*d, "a.json")->font().bold());

    // The file has to be tapped again, since going down and back up dropped the first choice.
    tap(*d, "a.json");
    QTest::mouseClick(action(*d), Qt::LeftButton);
    EXPECT_EQ(d->result(), kDocs + "/a.json");
}

TEST_F(FilePickerDialogTest, SaveModeNeedsANameAndTappedFilesDoNotFillIt) {
    auto d = open(FilePickerDialogFactory::saveFilePickerConfig(QStringList{"bin"}, kDocs, std::nullopt));
    auto* name = d->findChild<QLineEdit*>("filePickerFileNameField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->placeholderText(), "Enter file name");
    EXPECT_EQ(d->findChild<QLabel*>("filePickerExtensionInfo")->text(), "Allowed extensions: .bin");
    EXPECT_EQ(action(*d)->text(), "Save");
    // Save mode lists files that match the extensions along with the folders, although tapping a
    // file has no effect on the name.
    EXPECT_EQ(rows(*d), (QStringList{"sub", "b.bin"}));
    EXPECT_FALSE(action(*d)->isEnabled());

    tap(*d, "b.bin");
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(action(*d)->isEnabled());

    QTest::keyClicks(name, "fw");
    EXPECT_TRUE(action(*d)->isEnabled());
    name->clear();
    // A name made only of blanks counts as no name.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(action(*d)->isEnabled());
    name->clear();
    // The blanks around the name stay in the field and are trimmed only when the path is composed:
    // " image.img " in /sub ends as "/sub/image.img".
    QTest::keyClicks(name, " image.img ");

    // The typed name survives moving between folders; the extension is not enforced.
    tap(*d, "sub");
    settle(*d);
    EXPECT_EQ(name->text(), " image.img ");
    QTest::mouseClick(action(*d), Qt::LeftButton);
    EXPECT_EQ(d->result(), kDocs + "/sub/image.img");
}

TEST_F(FilePickerDialogTest, SaveModeStartsWithTheDefaultName) {
    auto d = open(FilePickerDialogFactory::saveFilePickerConfig(QStringList{"bin"}, kDocs, "fw_1.2.bin"));
    EXPECT_EQ(d->findChild<QLineEdit*>("filePickerFileNameField")->text(), "fw_1.2.bin");
    // The default name is enough to save at once, with no typing and no tap.
    EXPECT_TRUE(action(*d)->isEnabled());
    QTest::mouseClick(action(*d), Qt::LeftButton);
    EXPECT_EQ(d->result(), kDocs + "/fw_1.2.bin");
}

TEST_F(FilePickerDialogTest, MissingStartFolderOpensTheNearestFolderAboveAndSaysSo) {
    // Pictures is not in the map, and its parent /home/user is, so the search upwards stops after
    // one step.
    auto d = open(FilePickerDialogFactory::directoryPickerConfig("/home/user/Pictures"));
    EXPECT_EQ(pathText(*d), "/home/user");
    EXPECT_EQ(rows(*d), QStringList{"Documents"});
    auto* notice = d->findChild<QLabel*>("filePickerNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "/home/user/Pictures does not exist; showing /home/user instead.");
    // A usable picker: the folder can be chosen and left upwards.
    EXPECT_TRUE(action(*d)->isEnabled());
    EXPECT_TRUE(d->findChild<QToolButton*>("filePickerUpButton")->isEnabled());
    tap(*d, "Documents");
    settle(*d);
    EXPECT_FALSE(notice->isVisible()) << "the notice belongs to the folder it was shown for";
}

TEST_F(FilePickerDialogTest, NothingToListShowsTheErrorAndRetryDoesNothing) {
    // With the map empty, no folder above /nowhere can be listed either, so the fallback finds
    // nothing. The error then names the folder that was asked for, not one tried on the way up.
    browser->folders.clear();
    auto d = open(FilePickerDialogFactory::directoryPickerConfig("/nowhere"));
    EXPECT_EQ(d->findChild<QLabel*>("filePickerError")->text(), "Error: Directory does not exist: /nowhere");
    // No folder was ever reached, so the path bar still shows its loading text although the
    // loading has ended.
    EXPECT_EQ(pathText(*d), "Loading...");
    EXPECT_FALSE(d->findChild<QLabel*>("filePickerNotice")->isVisible());
    EXPECT_FALSE(action(*d)->isEnabled());
    EXPECT_FALSE(d->findChild<QToolButton*>("filePickerUpButton")->isEnabled());
    // Retry lists the last good folder again. There is none here, so the number of browser calls
    // must not change.
    const auto calls = browser->calls.size();
    QTest::mouseClick(d->findChild<QAbstractButton*>("filePickerRetryButton"), Qt::LeftButton);
    // Gives a delayed call time to show up before the count is compared.
    test::settle();
    EXPECT_EQ(browser->calls.size(), calls);
    EXPECT_EQ(d->findChild<QLabel*>("filePickerError")->text(), "Error: Directory does not exist: /nowhere");
}

TEST_F(FilePickerDialogTest, RetryListsTheLastGoodFolderAgain) {
    auto d = open(FilePickerDialogFactory::filePickerConfig(std::nullopt, "Pick", kDocs + "/sub"));
    // Only the key goes away. Documents still lists sub among its own entries, so the row can be
    // tapped and the listing behind it fails.
    browser->folders.erase(kDocs + "/sub");  // the folder vanishes while the dialog is open
    QTest::mouseClick(d->findChild<QToolButton*>("filePickerUpButton"), Qt::LeftButton);
    settle(*d);
    tap(*d, "sub");
    settle(*d);
    EXPECT_EQ(d->findChild<QLabel*>("filePickerError")->text(),
              "Error: Directory does not exist: " + kDocs + "/sub");
    EXPECT_EQ(pathText(*d), kDocs);  // the last good folder stays in the bar
    // New contents tell a fresh listing apart from the old rows being shown again.
    browser->folders[kDocs] = {fileEntry(kDocs, "late.json")};
    QTest::mouseClick(d->findChild<QAbstractButton*>("filePickerRetryButton"), Qt::LeftButton);
    settle(*d);
    EXPECT_EQ(rows(*d), QStringList{"late.json"});
}

TEST_F(FilePickerDialogTest, UpDisabledWhileLoadingAndAtRoot) {
    // Set before the dialog is built, because its first listing starts while it opens.
    browser->hold = true;
    // Built by hand because open() would wait for a listing that cannot end before release.
    auto d = std::make_unique<UnifiedFilePickerDialog>(
        container, FilePickerDialogFactory::directoryPickerConfig("/home"));
    d->show();
    // A start folder is given, so no default directory is asked for and the listing itself is call
    // 0.
    ASSERT_TRUE(test::waitUntil([&] { return browser->calls.size() == 1; }));
    auto* up = d->findChild<QToolButton*>("filePickerUpButton");
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(action(*d)->isEnabled());
    browser->release(0);
    settle(*d);
    EXPECT_TRUE(up->isEnabled());
    // Lets the calls behind the next click run through without a release for each.
    browser->hold = false;
    QTest::mouseClick(up, Qt::LeftButton);
    settle(*d);
    EXPECT_EQ(pathText(*d), "/");
    // The root is its own parent, so there is nowhere further up to go.
    EXPECT_FALSE(up->isEnabled());
}

TEST_F(FilePickerDialogTest, EmptyListingTextsByMode) {
    // Save mode shares its text with folder mode, although it lists matching files as well.
    const std::pair<FilePickerDialogConfig, QString> cases[] = {
        {FilePickerDialogFactory::directoryPickerConfig("/empty"), "No directories found"},
        {FilePickerDialogFactory::filePickerConfig(QStringList{"json"}, "t", "/empty"), "No items found"},
        {FilePickerDialogFactory::saveFilePickerConfig(QStringList{"bin"}, "/empty", "x"),
         "No directories found"},
    };
    for (const auto& [config, text] : cases) {
        auto d = open(config);
        auto* empty = d->findChild<QLabel*>("filePickerEmpty");
        EXPECT_EQ(d->findChild<QStackedWidget*>()->currentWidget(), empty);
        EXPECT_EQ(empty->text(), text);
    }
}

TEST_F(FilePickerDialogTest, ClosingReleasesTheNavigationState) {
    auto d = open(FilePickerDialogFactory::filePickerConfig(QStringList{"json"}, "t", kDocs));
    // The navigation state is kept per dialog under this key.
    const auto key = d->fileKey();
    EXPECT_TRUE(fileNavigationProvider.isAlive(container, key));
    QTest::mouseClick(d->findChild<QToolButton*>("filePickerCloseButton"), Qt::LeftButton);
    EXPECT_TRUE(d->isFinished());
    EXPECT_FALSE(d->result());
    // The state goes when the dialog closes, not when it is destroyed: d still owns the dialog
    // object here.
    EXPECT_FALSE(fileNavigationProvider.isAlive(container, key));
}

TEST(FilePickerDialogTexts, SavePathAndExtensionInfoTables) {
    // Blanks around the name are trimmed, the root gets no second slash, a folder written with
    // backslashes is joined with a backslash, and a name without an extension is left as it is.
    const std::tuple<const char*, const char*, const char*> paths[] = {
        {"/home/user", " fw.bin ", "/home/user/fw.bin"},
        {"/", "fw.bin", "/fw.bin"},
        {"C:\\Users\\me", "fw.bin", "C:\\Users\\me\\fw.bin"},
        {"/data", "noext", "/data/noext"},
    };
    for (const auto& [folder, name, expected] : paths) {
        EXPECT_EQ(UnifiedFilePickerDialog::composeSavePath(folder, name), QString(expected)) << folder;
    }

    auto config = [](FilePickerMode mode, std::optional<QStringList> ext) {
        FilePickerDialogConfig c;
        c.mode = mode;
        c.allowedExtensions = std::move(ext);
        return c;
    };
    // The text needs a file or save mode and at least one extension. A folder picker ignores its
    // extensions, and an empty list counts the same as none.
    const std::pair<FilePickerDialogConfig, QString> infos[] = {
        {config(FilePickerMode::selectFile, QStringList{"yaml", "yml"}), "Showing: .yaml, .yml files"},
        {config(FilePickerMode::saveFile, QStringList{"bin"}), "Allowed extensions: .bin"},
        {config(FilePickerMode::selectDirectory, QStringList{"bin"}), ""},
        {config(FilePickerMode::selectFile, QStringList{}), ""},
        {config(FilePickerMode::saveFile, std::nullopt), ""},
    };
    for (const auto& [c, text] : infos) {
        // Both functions have to agree: the info is shown exactly when there is text for it.
        EXPECT_EQ(c.showsExtensionInfo(), !text.isEmpty());
        EXPECT_EQ(UnifiedFilePickerDialog::extensionInfoText(c), text);
    }
}

// Builds configurations only, with no container or dialog. The start folder and the file name
// given by the caller must arrive unchanged.
TEST(FilePickerDialogFactoryConfigs, OperationsOpenTheirTitlesAndSizes) {
    const auto dir = FilePickerDialogFactory::directoryPickerConfig("/m");
    EXPECT_EQ(dir.mode, FilePickerMode::selectDirectory);
    EXPECT_EQ(dir.title, "Save Directory");
    EXPECT_EQ(dir.initialDirectory, "/m");
    EXPECT_EQ(dir.height, 400);
    const auto save = FilePickerDialogFactory::saveFilePickerConfig(QStringList{"bin"}, "/dl", "fw.bin");
    EXPECT_EQ(save.mode, FilePickerMode::saveFile);
    EXPECT_EQ(save.title, "Download Firmware");
    EXPECT_EQ(save.defaultFileName, "fw.bin");
    EXPECT_EQ(save.width, 650);
    EXPECT_EQ(save.height, 450);
}

// The factory over a real window: the caller's wait ends with the choice or with nothing.
class FilePickerFactoryTest : public FilePickerDialogTest {
protected:
    // Polls because the dialog is created by the factory's coroutine and then has to finish its
    // first listing. Gives null if no dialog appeared in time, so callers check the pointer before
    // using it.
    UnifiedFilePickerDialog* openedDialog() {
        UnifiedFilePickerDialog* d = nullptr;
        test::waitUntil([&] {
            d = window.findChild<UnifiedFilePickerDialog*>();
            return d && d->findChild<QStackedWidget*>()->currentIndex() != 0;
        });
        return d;
    }
    // A member of the derived fixture, so it and the dialogs inside it are destroyed before the
    // container in the base class.
    QMainWindow window;
    void SetUp() override {
        // The base fills the folders and installs the fake browser; without this call the dialogs
        // here would not use the test's tree.
        FilePickerDialogTest::SetUp();
        window.resize(1000, 700);
        window.show();
    }
};

TEST_F(FilePickerFactoryTest, JsonPickerReturnsTheChosenFile) {
    // The outer optional is empty while the caller still waits. The inner one is empty when the
    // dialog ended without a choice.
    std::optional<std::optional<QString>> outcome;
    // The coroutine reaches its captures through this lambda object, so the lambda has to stay
    // alive until the coroutine ends. Calling a temporary lambda would leave them dangling.
    auto run = [&]() -> QCoro::Task<> {
        outcome = co_await FilePickerDialogFactory::showJsonFilePicker(container, &window, kDocs);
    };
    auto task = run();
    auto* d = openedDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->config().title, "Select JSON File");
    EXPECT_EQ(d->config().allowedExtensions, QStringList{"json"});
    EXPECT_EQ(rows(*d), (QStringList{"sub", "a.json"}));
    tap(*d, "a.json");
    QTest::mouseClick(action(*d), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, kDocs + "/a.json");
    EXPECT_TRUE(RootNavigator::of(&window)->routes().isEmpty());
    // Objects passed to deleteLater stay in the object tree until their deferred delete is
    // handled. Flushing these events first makes the search below see only routes that are really
    // left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<NavigatorRoute*>(), nullptr);
}

TEST_F(FilePickerFactoryTest, PressOutsideClosesWithoutResult) {
    std::optional<std::optional<QString>> outcome;
    auto run = [&]() -> QCoro::Task<> {
        outcome = co_await FilePickerDialogFactory::showDirectoryPicker(container, &window);
    };
    auto task = run();
    auto* d = openedDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pathText(*d), kDocs);
    // The route is the widget around the dialog that takes presses outside the panel.
    auto* route = NavigatorRoute::of(d);
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));  // inside the panel: stays open
    test::settle();
    EXPECT_FALSE(outcome.has_value());
    // A point near the corner of the route lies outside the panel, so this press dismisses the
    // dialog.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    // The wait has ended, but with no path: the outer optional is set and the inner one is empty.
    EXPECT_FALSE(outcome->has_value());
}

TEST_F(FilePickerFactoryTest, WindowClosedUnderTheDialogEndsTheWait) {
    // A separate host instead of the fixture's window, so that it can be destroyed in the middle
    // of the test.
    auto host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    std::optional<std::optional<QString>> outcome;
    const QStringList extensions{"bin"};
    auto run = [&]() -> QCoro::Task<> {
        auto picker = FilePickerDialogFactory::showSaveFilePicker(container, host.get(), extensions, kDocs,
                                                                  QStringLiteral("a.bin"));
        outcome = co_await std::move(picker);
    };
    auto task = run();
    // Waiting for the dialog to exist is enough; its listing need not have ended when the host
    // goes away.
    ASSERT_TRUE(test::waitUntil([&] { return host->findChild<UnifiedFilePickerDialog*>() != nullptr; }));
    // Destroys the dialog along with its host, so no button or outside press is left to end the
    // wait. The coroutine must still resume, and with no path.
    host.reset();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->has_value());
}

}  // namespace
}  // namespace zv
