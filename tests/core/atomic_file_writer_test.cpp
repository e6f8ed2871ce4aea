/*
 * Checks that saving through AtomicFileWriter either replaces a file whole or leaves it as it was,
 * with no second file left beside it. The tests work in temporary folders, save through writeWhole
 * or through open, write and commit, then compare the returned reason, the content on disk or the
 * folder listing. Failures come from a lowered file size limit and from a folder that does not
 * exist.
 */
#include "core/utils/atomic_file_writer.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"

using namespace zv;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is merely empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QString kTooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));

}  // namespace

TEST(AtomicFileWriter, ReplacesTheEarlierFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.json");
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Much longer than the new text: an overwrite without truncation would leave 4998 of these
    // bytes behind the two new ones.
    earlier.write(QByteArray(5000, 'e'));
    earlier.close();

    EXPECT_EQ(AtomicFileWriter::writeWhole(path, "{}"), std::nullopt);
    EXPECT_EQ(readAll(path), "{}");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.json"});
}

// A write the disk refuses fails the save with the system's reason and leaves the earlier file as it
// was. The small case is the one a buffered save file got wrong: its bytes fit the buffer, the
// failure came only at the commit, and the commit still answered true with an empty file in place.
TEST(AtomicFileWriter, AWriteTheDiskRefusesFailsWithTheReasonAndKeepsTheEarlierFile) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
    };
    const QList<Case> cases{
        {"a few bytes", {QByteArray(100, 'n')}},
        {"more than a buffer", {QByteArray(100000, 'n')}},
        {"a stream whose later chunk fails",
         {QByteArray(10, 'a'), QByteArray(10, 'b'), QByteArray(100, 'c')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("EARLIER");
        earlier.close();

        bool committed = true;
        QString reason;
        {
            test::FileSizeLimit limit(32);
            // Skipping returns from the whole test, so the remaining cases are not run either.
            if (!limit.active()) GTEST_SKIP() << "the file size limit cannot be lowered here";
            if (c.chunks.size() == 1) {
                const auto error = AtomicFileWriter::writeWhole(path, c.chunks.front());
                committed = !error;
                reason = error.value_or(QString());
            } else {
                AtomicFileWriter writer(path);
                ASSERT_TRUE(writer.open());
                QList<bool> written;
                // With a limit of 32 bytes, the first two chunks reach 10 and 20 and fit; the
                // third would reach 120 and is refused.
                for (const QByteArray& chunk : c.chunks) written << writer.write(chunk);
                EXPECT_EQ(written, (QList<bool>{true, true, false})) << "each chunk whole, until the limit";
                // Commit is called despite the failed write: it must answer false, and the reason
                // must still be readable after it.
                committed = writer.commit();
                reason = writer.errorString();
            }
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, kTooLarge);
        EXPECT_EQ(readAll(path), "EARLIER");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"store.json"})
            << "nothing half-written";
    }
}

TEST(AtomicFileWriter, AFolderThatCannotHoldTheFileSaysWhy) {
    QTemporaryDir dir;
    const auto error = AtomicFileWriter::writeWhole(dir.filePath("missing/out.json"), "{}");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    // Qt gives this text when a device has no error set, so seeing it would mean the real cause
    // was lost.
    EXPECT_NE(*error, "Unknown error");
}
