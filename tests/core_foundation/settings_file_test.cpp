#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/preferences/preference_store.h"
#include "core/utils/storage_problems.h"
#include "support/log_capture.h"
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
    // can neither take nor remove must fail the test, not hang it. Past the limit each path given is
    // let go (a FIFO woken by a writer and removed, a folder or link removed) until the work ends.
    template <class Work>
    static auto within(Work work, const QStringList& release) {
        auto running = std::async(std::launch::async, std::move(work));
        if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the store held on to " << release.join(", ").toStdString();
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

// A file swapped for a FIFO while the application runs is refused at the next change, before
// QSettings would read it again; what the run had set stays for the run.
TEST_F(SettingsFileTest, AFileSwappedForAFifoDuringTheRunIsRefusedAtTheNextChange) {
    const QString file = path("ZantriViewer.ini");
    SettingsPreferenceStore store(file);
    ASSERT_TRUE(store.setString("selected_theme", "Dream Purple"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);

    auto changing = std::async(std::launch::async, [&] { return store.setBool("flag", true); });
    if (changing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the store blocked on the FIFO";
        QFile writer(file);
        (void)writer.open(QIODevice::WriteOnly);
    }
    EXPECT_FALSE(changing.get());
    EXPECT_FALSE(store.usesFile());
    EXPECT_EQ(store.getString("selected_theme"), QString("Dream Purple"));
    EXPECT_EQ(store.getBool("flag"), true);
    ASSERT_EQ(StorageProblems::instance().all().size(), 1);
    EXPECT_EQ(StorageProblems::instance().all()[0].kind, StorageProblem::Kind::settingsRefused);
}

// What stands at the settings' lock file (or at the helper QLockFile takes to remove a stale one)
// when it is no regular file would hold every save for good: a FIFO is read, a folder or a link can
// neither be taken nor removed. Each is found right before the save, made while the store runs: the
// change applies for the run and is not stored, the user and the log hear why once, and the file,
// the lock and everything at it are left as they are.
TEST_F(SettingsFileTest, ALockThatIsNoRegularFileLeavesTheSettingsUnsavedAndTheRunGoesOn) {
    const QString file = path("ZantriViewer.ini");
    const QString lock = file + ".lock";
    const struct {
        const char* name;
        QString at;
        QString kind;
    } cases[] = {
        {"FIFO as the lock", lock, "a named pipe (FIFO)"},
        {"folder as the lock", lock, "a folder"},
        {"link loop as the lock", lock, "a symbolic link"},
        {"FIFO as the stale lock's helper", lock + ".rmlock", "a named pipe (FIFO)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        const QByteArray saved("[General]\nselected_theme=Dream Purple\n");
        writeFile(file, saved);
        SettingsPreferenceStore store(file);
        ASSERT_TRUE(store.usesFile());
        const QByteArray at = QFile::encodeName(c.at);
        if (c.kind.contains("pipe")) {
            ASSERT_EQ(::mkfifo(at.constData(), 0600), 0);
        } else if (c.kind.contains("folder")) {
            ASSERT_EQ(::mkdir(at.constData(), 0700), 0);
        } else {
            ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(c.at).fileName()).constData(), at.constData()),
                      0);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(at.constData(), &before), 0);
        test::LogCapture log;

        const bool stored =
            within([&] { return store.setString("selected_theme", "Mountain Green"); }, {c.at});
        EXPECT_FALSE(stored) << "not stored";
        EXPECT_EQ(store.getString("selected_theme"), QString("Mountain Green")) << "applies for the run";
        EXPECT_FALSE(within([&] { return store.setBool("flag", true); }, {c.at}));
        EXPECT_EQ(store.getBool("flag"), true);
        EXPECT_FALSE(store.usesFile());

        EXPECT_EQ(readFile(file), saved) << "the file is left as it is";
        struct stat after {};
        ASSERT_EQ(::lstat(at.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the lock is left as it is";
        const QString reason = "its lock file " + c.at + " is " + c.kind + ", not a regular file";
        EXPECT_EQ(StorageProblems::instance().all(),
                  (QList<StorageProblem>{{StorageProblem::Kind::settings, file, reason}}));
        EXPECT_EQ(StorageProblems::describe(StorageProblems::instance().all().value(0)),
                  "Cannot save the settings to " + file + ": " + reason);
        const auto warnings = log.withPrefix("Settings not saved: ");
        ASSERT_EQ(warnings.size(), 1u) << "said once";
        EXPECT_EQ(warnings[0].level, LogLevel::warning);
        EXPECT_TRUE(warnings[0].message.startsWith("Settings not saved: " + reason + "; "))
            << warnings[0].message.toStdString();

        if (::unlink(at.constData()) != 0) ::rmdir(at.constData());
    }
    // A regular lock file left by a run that ended long ago is no obstacle.
    writeFile(lock, "");
    QFile left(lock);
    ASSERT_TRUE(left.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        left.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    left.close();
    SettingsPreferenceStore store(file);
    EXPECT_TRUE(store.setString("selected_theme", "Mountain Green"));
    EXPECT_TRUE(readFile(file).contains("selected_theme=Mountain Green"));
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
