/*
 * Tests the two notifiers that keep a picker's navigation state, one listing folders only, the
 * other listing entries with an extension filter and a selected file. Both start out loading, so
 * tests wait for isLoading to drop before they use the state; later moves return tasks to await.
 * The fixture's tests share one fake browser with the notifier: it records calls and can hold
 * listings back, which lets a test choose the order in which they finish. The on-disk tests use
 * the real browser. Failures end up in the state: a failed start moves to a fallback folder with a
 * notice, while a later failure sets an error and keeps the last good path and list.
 */
#include <cerrno>
#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fake_file_system_browser.h"
#include "features/file_picker/data/local_file_system_browser.h"
#include "features/file_picker/presentation/providers/directory_navigation_notifier.h"
#include "features/file_picker/presentation/providers/file_navigation_notifier.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::dirEntry;
using test::FakeFileSystemBrowser;
using test::fileEntry;

class NavigationNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A chain of four nested folders. "/gone" and "/nowhere" are left out on purpose, so
        // listing them fails with "Directory does not exist".
        browser->folders["/"] = {dirEntry("", "home")};
        browser->folders["/home"] = {dirEntry("/home", "user")};
        browser->folders["/home/user"] = {dirEntry("/home/user", "Documents"),
                                          fileEntry("/home/user", "a.json"),
                                          fileEntry("/home/user", "b.txt")};
        browser->folders["/home/user/Documents"] = {fileEntry("/home/user/Documents", "c.json")};
    }

    // Handing out a unique_ptr lets a test destroy the notifier at a moment of its choosing, as
    // ReleasedBeforeStartUpNeverLists does.
    std::unique_ptr<DirectoryNavigationNotifier> folderPicker(std::optional<QString> initial) {
        auto n = std::make_unique<DirectoryNavigationNotifier>(
            browser, DirectoryNavigationParams{makeNavigationToken(), initial});
        return n;
    }
    std::unique_ptr<FileNavigationNotifier> filePicker(std::optional<QString> initial,
                                                       std::optional<QStringList> ext = std::nullopt) {
        return std::make_unique<FileNavigationNotifier>(
            browser, FileNavigationParams{makeNavigationToken(), ext, initial});
    }
    template <class N>
    void settled(N& n) {
        // A fatal failure here leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(test::waitUntil([&] { return !n.state().isLoading; }));
    }

    std::shared_ptr<FakeFileSystemBrowser> browser = std::make_shared<FakeFileSystemBrowser>();
};

TEST_F(NavigationNotifierTest, StartsLoadingThenListsTheInitialFolder) {
    auto n = folderPicker(QStringLiteral("/home/user"));
    // Compared before any waiting: construction only begins the start-up, and the first listing
    // arrives later.
    EXPECT_EQ(n->state(), DirectoryNavigationState::initial());
    EXPECT_TRUE(n->state().isLoading);
    settled(*n);
    EXPECT_EQ(n->state().currentPath, "/home/user");
    EXPECT_EQ(n->state().directories, (std::vector{dirEntry("/home/user", "Documents")}));
    EXPECT_FALSE(n->state().error);
    // A given start folder is used directly, without asking for the documents folder first.
    EXPECT_EQ(browser->count("getDefaultDirectory"), 0u);
}

TEST_F(NavigationNotifierTest, WithoutInitialFolderStartsAtDocuments) {
    auto n = filePicker(std::nullopt, QStringList{"json"});
    settled(*n);
    EXPECT_EQ(n->state().currentPath, "/home/user/Documents");
    EXPECT_EQ(n->state().entries, (std::vector{fileEntry("/home/user/Documents", "c.json")}));
    ASSERT_EQ(browser->count("listEntries"), 1u);
    // The filter is handed on to the browser with the listing call.
    EXPECT_EQ(browser->calls.back().extensions, QStringList{"json"});
}

TEST_F(NavigationNotifierTest, UnknownDocumentsFolderStartsAtHomeAndSaysWhy) {
    // Without a documents folder the fake's getDefaultDirectory fails. The start then moves to the
    // home folder, and the failure's message goes into the notice, not into the error.
    browser->documentsFolder.reset();
    auto n = folderPicker(std::nullopt);
    settled(*n);
    EXPECT_EQ(n->state().currentPath, "/home/user");
    EXPECT_FALSE(n->state().error);
    EXPECT_EQ(n->state().notice,
              "The start folder is unknown (Failed to get default documents directory: Bad state: HOME and "
              "USERPROFILE are both unavailable.); showing /home/user instead.");
}

TEST_F(NavigationNotifierTest, NothingListableEndsInTheStartFoldersErrorAndRefreshDoesNothing) {
    // With no folders at all every fallback fails too, including "/". The error kept is the one
    // for the folder that was asked for, not for the last one tried.
    browser->folders.clear();
    auto n = filePicker(QStringLiteral("/nowhere"));
    settled(*n);
    EXPECT_EQ(n->state().error, "Directory does not exist: /nowhere");
    EXPECT_FALSE(n->state().notice);
    EXPECT_TRUE(n->state().currentPath.isEmpty());
    // With no folder listed yet there is nothing to refresh or go up from, so neither call may
    // reach the browser.
    const auto callsBefore = browser->calls.size();
    test::await(n->refresh());
    test::await(n->navigateUp());  // no parent of "nothing listed yet"
    EXPECT_EQ(browser->calls.size(), callsBefore);
    EXPECT_EQ(n->state().error, "Directory does not exist: /nowhere");
}

// The order is parents from nearest to farthest, then home, then "/", which comes last although it
// is also a parent. For "/home/u/Pictures" the parents already contain home, so it is not added
// again. The start folder itself is never repeated, an empty home is skipped, and a relative or
// empty start has no parents to offer.
TEST(NavigationStartFallbacks, ParentsNearestFirstThenHomeThenRootWithoutRepeats) {
    EXPECT_EQ(startFallbacks("/home/u/Pictures", "/home/u"), (std::vector<QString>{"/home/u", "/home", "/"}));
    EXPECT_EQ(startFallbacks("/mnt/usb/DCIM/", "/home/u"),
              (std::vector<QString>{"/mnt/usb", "/mnt", "/home/u", "/"}));
    EXPECT_EQ(startFallbacks("/gone", ""), (std::vector<QString>{"/"}));
    EXPECT_EQ(startFallbacks("relative/dir", "/home/u"), (std::vector<QString>{"/home/u", "/"}));
    EXPECT_EQ(startFallbacks("", "/home/u"), (std::vector<QString>{"/home/u", "/"}));
    EXPECT_EQ(startFallbacks("/home/u", "/home/u"), (std::vector<QString>{"/home", "/"}));
}

TEST_F(NavigationNotifierTest, FailedListingKeepsLastGoodPathAndList) {
    auto n = folderPicker(QStringLiteral("/home/user"));
    settled(*n);
    // The whole state is kept, so the comparison after the refresh also covers the error and the
    // loading flag.
    const auto good = n->state();
    // The await ends normally although the listing failed: the failure is stored in the state and
    // not thrown to the caller.
    test::await(n->navigateToDirectory("/gone"));
    EXPECT_EQ(n->state().error, "Directory does not exist: /gone");
    EXPECT_FALSE(n->state().isLoading);
    EXPECT_EQ(n->state().currentPath, good.currentPath);
    EXPECT_EQ(n->state().directories, good.directories);

    // From the failed state refresh lists the last good folder again and clears the error.
    test::await(n->refresh());
    EXPECT_EQ(n->state(), good);
}

TEST_F(NavigationNotifierTest, UpMovesToParentAndStopsAtRoot) {
    auto n = folderPicker(QStringLiteral("/home"));
    settled(*n);
    EXPECT_FALSE(n->isAtRoot());
    test::await(n->navigateUp());
    EXPECT_EQ(n->state().currentPath, "/");
    EXPECT_TRUE(n->isAtRoot());
    const auto atRoot = n->state();
    // Going up from root changes only the error; path and list stay usable.
    test::await(n->navigateUp());
    EXPECT_EQ(n->state().error, "Already at root directory");
    EXPECT_EQ(n->state().currentPath, "/");
    EXPECT_EQ(n->state().directories, atRoot.directories);
}

TEST_F(NavigationNotifierTest, UpIsIgnoredWhileLoading) {
    browser->hold = true;
    auto n = folderPicker(QStringLiteral("/home/user"));
    // Start-up runs after construction, so the test waits until its listing has been requested and
    // is being held. Going up before that would not test the loading state of a running listing.
    ASSERT_TRUE(test::waitUntil([&] { return browser->calls.size() == 1; }));
    test::await(n->navigateUp());
    EXPECT_EQ(browser->count("navigateUp"), 0u);
    // The argument is the position of the held call in the recorded calls; here it is the start-up
    // listing.
    browser->release(0);
    settled(*n);
    EXPECT_EQ(n->state().currentPath, "/home/user");
}

TEST_F(NavigationNotifierTest, SelectionIsSetClearedByNavigationAndKeepsLoadingFlag) {
    auto n = filePicker(QStringLiteral("/home/user"));
    settled(*n);
    // Brings the notifier into an error state first, to show that selecting a file clears the
    // error.
    test::await(n->navigateToDirectory("/gone"));
    ASSERT_TRUE(n->state().error);
    n->selectFile("/home/user/a.json");
    EXPECT_EQ(n->state().selectedFilePath, "/home/user/a.json");
    EXPECT_FALSE(n->state().error);
    EXPECT_FALSE(n->state().isLoading);

    // Switched on only now, so the earlier moves could finish by themselves.
    browser->hold = true;
    // The state changes during the call itself, before the task is awaited: loading is on and the
    // old selection is gone.
    auto down = n->navigateToDirectory("/home/user/Documents");
    EXPECT_TRUE(n->state().isLoading);
    EXPECT_FALSE(n->state().selectedFilePath);
    n->selectFile("/home/user/b.txt");  // selecting does not touch the loading flag
    EXPECT_TRUE(n->state().isLoading);
    // The newest recorded call is the listing of Documents. Its result also drops the selection
    // made while it was loading, since b.txt belongs to the folder being left.
    browser->release(browser->calls.size() - 1);
    test::await(std::move(down));
    EXPECT_EQ(n->state().currentPath, "/home/user/Documents");
    EXPECT_FALSE(n->state().selectedFilePath);
}

// A newer request does not cancel an older one; each result is applied when it arrives. "/" is
// asked for second but finishes first, so the late answer for "/home/user" decides the final path.
TEST_F(NavigationNotifierTest, OverlappingListingsLastToFinishWins) {
    auto n = folderPicker(QStringLiteral("/home"));
    settled(*n);
    browser->hold = true;
    auto first = n->navigateToDirectory("/home/user");
    auto second = n->navigateToDirectory("/");
    // Two listings are now held: position n0 - 2 is "/home/user" and n0 - 1 is "/".
    const auto n0 = browser->calls.size();
    browser->release(n0 - 1);  // "/" finishes first
    test::await(std::move(second));
    EXPECT_EQ(n->state().currentPath, "/");
    browser->release(n0 - 2);
    test::await(std::move(first));
    EXPECT_EQ(n->state().currentPath, "/home/user");
}

TEST_F(NavigationNotifierTest, ReleasedBeforeStartUpNeverLists) {
    auto n = folderPicker(QStringLiteral("/home/user"));
    // Destroyed before the event loop has run, so the start-up is still pending at this point.
    n.reset();
    // Gives a pending start-up the chance to run; an empty call list then shows that it no longer
    // reaches the browser.
    test::settle();
    EXPECT_TRUE(browser->calls.empty());
}

// The real browser: a folder removed between two listings.
TEST(NavigationNotifierOnDisk, VanishedFolderGivesErrorAndKeepsOldList) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/shots";
    QDir().mkpath(folder + "/2024");
    auto browser =
        std::make_shared<LocalFileSystemBrowser>([]() -> QCoro::Task<QString> { co_return QString("/"); });
    DirectoryNavigationNotifier n(browser, {makeNavigationToken(), folder});
    ASSERT_TRUE(test::waitUntil([&] { return !n.state().isLoading; }));
    ASSERT_EQ(n.state().directories, (std::vector<FileSystemEntry>{{"2024", folder + "/2024", true}}));
    // Removed behind the notifier's back, after a listing that succeeded.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    test::await(n.refresh());
    // Refresh does not look for a fallback folder as the start does. It reports the error and
    // keeps showing the vanished folder with its old list.
    EXPECT_EQ(n.state().error, "Directory does not exist: " + folder);
    EXPECT_EQ(n.state().currentPath, folder);
    EXPECT_EQ(n.state().directories, (std::vector<FileSystemEntry>{{"2024", folder + "/2024", true}}));
}

TEST(NavigationNotifierOnDisk, RootKeepsPathAndListWhenGoingUp) {
    auto browser =
        std::make_shared<LocalFileSystemBrowser>([]() -> QCoro::Task<QString> { co_return QString("/"); });
    // No start folder is given, so the locator's "/" becomes the first folder shown.
    FileNavigationNotifier n(browser, {makeNavigationToken(), std::nullopt, std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return !n.state().isLoading; }));
    ASSERT_EQ(n.state().currentPath, "/");
    const auto listed = n.state().entries;
    test::await(n.navigateUp());
    EXPECT_EQ(n.state().error, "Already at root directory");
    EXPECT_EQ(n.state().currentPath, "/");
    EXPECT_EQ(n.state().entries, listed);
}

// The real browser on disk: where a picker opens when its start folder cannot be listed.
TEST(NavigationNotifierOnDisk, StartFolderFallbackTable) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // The home folder lies inside the temporary tree, so the results do not depend on the account
    // that runs the tests.
    const QString home = root + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ASSERT_TRUE(QDir().mkpath(root + "/media/card"));
    ASSERT_TRUE(QDir().mkpath(root + "/locked/inner"));
    // Permissions do not stop root, so reading the locked folder is made to fail.
    const QByteArray locked = QFile::encodeName(root + "/locked");
    auto browser =
        std::make_shared<LocalFileSystemBrowser>([]() -> QCoro::Task<QString> { co_return QString("/"); },
                                                 [locked](const QByteArray& path) -> DIR* {
                                                     // Only this exact path is refused; other folders are
                                                     // opened for real, so the fallbacks can still be
                                                     // listed.
                                                     if (path == locked) {
                                                         errno = EACCES;
                                                         return nullptr;
                                                     }
                                                     return ::opendir(path.constData());
                                                 },
                                                 [home] { return home; });
    // One row: the folder asked for, the folder that should be shown, and the notice, which is
    // nullopt when the start folder itself could be listed.
    struct Case {
        const char* what;
        QString start;
        QString shown;
        std::optional<QString> notice;
    };
    // Lies directly below "/" and borrows the temporary folder's unique name, so it should not
    // exist on any machine. Its only existing parent is "/", and home is tried before that.
    const QString nowhere = "/zv-no-such-folder-" + QFileInfo(root).fileName();
    // In the "missing chain" row both "100" and "DCIM" are absent, so the search climbs to
    // media/card. The notice names the folder that was asked for and the one shown, not the steps
    // between. The unreadable folder exists, so its notice gives the system's reason instead of
    // "does not exist".
    const std::vector<Case> cases{
        {"present", home + "/Documents", home + "/Documents", std::nullopt},
        {"missing leaf", home + "/Pictures", home,
         home + "/Pictures does not exist; showing " + home + " instead."},
        {"missing chain", root + "/media/card/DCIM/100", root + "/media/card",
         root + "/media/card/DCIM/100 does not exist; showing " + root + "/media/card instead."},
        {"unreadable", root + "/locked", root,
         root + "/locked cannot be opened (Permission denied); showing " + root + " instead."},
        {"nothing above but the root: home", nowhere + "/Pictures", home,
         nowhere + "/Pictures does not exist; showing " + home + " instead."},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        DirectoryNavigationNotifier folders(browser, {makeNavigationToken(), c.start});
        ASSERT_TRUE(test::waitUntil([&] { return !folders.state().isLoading; }));
        EXPECT_EQ(folders.state().currentPath, c.shown);
        EXPECT_EQ(folders.state().notice, c.notice);
        EXPECT_FALSE(folders.state().error);
        // The file modes start the same way.
        FileNavigationNotifier files(browser, {makeNavigationToken(), std::nullopt, c.start});
        ASSERT_TRUE(test::waitUntil([&] { return !files.state().isLoading; }));
        EXPECT_EQ(files.state().currentPath, c.shown);
        EXPECT_EQ(files.state().notice, c.notice);
    }
}

}  // namespace
}  // namespace zv
