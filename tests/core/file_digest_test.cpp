#include "core/utils/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/async/cancel_token.h"
#include "support/held_thread_pool.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// A file of `size` bytes of holes in dir: large, yet nothing is written to the disk. Empty when it
// cannot be made.
QString fileOfHoles(const QTemporaryDir& dir, qint64 size) {
    const QString path = dir.filePath(QStringLiteral("large.img"));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size) ? path : QString();
}

// The digest of size zero bytes, the content of a file of holes.
QString zerosDigest(qint64 size) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray chunk(1024 * 1024, '\0');
    for (qint64 left = size; left > 0; left -= chunk.size())
        hash.addData(QByteArrayView(chunk.constData(), std::min<qint64>(left, chunk.size())));
    return QString::fromLatin1(hash.result().toHex());
}

// A large file's digest is read on the pool, never on the caller's thread: while every thread of
// the pool is held the caller's task waits and its event loop goes on turning; released, the
// digest is the file's.
TEST(FileDigest, ALargeFileIsHashedOffTheCallersThreadWhileItsEventLoopTurns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kSize = qint64(32) * 1024 * 1024;
    const QString path = fileOfHoles(dir, kSize);
    ASSERT_FALSE(path.isEmpty());
    test::HeldThreadPool pool;
    ASSERT_TRUE(pool.isHeld());
    auto hashing = sha256HexOffThread(RegularFile::openForReading(path));
    EXPECT_FALSE(hashing.isReady()) << "the caller's thread read the file";
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    EXPECT_TRUE(test::waitUntil([&] { return turns >= 3; }));
    EXPECT_FALSE(hashing.isReady());
    pool.release();
    const FileDigest digest = test::await(std::move(hashing));
    EXPECT_EQ(digest.hex, zerosDigest(kSize));
    EXPECT_EQ(digest.problem, QString());
}

// What hashing meets is told as the plain read tells it: a file over the bound, or nothing open.
TEST(FileDigest, AFileOverItsBoundOrNotOpenHasNoDigestAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ten"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("0123456789") == 10);
    }
    const FileDigest over = test::await(sha256HexOffThread(RegularFile::openForReading(path), 9));
    EXPECT_EQ(over.hex, std::nullopt);
    EXPECT_EQ(over.problem, QStringLiteral("it is larger than 9 bytes"));
    const FileDigest exact = test::await(sha256HexOffThread(RegularFile::openForReading(path), 10));
    EXPECT_EQ(exact.hex, QString::fromLatin1(
                             QCryptographicHash::hash("0123456789", QCryptographicHash::Sha256).toHex()));

    const FileDigest folder = test::await(sha256HexOffThread(RegularFile::openForReading(dir.path())));
    EXPECT_EQ(folder.hex, std::nullopt);
    EXPECT_EQ(folder.problem, QStringLiteral("it is a folder, not a regular file"));
}

// A caller that stops waiting (it cancels) is answered at once, while the worker has not even begun,
// and the worker, once it runs, reads nothing of the file. The test holds a second descriptor of
// the worker's open file: the offset they share tells how far the worker read.
TEST(FileDigest, ACancelEndsTheWaitAtOnceAndTheWorkerReadsNoFurther) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kSize = qint64(64) * 1024 * 1024;
    const QString path = fileOfHoles(dir, kSize);
    ASSERT_FALSE(path.isEmpty());
    RegularFile file = RegularFile::openForReading(path);
    ASSERT_TRUE(file.isOpen());
    const int shared = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(shared, 0);
    test::HeldThreadPool pool;
    ASSERT_TRUE(pool.isHeld());
    auto cancel = std::make_shared<CancelToken>();
    auto hashing = sha256HexOffThread(std::move(file), kSize, cancel);
    EXPECT_FALSE(hashing.isReady());
    cancel->cancel();
    // Still held: the worker cannot have answered.
    const FileDigest digest = test::await(std::move(hashing));
    EXPECT_EQ(digest.hex, std::nullopt);
    EXPECT_EQ(digest.problem, QStringLiteral("the reading was stopped"));
    pool.release();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(::lseek(shared, 0, SEEK_CUR), 0) << "the worker read on after its caller stopped waiting";
    ::close(shared);
}

}  // namespace
