/*
 * Tests the disk-backed browser: tables cover its static name and path rules, and a temporary tree
 * covers listing, going up and failures. Its calls return coroutine tasks, which test::await runs
 * to their result; expected failures go through failureOf, which checks the exception type and
 * hands back the message. The constructor takes a function that finds the documents folder and, if
 * wanted, one that opens a folder, so a test can make either step fail without touching the
 * machine's setup.
 */
#include "features/file_picker/data/local_file_system_browser.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/file_picker/domain/entities/file_picker_exception.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Entries = std::vector<FileSystemEntry>;

// The lambda is itself a coroutine and reads path from the lambda object, so the locator must stay
// alive until its task has finished.
LocalFileSystemBrowser::DocumentsLocator documentsAt(QString path) {
    return [path]() -> QCoro::Task<QString> { co_return path; };
}

// Runs a browser call and gives the failure's type check and message.
template <class E, class T>
QString failureOf(QCoro::Task<T>&& task) {
    // The order matters: E is tried first, and a type derived from E counts as E. Any other
    // standard exception falls to the second handler and is reported as the wrong type.
    try {
        (void)test::await(std::move(task));
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        // ADD_FAILURE is used because ASSERT macros cannot return from a function that gives a
        // value. The test goes on with an empty message.
        ADD_FAILURE() << "unexpected failure type: " << e.what();
        return {};
    }
    // Reached only when the task finished without throwing.
    ADD_FAILURE() << "expected a failure";
    return {};
}

struct FilterCase {
    const char* name;
    // An absent list and an empty list both let every name pass.
    std::optional<QStringList> allowed;
    bool passes;
};

TEST(LocalFileSystemBrowserFilter, ExtensionTable) {
    // The extension is the lower-cased text after the last dot, compared whole with each item.
    // "archive.tar.gz" gives "gz", so "tar.gz" cannot match, and "trailing." gives an empty
    // extension, which is not "trailing".
    const FilterCase cases[] = {
        {"report.JSON", QStringList{"json"}, true},
        {"json", QStringList{"json"}, true},  // no dot: the whole name is the extension
        {"report.json.bak", QStringList{"json"}, false},
        {"report.json", QStringList{"JSON"}, false},  // items are not lower-cased
        {"notes.txt", QStringList{}, true},
        {"notes.txt", std::nullopt, true},
        {".bashrc", QStringList{"bashrc"}, true},
        {"archive.tar.gz", QStringList{"gz"}, true},
        {"archive.tar.gz", QStringList{"tar.gz"}, false},
        {"route.YML", QStringList{"yaml", "yml"}, true},
        {"route.yaml.txt", QStringList{"yaml", "yml"}, false},
        {"trailing.", QStringList{"trailing"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalFileSystemBrowser::passesExtensionFilter(QString::fromUtf8(c.name), c.allowed),
                  c.passes)
            << c.name;
    }
}

TEST(LocalFileSystemBrowserPaths, ParentAndRootTable) {
    // Trailing and repeated separators do not count as levels: "/home/user/" gives "/home" and
    // "/a//b" gives "/a". Root is its own parent, and a relative name without a folder part gives
    // ".".
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home", "/"},
        {"/home/user", "/home"},
        {"/home/user/", "/home"},
        {"//home", "/"},
        {"/a//b", "/a"},
        {"a/b", "a"},
        {"a", "."},
        {"a/", "."},
        {"", "."},
        {".", "."},
    };
    for (const auto& [path, parent] : cases) {
        EXPECT_EQ(LocalFileSystemBrowser::parentOf(QString::fromUtf8(path)), QString::fromUtf8(parent))
            << path;
    }
    LocalFileSystemBrowser browser(documentsAt("/"));
    EXPECT_TRUE(browser.isAtRoot("/"));
    EXPECT_FALSE(browser.isAtRoot("/home"));
    EXPECT_FALSE(browser.isAtRoot(""));
}

// Builds the same small tree anew for each test. A failed ASSERT in SetUp keeps the test body from
// running on a half-built tree.
class LocalFileSystemBrowserDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/pick";
        QDir().mkpath(root);
        // Folders come before files because target/real.json needs target to exist. The mixed case
        // of "Zeta" and "alpha" shows whether sorting ignores case.
        for (const char* d : {"Zeta", "alpha", ".hidden", "target/inner"}) QDir().mkpath(root + "/" + d);
        for (const char* f : {"report.JSON", "json", "report.json.bak", "notes.txt", "target/real.json"}) {
            QFile file(root + "/" + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // Links count as what they point to; a broken link and a pipe are not listed.
        ASSERT_EQ(::symlink(QFile::encodeName(root + "/target").constData(),
                            QFile::encodeName(root + "/linkdir").constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(root + "/target/real.json").constData(),
                            QFile::encodeName(root + "/link.json").constData()),
                  0);
        // The link ends in .json, so the extension filter alone would let it through; it is left
        // out because its target does not exist.
        ASSERT_EQ(
            ::symlink("/nonexistent/nowhere.json", QFile::encodeName(root + "/broken.json").constData()), 0);
        // The pipe also has a matching extension, so only its kind keeps it out of the listing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe.json").constData(), 0600), 0);
    }

    FileSystemEntry dir(const QString& name) const { return {name, root + "/" + name, true}; }
    FileSystemEntry file(const QString& name) const { return {name, root + "/" + name, false}; }
    // Sorted without regard to case; a plain byte order would put "Zeta" before "alpha". The
    // folder "inner" is absent because listings go one level deep.
    Entries folders() const {
        return {dir(".hidden"), dir("alpha"), dir("linkdir"), dir("target"), dir("Zeta")};
    }

    QTemporaryDir tmp;
    QString root;
    LocalFileSystemBrowser browser{documentsAt("/")};
};

TEST_F(LocalFileSystemBrowserDisk, ListsFoldersThenFilteredFilesSortedIgnoringCase) {
    Entries expected = folders();
    // The link appears under its own name and path, not those of target/real.json.
    for (const char* f : {"json", "link.json", "report.JSON"}) expected.push_back(file(f));
    EXPECT_EQ(test::await(browser.listEntries(root, QStringList{"json"})), expected);

    // An upper-case item matches nothing, since extensions are compared lower-cased.
    EXPECT_EQ(test::await(browser.listEntries(root, QStringList{"JSON"})), folders());

    // With case ignored, "report.JSON" is a prefix of "report.json.bak" and so sorts before it.
    Entries all = folders();
    for (const char* f : {"json", "link.json", "notes.txt", "report.JSON", "report.json.bak"})
        all.push_back(file(f));
    EXPECT_EQ(test::await(browser.listEntries(root, QStringList{})), all);
    EXPECT_EQ(test::await(browser.listEntries(root, std::nullopt)), all);

    EXPECT_EQ(test::await(browser.listDirectories(root)), folders());
}

TEST_F(LocalFileSystemBrowserDisk, RootPathIsJoinedWithoutDoubleSeparator) {
    const Entries top = test::await(browser.listDirectories("/"));
    // An empty listing would let the loop below pass without checking anything.
    ASSERT_FALSE(top.empty());
    for (const auto& e : top) EXPECT_EQ(e.path, "/" + e.name);
}

// A path that names a regular file fails with the same message as a path that does not exist.
TEST_F(LocalFileSystemBrowserDisk, MissingFolderOrFileGivesDirectoryDoesNotExist) {
    const QString missing = root + "/gone";
    EXPECT_EQ(failureOf<FileSystemValidationException>(browser.listDirectories(missing)),
              "Directory does not exist: " + missing);
    EXPECT_EQ(failureOf<FileSystemValidationException>(browser.listEntries(missing, std::nullopt)),
              "Directory does not exist: " + missing);
    EXPECT_EQ(
        failureOf<FileSystemValidationException>(browser.listEntries(root + "/notes.txt", std::nullopt)),
        "Directory does not exist: " + root + "/notes.txt");
}

// The folder itself exists, so the failure comes from opening it and not from the existence check.
// Each operation puts its own prefix before the same kind of system error.
TEST_F(LocalFileSystemBrowserDisk, UnreadableFolderIsWrappedWithTheOperationPrefix) {
    // Permissions do not stop root, so the folder read itself is made to fail.
    LocalFileSystemBrowser denied(documentsAt("/"), [](const QByteArray&) -> DIR* {
        // Follows the opendir contract: a null result with the reason in errno, which ends up as
        // "Permission denied" in the message.
        errno = EACCES;
        return nullptr;
    });
    const QString dirs = failureOf<FileSystemBrowserException>(denied.listDirectories(root));
    EXPECT_TRUE(dirs.startsWith("Failed to list directories: FileSystemException: ")) << dirs.toStdString();
    EXPECT_TRUE(dirs.contains("Permission denied")) << dirs.toStdString();
    const QString entries = failureOf<FileSystemBrowserException>(denied.listEntries(root, std::nullopt));
    EXPECT_TRUE(entries.startsWith("Failed to list directory contents: FileSystemException: "))
        << entries.toStdString();
    EXPECT_TRUE(entries.contains(root));
}

// Going up returns the parent's path and lists nothing. The parent must exist: "/gone/deeper"
// below the test root fails because "gone" was never made.
TEST_F(LocalFileSystemBrowserDisk, NavigateUpRules) {
    EXPECT_EQ(test::await(browser.navigateUp(root + "/alpha")), root);
    EXPECT_EQ(test::await(browser.navigateUp(root + "/alpha/")), root);
    EXPECT_EQ(failureOf<FileSystemValidationException>(browser.navigateUp("/")), "Already at root directory");
    EXPECT_EQ(failureOf<FileSystemValidationException>(browser.navigateUp(root + "/gone/deeper")),
              "Parent directory does not exist");
}

TEST(LocalFileSystemBrowserDefault, DocumentsFolderAndItsFailures) {
    LocalFileSystemBrowser ok(documentsAt("/home/me/Documents"));
    EXPECT_EQ(test::await(ok.getDefaultDirectory()), "/home/me/Documents");

    LocalFileSystemBrowser failing([]() -> QCoro::Task<QString> {
        throw StateError("HOME and USERPROFILE are both unavailable.");
        // Never reached, but co_return makes the lambda a coroutine. The exception is then kept in
        // the task and thrown when it is awaited, not at the call.
        co_return QString();
    });
    EXPECT_EQ(
        failureOf<FileSystemBrowserException>(failing.getDefaultDirectory()),
        "Failed to get default documents directory: Bad state: HOME and USERPROFILE are both unavailable.");

    // A browser failure is passed on as it is, without a second prefix.
    LocalFileSystemBrowser passing([]() -> QCoro::Task<QString> {
        throw FileSystemValidationException("Directory does not exist: /x");
        co_return QString();
    });
    EXPECT_EQ(failureOf<FileSystemValidationException>(passing.getDefaultDirectory()),
              "Directory does not exist: /x");
}

}  // namespace
}  // namespace zv
