#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/preferences/preference_store.h"
#include "core/utils/regular_file.h"
#include "core/utils/storage_problems.h"
#include "support/log_capture.h"
#include "support/own_lock_holder.h"
#include "support/without_permission_override.h"

using namespace zv;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        StorageProblems::instance().clear();
    }
    void TearDown() override { StorageProblems::instance().clear(); }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    static void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray("<unreadable>");
    }

    // The store is made on a worker with a generous limit: a store that opens a FIFO blocks for good,
    // and the test must then fail instead of hanging. Opening the FIFO for writing lets it go.
    static std::unique_ptr<SettingsPreferenceStore> makeWithin(const QString& file) {
        auto making = std::async(std::launch::async,
                                 [file] { return std::make_unique<SettingsPreferenceStore>(file); });
        if (making.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the store blocked on " << file.toStdString();
            QFile writer(file);
            (void)writer.open(QIODevice::WriteOnly);
            writer.close();
        }
        return making.get();
    }

    // Runs work on a worker with a generous limit: a store that waits on a FIFO or loops on a lock it
    // can neither take nor remove must fail the test, not hang it. Past the limit unstick runs (it
    // gives back a right taken away), then each path given is let go (a FIFO woken by a writer and
    // removed, a file, folder or link removed) until the work ends.
    template <class Work>
    static auto within(Work work, const QStringList& release, const std::function<void()>& unstick = {}) {
        auto running = std::async(std::launch::async, std::move(work));
        if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the store held on to " << release.join(", ").toStdString();
            if (unstick) unstick();
            while (running.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
                for (const QString& path : release) {
                    const QByteArray native = QFile::encodeName(path);
                    const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (::unlink(native.constData()) != 0) ::rmdir(native.constData());
                    if (writer >= 0) ::close(writer);
                }
            }
        }
        return running.get();
    }

    QTemporaryDir dir;
};

// What is not a regular file, or is past the bound, is never opened: the run starts with the
// defaults, keeps what it sets in memory (the setters say it was not stored), reports why once, and
// the file stays exactly as it was.
TEST_F(SettingsFileTest, AFileThatIsNoRegularFileOrTooLargeIsRefusedAndLeftAsItIs) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    // Holds a setting the store would answer, were the file read, in place of the default. A FIFO and a
    // folder hold none QSettings would read (it takes a FIFO, of size 0, for an empty file); what they
    // risk is a start that blocks.
    QByteArray big("[General]\nselected_theme=Dream Purple\n");
    big.resize(SettingsPreferenceStore::kMaxFileBytes + 1, '#');
    writeFile(path("big.ini"), big);
    ASSERT_TRUE(QFile::link(path("fifo.ini"), path("link-to-fifo.ini")));

    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"fifo.ini", "it is a named pipe (FIFO), not a regular file"},
        {"folder.ini", "it is a folder, not a regular file"},
        {"big.ini", "it is 16.1 MiB, larger than the 16 MiB a settings file may be"},
        {"link-to-fifo.ini", "it is a named pipe (FIFO), not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        EXPECT_EQ(SettingsPreferenceStore::readProblem(file), c.reason);

        const auto store = makeWithin(file);
        EXPECT_FALSE(store->usesFile());
        EXPECT_EQ(store->getString("selected_theme"), std::nullopt) << "the defaults, not the file's";
        EXPECT_FALSE(store->setString("selected_theme", "Mountain Green")) << "not stored";
        EXPECT_EQ(store->getString("selected_theme"), QString("Mountain Green")) << "kept for the run";
        EXPECT_FALSE(store->setBool("flag", true));
        EXPECT_EQ(store->getBool("flag"), true);
        EXPECT_FALSE(store->remove("flag"));
        EXPECT_FALSE(store->contains("flag"));

        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        const QList<StorageProblem> problems = StorageProblems::instance().all();
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0], (StorageProblem{StorageProblem::Kind::settingsRefused, file, c.reason}));
        EXPECT_EQ(StorageProblems::describe(problems[0]),
                  "Settings file " + file + " not read: " + c.reason +
                      ". Running with the default settings; the file is left as it is.");
        StorageProblems::instance().clear();
    }
    EXPECT_EQ(readFile(path("big.ini")).left(40), big.left(40));

    // The bound itself is still a settings file.
    QFile exact(path("exact.ini"));
    ASSERT_TRUE(exact.open(QIODevice::WriteOnly) && exact.resize(SettingsPreferenceStore::kMaxFileBytes));
    EXPECT_EQ(SettingsPreferenceStore::readProblem(exact.fileName()), std::nullopt);
    EXPECT_EQ(SettingsPreferenceStore::readProblem(path("missing.ini")), std::nullopt)
        << "made when first written";
}

// A file its user may not read, here also when the tests run as root: the run starts with the
// defaults and says that the file cannot be read, why, and that the defaults are in use, as a warning
// in the log too. The file is never written: a file that may be written but not read would otherwise
// lose every setting it holds to the first change.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsRefusedWithItsReasonAndLeftAsItIs) {
    const QByteArray settings("[General]\nselected_theme=Dream Purple\n");
    const struct {
        const char* name;
        QFile::Permissions permissions;
    } cases[] = {{"no-access.ini", {}}, {"write-only.ini", QFile::WriteOwner}};
    const QString reason = QStringLiteral("it cannot be read (Permission denied)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        writeFile(file, settings);
        ASSERT_TRUE(QFile::setPermissions(file, c.permissions));
        test::LogCapture log;
        {
            const test::WithoutPermissionOverride asUser;
            ASSERT_TRUE(asUser.active());
            EXPECT_EQ(SettingsPreferenceStore::readProblem(file), reason);
            SettingsPreferenceStore store(file);
            EXPECT_FALSE(store.usesFile());
            EXPECT_EQ(store.getString("selected_theme"), std::nullopt) << "the defaults";
            EXPECT_FALSE(store.setString("selected_theme", "Mountain Green")) << "not stored";
            EXPECT_EQ(store.getString("selected_theme"), QString("Mountain Green")) << "kept for the run";
        }
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(readFile(file), settings) << "left as it is";

        EXPECT_EQ(StorageProblems::instance().all(),
                  (QList<StorageProblem>{{StorageProblem::Kind::settingsRefused, file, reason}}));
        EXPECT_EQ(StorageProblems::describe(StorageProblems::instance().all().value(0)),
                  "Settings file " + file +
                      " not read: it cannot be read (Permission denied). Running with the default settings; "
                      "the file is left as it is.");
        const auto warnings = log.withPrefix("Settings file not read: ");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, LogLevel::warning);
        EXPECT_EQ(warnings[0].message,
                  "Settings file not read: it cannot be read (Permission denied); running with the default "
                  "settings and leaving the file as it is");
        EXPECT_EQ(warnings[0].value("path"), QVariant(file));
        StorageProblems::instance().clear();
    }
}

// A settings file kept elsewhere behind a link (a dotfiles folder) is read and written through the
// link, which stays a link.
TEST_F(SettingsFileTest, ALinkToARegularFileIsReadAndWrittenThrough) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("dotfiles"));
    const QString target = path("dotfiles/ZantriViewer.ini");
    writeFile(target, "[General]\nselected_theme=Dream Purple\n");
    const QString link = path("ZantriViewer.ini");
    ASSERT_TRUE(QFile::link(target, link));
    {
        SettingsPreferenceStore store(link);
        EXPECT_TRUE(store.usesFile());
        EXPECT_EQ(store.getString("selected_theme"), QString("Dream Purple"));
        EXPECT_TRUE(store.setString("selected_theme", "Mountain Green"));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(readFile(target).contains("selected_theme=Mountain Green")) << readFile(target).toStdString();
    EXPECT_TRUE(StorageProblems::instance().all().isEmpty());
}

// A file swapped for a FIFO while the application runs is refused at the next change, never opened:
// what the run had set, and the change itself, stay for the run, and the warning says so (not that
// the run went back to the defaults), once in the window and once in the log.
TEST_F(SettingsFileTest, AFileSwappedForAFifoDuringTheRunIsRefusedAtTheNextChange) {
    const QString file = path("ZantriViewer.ini");
    SettingsPreferenceStore store(file);
    ASSERT_TRUE(store.setString("selected_theme", "Dream Purple"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    test::LogCapture log;

    EXPECT_FALSE(within([&] { return store.setString("selected_theme", "Mountain Green"); }, {file}));
    EXPECT_FALSE(within([&] { return store.setBool("flag", true); }, {file}));
    EXPECT_FALSE(store.usesFile());
    EXPECT_EQ(store.getString("selected_theme"), QString("Mountain Green"));
    EXPECT_EQ(store.getBool("flag"), true);
    const QString reason = QStringLiteral("it is a named pipe (FIFO), not a regular file");
    EXPECT_EQ(StorageProblems::instance().all(),
              (QList<StorageProblem>{{StorageProblem::Kind::settingsRefusedDuringRun, file, reason}}));
    EXPECT_EQ(StorageProblems::describe(StorageProblems::instance().all().value(0)),
              "Settings file " + file + " not read: " + reason +
                  ". This run keeps its changes in memory; the file is left as it is.");
    const auto warnings = log.withPrefix("Settings file not read: ");
    ASSERT_EQ(warnings.size(), 1u) << "said once";
    EXPECT_EQ(warnings[0].message, "Settings file not read: " + reason +
                                       "; this run keeps its changes in memory and leaves the file as it is");
    struct stat info {};
    EXPECT_TRUE(::lstat(QFile::encodeName(file).constData(), &info) == 0 && S_ISFIFO(info.st_mode))
        << "left as it is";
}

// The file is opened once for each reading, and what is read comes from that opening: swapped for a
// FIFO right after it was opened (as another program might, between a look at it and its reading),
// neither the start nor a save opens the FIFO, and both go on with the file's bytes.
TEST_F(SettingsFileTest, TheFileIsOpenedOnceForEachReadingAndASwapAfterwardsIsNeverOpened) {
    static std::atomic<int> opened{0};
    static QString watched;
    static QString swapIn;
    watched = path("ZantriViewer.ini");
    swapIn = path("waiting-fifo");
    const auto makeFifo = [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(swapIn).constData(), 0600), 0); };
    RegularFile::setOpenedHookForTests([](const QString& file) {
        if (file != watched) return;
        // The first opening of each reading: the path now names a FIFO.
        if (opened.fetch_add(1) == 0)
            ::rename(QFile::encodeName(swapIn).constData(), QFile::encodeName(watched).constData());
    });
    struct Unhook {
        ~Unhook() { RegularFile::setOpenedHookForTests(nullptr); }
    } unhook;

    writeFile(watched, "[General]\nselected_theme=Dream Purple\nflag=true\n");
    makeFifo();
    auto store = within([] { return std::make_unique<SettingsPreferenceStore>(watched); }, {watched});
    EXPECT_EQ(opened.load(), 1) << "opened once";
    EXPECT_TRUE(store->usesFile());
    EXPECT_EQ(store->getString("selected_theme"), QString("Dream Purple"));

    writeFile(path("again.ini"), "[General]\nselected_theme=Dream Purple\nother=kept\n");
    ASSERT_EQ(
        ::rename(QFile::encodeName(path("again.ini")).constData(), QFile::encodeName(watched).constData()),
        0);
    makeFifo();
    opened = 0;
    EXPECT_TRUE(within([&] { return store->setString("selected_theme", "Mountain Green"); }, {watched}));
    EXPECT_EQ(opened.load(), 1) << "opened once";
    EXPECT_EQ(store->getString("other"), QString("kept")) << "what the file held when it was opened";
    EXPECT_EQ(readFile(watched), QByteArray("[General]\nother=kept\nselected_theme=Mountain Green\n"));
    EXPECT_TRUE(StorageProblems::instance().all().isEmpty());
}

// What stands at the settings' lock file decides a save, and what earlier versions left at the
// helper names Qt's lock used beside it (".rmlock", and ".rmlock.rmlock" for the helper's helper) is
// never looked at. A lock file that is no regular file (a FIFO, a folder, a link of any kind) is
// refused before anything waits on it: the change applies for the run and is not stored, the user
// and the log hear why once, and the file, the lock and everything at it are left as they are. A
// regular lock file holding whatever an earlier version wrote, whatever its helpers are, is taken:
// the change is saved, and nothing is told.
TEST_F(SettingsFileTest, WhatIsAtTheLockDecidesASaveAndItsHelpersAreNeverLookedAt) {
    const QString file = path("ZantriViewer.ini");
    const QString lock = file + ".lock";
    const QString helper = lock + ".rmlock";
    const QString deeper = helper + ".rmlock";
    const QByteArray stale("4194305\nZantriViewer\nold-host\n");
    enum class Put { fifo, folder, loop, linkToFile, stale };
    const struct {
        const char* name;
        QList<std::pair<QString, Put>> found;
        // What is at the lock when refused; empty when the change is saved.
        QString refused;
    } cases[] = {
        {"FIFO as the lock", {{lock, Put::fifo}}, "a named pipe (FIFO)"},
        {"folder as the lock", {{lock, Put::folder}}, "a folder"},
        {"link loop as the lock", {{lock, Put::loop}}, "a symbolic link"},
        {"link to a file as the lock", {{lock, Put::linkToFile}}, "a symbolic link"},
        {"a stale lock", {{lock, Put::stale}}, {}},
        {"a stale lock chain ending in a FIFO",
         {{lock, Put::stale}, {helper, Put::stale}, {deeper, Put::fifo}},
         {}},
        {"FIFO as the stale lock's helper", {{helper, Put::fifo}}, {}},
        {"folder and link loop as the helpers", {{helper, Put::folder}, {deeper, Put::loop}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        const QByteArray saved("[General]\nselected_theme=Dream Purple\n");
        writeFile(file, saved);
        SettingsPreferenceStore store(file);
        ASSERT_TRUE(store.usesFile());
        QStringList made;
        for (const auto& [at, what] : c.found) {
            const QByteArray native = QFile::encodeName(at);
            if (what == Put::fifo) {
                ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            } else if (what == Put::folder) {
                ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
            } else if (what == Put::loop) {
                ASSERT_EQ(
                    ::symlink(QFile::encodeName(QFileInfo(at).fileName()).constData(), native.constData()),
                    0);
            } else if (what == Put::linkToFile) {
                writeFile(path("elsewhere"), "precious");
                ASSERT_TRUE(QFile::link(path("elsewhere"), at));
            } else {
                writeFile(at, stale);
            }
            made << at;
        }
        QList<struct stat> before;
        for (const QString& at : made) {
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &info), 0);
            before << info;
        }
        test::LogCapture log;

        const bool stored = within([&] { return store.setString("selected_theme", "Mountain Green"); }, made);
        EXPECT_EQ(store.getString("selected_theme"), QString("Mountain Green")) << "applies for the run";
        EXPECT_EQ(within([&] { return store.setBool("flag", true); }, made), c.refused.isEmpty());
        EXPECT_EQ(store.getBool("flag"), true);
        for (qsizetype i = 0; i < made.size(); ++i) {
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(made[i]).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before[i].st_mode) << made[i].toStdString() << " left as it is";
            EXPECT_EQ(after.st_ino, before[i].st_ino) << made[i].toStdString() << " left as it is";
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(readFile(made[i]), stale);
            }
        }
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(stored);
            EXPECT_EQ(readFile(file), QByteArray("[General]\nflag=true\nselected_theme=Mountain Green\n"));
            EXPECT_TRUE(StorageProblems::instance().all().isEmpty());
            EXPECT_TRUE(log.withPrefix("Settings").empty());
        } else {
            EXPECT_FALSE(stored) << "not stored";
            EXPECT_FALSE(store.usesFile());
            EXPECT_EQ(readFile(file), saved) << "the file is left as it is";
            const QString reason = "its lock file " + lock + " is " + c.refused + ", not a regular file";
            EXPECT_EQ(StorageProblems::instance().all(),
                      (QList<StorageProblem>{{StorageProblem::Kind::settings, file, reason}}));
            EXPECT_EQ(StorageProblems::describe(StorageProblems::instance().all().value(0)),
                      "Cannot save the settings to " + file + ": " + reason);
            const auto warnings = log.withPrefix("Settings not saved: ");
            ASSERT_EQ(warnings.size(), 1u) << "said once";
            EXPECT_EQ(warnings[0].level, LogLevel::warning);
            EXPECT_TRUE(warnings[0].message.startsWith("Settings not saved: " + reason + "; "))
                << warnings[0].message.toStdString();
        }
        for (const QString& at : made) {
            if (::unlink(QFile::encodeName(at).constData()) != 0) ::rmdir(QFile::encodeName(at).constData());
        }
        QFile::remove(lock);
    }
}

// Another copy of the program holds the settings' lock past the bound (it hangs in its save): the
// change applies for the run and is not stored, said once however many changes follow, and the file
// is left as it is. Once the other copy lets go, the next change saves every change of the run.
TEST_F(SettingsFileTest, ASaveWhileAnotherProgramHoldsTheLockKeepsTheChangesUntilTheNext) {
    const QString file = path("ZantriViewer.ini");
    const QByteArray saved("[General]\nselected_theme=Dream Purple\n");
    writeFile(file, saved);
    SettingsPreferenceStore store(file);
    auto holder = std::make_unique<test::OwnLockHolder>(file + ".lock");
    ASSERT_EQ(holder->state(), QStringLiteral("held"));
    test::LogCapture log;

    const QStringList lock{file + ".lock"};
    EXPECT_FALSE(within([&] { return store.setString("selected_theme", "Mountain Green"); }, lock));
    EXPECT_FALSE(within([&] { return store.setBool("flag", true); }, lock));
    EXPECT_EQ(store.getString("selected_theme"), QString("Mountain Green"));
    EXPECT_EQ(readFile(file), saved);
    const QString reason = "its lock file " + file + ".lock is held by another running program";
    EXPECT_EQ(StorageProblems::instance().all(),
              (QList<StorageProblem>{{StorageProblem::Kind::settings, file, reason}}));
    const auto warnings = log.withPrefix("Settings not saved: ");
    ASSERT_EQ(warnings.size(), 1u) << "said once";
    EXPECT_EQ(warnings[0].message,
              "Settings not saved: " + reason + "; the changes of this run are kept in memory until it ends");

    holder.reset();
    EXPECT_TRUE(store.setInt("count", 3));
    EXPECT_EQ(readFile(file), QByteArray("[General]\ncount=3\nflag=true\nselected_theme=Mountain Green\n"));
}

// A settings folder its user may not write in (the file in it writable), made so for this thread even
// when the tests run as root: a save ends at once, with or without a lock an earlier run left there,
// is told once with its reason, and leaves the file as it is.
TEST_F(SettingsFileTest, ASaveInAFolderTheUserCannotWriteEndsAtOnceAndIsTold) {
    const QByteArray saved("[General]\nselected_theme=Dream Purple\n");
    const struct {
        const char* name;
        bool staleLock;
    } cases[] = {{"no lock there", false}, {"a stale lock there", true}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        const QString folder = path("locked-%1").arg(++number);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/ZantriViewer.ini";
        writeFile(file, saved);
        if (c.staleLock) writeFile(file + ".lock", "4194305\nZantriViewer\nold-host\n");
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        test::LogCapture log;
        {
            const test::WithoutPermissionOverride asUser;
            ASSERT_TRUE(asUser.active());
            // Threads started now keep the narrower rights.
            const auto writable = [&] {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            };
            const QStringList lock{file + ".lock"};
            auto store =
                within([&] { return std::make_unique<SettingsPreferenceStore>(file); }, lock, writable);
            EXPECT_FALSE(
                within([&] { return store->setString("selected_theme", "Mountain Green"); }, lock, writable));
            EXPECT_FALSE(within([&] { return store->setBool("flag", true); }, lock, writable));
            EXPECT_EQ(store->getString("selected_theme"), QString("Mountain Green"));
        }
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_EQ(readFile(file), saved);
        const QList<StorageProblem> problems = StorageProblems::instance().all();
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].kind, StorageProblem::Kind::settings);
        EXPECT_EQ(problems[0].reason,
                  c.staleLock ? "it cannot be replaced in its folder " + folder + " (Permission denied)"
                              : "its lock file " + file + ".lock cannot be made (Permission denied)");
        EXPECT_EQ(log.withPrefix("Settings not saved: " + problems[0].reason).size(), 1u) << "said once";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), c.staleLock ? 2 : 1)
            << "nothing left behind";
    }
}

// What stands where the user's settings belong is named, once in the window and once in the log, as
// soon as the store is made: a named pipe where its folder should be, a link to nothing there or at
// the file itself. Changes apply for the run and are not told again.
TEST_F(SettingsFileTest, WhatStandsWhereTheSettingsBelongIsNamedOnce) {
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const struct {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> make;
        std::function<QString(const QString& folder, const QString& file)> reason;
    } cases[] = {
        {"a named pipe as the folder",
         [](const QString& folder, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(folder).constData(), 0600), 0);
         },
         [](const QString& folder, const QString&) {
             return "its folder " + folder + " is a named pipe (FIFO), not a folder";
         }},
        {"a link to nothing as the folder",
         [&](const QString& folder, const QString&) { ASSERT_TRUE(QFile::link(path("gone"), folder)); },
         [](const QString& folder, const QString&) {
             return "its folder " + folder + " is a link to nothing, not a folder";
         }},
        {"a link to nothing as the file",
         [&](const QString& folder, const QString& file) {
             ASSERT_TRUE(QDir().mkpath(folder));
             ASSERT_TRUE(QFile::link(path("gone/ZantriViewer.ini"), file));
         },
         [&](const QString&, const QString&) {
             return "it is a link to nothing (" + path("gone/ZantriViewer.ini") +
                    ": No such file or directory)";
         }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        const QString config = path("config-%1").arg(++number);
        ASSERT_TRUE(QDir().mkpath(config));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString folder = config + "/ZantriViewer";
        const QString file = folder + "/ZantriViewer.ini";
        c.make(folder, file);
        const QString reason = c.reason(folder, file);
        test::LogCapture log;

        SettingsPreferenceStore store;
        EXPECT_EQ(StorageProblems::instance().all(),
                  (QList<StorageProblem>{{StorageProblem::Kind::settings, file, reason}}));
        EXPECT_FALSE(store.setString("selected_theme", "Dream Purple"));
        EXPECT_EQ(store.getString("selected_theme"), QString("Dream Purple")) << "applies for the run";
        EXPECT_EQ(StorageProblems::instance().all().size(), 1);
        const auto warnings = log.withPrefix("Settings not saved: ");
        ASSERT_EQ(warnings.size(), 1u) << "said once";
        EXPECT_EQ(warnings[0].message, "Settings not saved: " + reason +
                                           "; the changes of this run are kept in memory until it ends");
        EXPECT_FALSE(QFileInfo::exists(path("gone"))) << "nothing made through a link";
    }
    if (hadConfigHome) {
        qputenv("XDG_CONFIG_HOME", configHome);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

// The application's store reads its own file and no other: a FIFO at the organisation-wide file
// beside its folder, which QSettings would read as a fallback at the start and at every save, holds
// up neither, is never written, and makes no warning.
TEST_F(SettingsFileTest, TheApplicationsStoreNeverReadsTheOrganisationWideFile) {
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString fallback = path("ZantriViewer.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fallback).constData(), 0600), 0);

    auto store = within([] { return std::make_unique<SettingsPreferenceStore>(); }, {fallback});
    EXPECT_TRUE(store->usesFile());
    EXPECT_TRUE(within([&] { return store->setString("selected_theme", "Dream Purple"); }, {fallback}));
    store.reset();
    EXPECT_TRUE(readFile(path("ZantriViewer/ZantriViewer.ini")).contains("selected_theme=Dream Purple"));
    struct stat info {};
    EXPECT_TRUE(::lstat(QFile::encodeName(fallback).constData(), &info) == 0 && S_ISFIFO(info.st_mode))
        << "left as it is";
    EXPECT_TRUE(StorageProblems::instance().all().isEmpty());

    if (hadConfigHome) {
        qputenv("XDG_CONFIG_HOME", configHome);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
