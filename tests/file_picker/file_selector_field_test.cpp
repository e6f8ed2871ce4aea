/*
 * Checks a path field with a browse button: the folder its picker opens in, what it reports to its
 * owner, and how owner updates, the disabled state and a pick reach its text. The fixture puts a
 * fake browser into the provider container and builds params whose callback appends to a shared
 * list, so tests can compare the widget's text with what the owner was told. Picker tests click
 * the button, wait until the dialog turns up below the window, and then act on it. Environment
 * variables belong to the whole process, so tests that depend on the home folder change them
 * through a guard.
 */
#include "features/file_picker/presentation/widgets/file_selector_field.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "fake_file_system_browser.h"
#include "features/file_picker/di/file_picker_providers.h"
#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::FakeFileSystemBrowser;
using test::fileEntry;

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    void set(const char* name, std::optional<QByteArray> value) {
        // Only the first change of a name is saved. StartFolderTable sets HOME twice, and a second
        // save would record "/home/tester" as the value to put back.
        if (!saved_.count(name)) {
            // qgetenv gives an empty array for an unset variable too, so the separate check keeps
            // "unset" apart from "set but empty".
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        }
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early.
    ~EnvGuard() {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

TEST(FileSelectorFieldStart, StartFolderTable) {
    QTemporaryDir tmp;
    const QString logos = tmp.path() + "/logos";
    QDir().mkpath(logos);
    QFile f(logos + "/logo.svg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EnvGuard env;
    // The expected result is simply this variable's text; the test never creates the folder.
    env.set("HOME", QByteArray("/home/tester"));

    // The fifth row has neither the file nor its folder on disk, so it ends at HOME like the empty
    // and blank texts.
    const std::pair<QString, QString> cases[] = {
        {logos + "/logo.svg", logos},           // existing file: its folder
        {"  " + logos + "/logo.svg  ", logos},  // text is trimmed first
        {logos + "/deleted.svg", logos},        // gone file, folder still there
        {logos, tmp.path()},                    // a folder: the folder that holds it
        {tmp.path() + "/gone/logo.svg", "/home/tester"},
        {"", "/home/tester"},
        {"   ", "/home/tester"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FileSelectorField::startFolderFor(text), expected) << text.toStdString();
    }

    // HOME goes first so that the next answer can only come from USERPROFILE; with both gone the
    // result is "/".
    env.set("HOME", std::nullopt);
    env.set("USERPROFILE", QByteArray("/profiles/tester"));
    EXPECT_EQ(FileSelectorField::startFolderFor(""), "/profiles/tester");
    env.set("USERPROFILE", std::nullopt);
    EXPECT_EQ(FileSelectorField::startFolderFor(""), "/");
}

class FileSelectorFieldTest : public ::testing::Test {
protected:
    void SetUp() override { container.overrideWith<FileSystemBrowser>(fileSystemBrowserProvider, browser); }

    FileSelectorFieldParams params(std::optional<QString> value = std::nullopt) {
        FileSelectorFieldParams p;
        p.value = std::move(value);
        // The callback holds the fixture's pointer, so a widget built from these params must not
        // outlive the fixture.
        p.onChanged = [this](std::optional<QString> v) { changes.push_back(std::move(v)); };
        p.allowedExtensions = {"svg"};
        p.dialogTitle = "Select SVG File (.svg)";
        p.width = 400;
        return p;
    }
    static QLineEdit* field(FileSelectorField& w) { return w.findChild<QLineEdit*>("fileSelectorPathField"); }
    static QAbstractButton* browse(FileSelectorField& w) {
        return w.findChild<QAbstractButton*>("fileSelectorBrowseButton");
    }

    std::shared_ptr<FakeFileSystemBrowser> browser = std::make_shared<FakeFileSystemBrowser>();
    ProviderContainer container;
    // Reports in the order they came; nullopt means the owner was told that no file is chosen.
    std::vector<std::optional<QString>> changes;
};

TEST_F(FileSelectorFieldTest, TypingReportsTrimmedTextOrNothing) {
    FileSelectorField w(container, params());
    w.show();
    EXPECT_EQ(field(w)->placeholderText(), "No file selected");
    EXPECT_EQ(browse(w)->text(), "Browse...");
    EXPECT_EQ(field(w)->width(), 400);
    // Keys arrive one by one, so partial paths may be reported on the way; only the last report is
    // compared.
    QTest::keyClicks(field(w), " /a.svg ");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "/a.svg");
    // With everything selected the space replaces the path. Without this it would be added at the
    // end, and trimming would give "/a.svg" again.
    field(w)->selectAll();
    QTest::keyClicks(field(w), " ");
    EXPECT_EQ(changes.back(), std::nullopt);
}

TEST_F(FileSelectorFieldTest, DisabledFieldDisablesButtonAndText) {
    auto p = params("/x.svg");
    p.enabled = false;
    FileSelectorField w(container, p);
    EXPECT_FALSE(browse(w)->isEnabled());
    EXPECT_FALSE(field(w)->isEnabled());
    p.enabled = true;
    w.setParams(p);
    EXPECT_TRUE(browse(w)->isEnabled());
    EXPECT_TRUE(field(w)->isEnabled());
}

// A new owner value is compared with the owner's previous value, not with the text on screen. That
// is why "/a.svg" sent again leaves "/typed.svg" alone, while "/b.svg" and nullopt both replace
// it.
TEST_F(FileSelectorFieldTest, OwnerValueReplacesTextOnlyWhenItChanged) {
    FileSelectorField w(container, params("/a.svg"));
    EXPECT_EQ(w.text(), "/a.svg");
    field(w)->setText("/typed.svg");
    w.setParams(params("/a.svg"));  // same value as before: the user's text stays
    EXPECT_EQ(w.text(), "/typed.svg");
    w.setParams(params("/b.svg"));
    EXPECT_EQ(w.text(), "/b.svg");
    w.setParams(params(std::nullopt));
    EXPECT_EQ(w.text(), "");
}

TEST_F(FileSelectorFieldTest, BrowseStartsInTheFilesFolderAndTakesThePick) {
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    // The start folder is worked out from the real disk, but the listing comes from the fake, so
    // both must use the same path. Only brand.svg passes the svg filter.
    browser->folders[folder] = {fileEntry(folder, "brand.svg"), fileEntry(folder, "notes.txt")};
    QWidget window;
    window.resize(900, 700);
    // The window owns the field, and the dialog is later searched for below that same window.
    auto* w = new FileSelectorField(container, params(folder + "/old.svg"), &window);
    window.show();

    QTest::mouseClick(browse(*w), Qt::LeftButton);
    UnifiedFilePickerDialog* d = nullptr;
    // The pointer is looked up afresh on every poll. The list is read only once the dialog exists
    // and its stack has left page 0.
    ASSERT_TRUE(test::waitUntil([&] {
        d = window.findChild<UnifiedFilePickerDialog*>();
        return d && d->findChild<QStackedWidget*>()->currentIndex() != 0;
    }));
    EXPECT_EQ(d->config().mode, FilePickerMode::selectFile);
    EXPECT_EQ(d->config().title, "Select SVG File (.svg)");
    EXPECT_EQ(d->config().initialDirectory, folder);
    auto* list = d->findChild<QListWidget*>("filePickerList");
    ASSERT_EQ(list->count(), 1);
    // Item rectangles are in viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(d->findChild<QAbstractButton*>("filePickerActionButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return w->text() == folder + "/brand.svg"; }));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), folder + "/brand.svg");
}

TEST_F(FileSelectorFieldTest, ClosedPickerLeavesTheFieldAsItWas) {
    // The folder is known but empty, so the picker can open there without a failed listing.
    browser->folders["/home/tester"] = {};
    EnvGuard env;
    env.set("HOME", QByteArray("/home/tester"));
    QWidget window;
    window.resize(900, 700);
    auto* w = new FileSelectorField(container, params(), &window);
    window.show();
    QTest::mouseClick(browse(*w), Qt::LeftButton);
    UnifiedFilePickerDialog* d = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (d = window.findChild<UnifiedFilePickerDialog*>()) != nullptr; }));
    EXPECT_EQ(d->config().initialDirectory, "/home/tester");
    d->dismiss();
    // Nothing is expected to happen, so there is no condition to wait for; pending work gets its
    // chance to run before the checks.
    test::settle();
    EXPECT_EQ(w->text(), "");
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace zv
