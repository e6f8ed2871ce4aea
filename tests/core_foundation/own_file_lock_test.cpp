#include "core/utils/own_file_lock.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/fifo_watchdog.h"
#include "support/own_lock_holder.h"
#include "support/time_scale.h"
#include "support/without_permission_override.h"

using namespace zv;
using namespace std::chrono_literals;

namespace {

// What an earlier version's lock left: the process id of a program long gone (above the largest
// process id Linux hands out), its name and its host.
const QByteArray kStaleLockContent("4194305\nZantriViewer\nold-host\n");

enum class Put { fifo, folder, linkToFile, loop, dangling, stale };

struct Seen {
    mode_t mode = 0;
    ino_t inode = 0;
    QByteArray content;
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seenAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    Seen seen{info.st_mode, info.st_ino, {}};
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) seen.content = file.readAll();
    }
    return seen;
}

class OwnFileLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    void put(Put what, const QString& at) {
        const QByteArray native = QFile::encodeName(at);
        switch (what) {
            case Put::fifo:
                ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
                break;
            case Put::folder:
                ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
                break;
            case Put::linkToFile: {
                QFile target(path(QStringLiteral("linked-file")));
                ASSERT_TRUE(target.open(QIODevice::WriteOnly) && target.write("precious") == 8);
                target.close();
                ASSERT_TRUE(QFile::link(target.fileName(), at));
                break;
            }
            case Put::loop:
                ASSERT_EQ(
                    ::symlink(QFile::encodeName(QFileInfo(at).fileName()).constData(), native.constData()),
                    0);
                break;
            case Put::dangling:
                ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere/lock")), at));
                break;
            case Put::stale: {
                QFile file(at);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                            file.write(kStaleLockContent) == kStaleLockContent.size());
                break;
            }
        }
    }

    // Taken on a worker, so that a take that waits on what it finds fails the test instead of hanging it.
    static OwnFileLock takeWithin(const QString& lock, std::chrono::milliseconds bound,
                                  const QStringList& fifos) {
        const test::FifoWatchdog watchdog(fifos, "taking the lock " + lock.toStdString());
        return std::async(std::launch::async, [&] { return OwnFileLock::take(lock, bound); }).get();
    }

    QTemporaryDir dir_;
};

// Whatever an earlier version or another program left at the lock file and at each helper name Qt's
// lock used beside it (".rmlock", and ".rmlock.rmlock" for the helper's own helper): the lock itself
// is taken when it is a regular file, whatever it holds, and refused by its kind otherwise (never
// opened in a way that waits, never followed); the helpers are never looked at. Everything found is
// left exactly as it was, and each try ends within its bound.
TEST_F(OwnFileLockTest, WhatIsAtTheLockDecidesAndItsHelpersAreNeverLookedAt) {
    const QString lock = path(QStringLiteral("settings.ini.lock"));
    const QString helper = lock + QStringLiteral(".rmlock");
    const QString deeper = helper + QStringLiteral(".rmlock");
    const struct Case {
        const char* name;
        QList<std::pair<QString, Put>> found;
        OwnFileLock::State state;
        QString kind;
    } cases[] = {
        {"stale content at the lock", {{lock, Put::stale}}, OwnFileLock::State::held, {}},
        {"stale lock and helper, a named pipe one helper deeper",
         {{lock, Put::stale}, {helper, Put::stale}, {deeper, Put::fifo}},
         OwnFileLock::State::held,
         {}},
        {"a named pipe at the helper", {{helper, Put::fifo}}, OwnFileLock::State::held, {}},
        {"a folder and a loop at the helpers",
         {{helper, Put::folder}, {deeper, Put::loop}},
         OwnFileLock::State::held,
         {}},
        {"a named pipe at the lock", {{lock, Put::fifo}}, OwnFileLock::State::refused, "a named pipe (FIFO)"},
        {"a folder at the lock", {{lock, Put::folder}}, OwnFileLock::State::refused, "a folder"},
        {"a link to a file at the lock",
         {{lock, Put::linkToFile}},
         OwnFileLock::State::refused,
         "a symbolic link"},
        {"a link loop at the lock", {{lock, Put::loop}}, OwnFileLock::State::refused, "a symbolic link"},
        {"a link to nothing at the lock",
         {{lock, Put::dangling}},
         OwnFileLock::State::refused,
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList fifos;
        for (const auto& [at, what] : c.found) {
            put(what, at);
            if (what == Put::fifo) fifos << at;
        }
        QList<Seen> before;
        for (const auto& found : c.found) before << seenAt(found.first);
        const Seen linked = seenAt(path(QStringLiteral("linked-file")));

        OwnFileLock taken = takeWithin(lock, 50ms, fifos);
        EXPECT_EQ(taken.state(), c.state) << taken.problem().toStdString();
        EXPECT_EQ(taken.refusedKind(), c.kind);
        if (c.state == OwnFileLock::State::refused) {
            EXPECT_EQ(taken.problem(), "it is " + c.kind + ", not a regular file");
            EXPECT_EQ(taken.refusalText(),
                      "its lock file " + lock + " is " + c.kind + ", not a regular file");
        } else {
            EXPECT_EQ(taken.refusalText(), QString());
        }

        for (qsizetype i = 0; i < c.found.size(); ++i)
            EXPECT_EQ(seenAt(c.found[i].first), before[i]) << c.found[i].first.toStdString() << " changed";
        EXPECT_EQ(seenAt(path(QStringLiteral("linked-file"))), linked)
            << "what a link leads to is not touched";
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere")))) << "nothing made through a link";
        taken.release();
        for (const QString& name :
             QDir(dir_.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!QFile::remove(path(name))) QDir(path(name)).removeRecursively();
        }
    }

    // Nothing there: an empty lock file is made, for its owner alone, and stays when let go.
    {
        OwnFileLock taken = takeWithin(lock, 0ms, {});
        EXPECT_TRUE(taken.isHeld()) << taken.problem().toStdString();
        taken.release();
    }
    const QFileInfo made(lock);
    EXPECT_TRUE(made.isFile() && !made.isSymLink());
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(
        made.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
}

// A lock in a folder the program may not write in (made so for this thread even when the tests run as
// root): a lock file made there fails at once with the system's words, and one an earlier run left
// there is taken as it is, with nothing to remove.
TEST_F(OwnFileLockTest, ALockInAFolderTheProgramCannotWriteEndsAtOnce) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    const QString left = path(QStringLiteral("locked/left.lock"));
    put(Put::stale, left);
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    {
        const test::WithoutPermissionOverride asUser;
        ASSERT_TRUE(asUser.active());
        const OwnFileLock made = OwnFileLock::take(path(QStringLiteral("locked/new.lock")), 50ms);
        EXPECT_EQ(made.state(), OwnFileLock::State::failed);
        EXPECT_EQ(made.problem(), QStringLiteral("Permission denied"));
        const OwnFileLock taken = OwnFileLock::take(left, 50ms);
        EXPECT_TRUE(taken.isHeld()) << taken.problem().toStdString();
    }
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(seenAt(left).content, kStaleLockContent);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("locked/new.lock"))));
}

// Held by one open file, the lock keeps every other out: another process, and another opening in the
// same process. A holder that is killed holds nothing any more, and a taker still trying when the
// holder lets go gets the lock.
TEST_F(OwnFileLockTest, ASecondProcessIsKeptOutWhileTheFirstHoldsTheLock) {
    const QString lock = path(QStringLiteral("settings.ini.lock"));
    {
        const OwnFileLock ours = OwnFileLock::take(lock, 0ms);
        ASSERT_TRUE(ours.isHeld());
        test::OwnLockHolder other(lock);
        EXPECT_EQ(other.state(), QStringLiteral("busy"));
        const OwnFileLock again = OwnFileLock::take(lock, 0ms);
        EXPECT_EQ(again.state(), OwnFileLock::State::busy);
        EXPECT_EQ(again.problem(), QStringLiteral("another running program holds it"));
    }

    test::OwnLockHolder holder(lock);
    ASSERT_EQ(holder.state(), QStringLiteral("held"));
    const OwnFileLock tried = takeWithin(lock, 30ms, {});
    EXPECT_EQ(tried.state(), OwnFileLock::State::busy);

    // A taker with a long bound keeps trying while the holder holds, and gets the lock once it lets go.
    auto taking = std::async(std::launch::async, [&] {
        return OwnFileLock::take(lock, std::chrono::milliseconds(test::scaledMs(20000)));
    });
    EXPECT_EQ(taking.wait_for(50ms), std::future_status::timeout) << "still trying while the lock is held";
    holder.release();
    OwnFileLock taken = taking.get();
    EXPECT_TRUE(taken.isHeld()) << taken.problem().toStdString();
    taken.release();

    test::OwnLockHolder crashing(lock);
    ASSERT_EQ(crashing.state(), QStringLiteral("held"));
    crashing.crash();
    const OwnFileLock afterCrash = OwnFileLock::take(lock, 0ms);
    EXPECT_TRUE(afterCrash.isHeld()) << "a killed holder holds nothing: "
                                     << afterCrash.problem().toStdString();
}

}  // namespace
