#include "core/utils/regular_file.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/fifo_watchdog.h"
#include "support/without_permission_override.h"

using namespace zv;

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray native(const QString& file) { return QFile::encodeName(file); }
    void write(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void fifo(const char* name) { ASSERT_EQ(::mkfifo(native(path(name)).constData(), 0600), 0); }
    void link(const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, native(path(name)).constData()), 0);
    }
    void socketAt(const char* name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray where = native(path(name));
        ASSERT_LT(where.size(), qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
    }

    QTemporaryDir dir;
    int socket_ = -1;
};

// Whatever stands at the path, opening answers at once: a regular file (a link to one too) opens,
// anything else is refused naming its kind, and what cannot be opened gives the system's reason.
// Reading and appending meet the same kinds.
TEST_F(RegularFileTest, EachKindOfFileOpensOrIsRefusedNamingItWithoutWaiting) {
    write("plain", "bytes");
    fifo("fifo");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    socketAt("socket");
    link("plain", "link-to-plain");
    link("fifo", "link-to-fifo");
    link("/dev/zero", "link-to-zero");
    link("loop", "loop");
    link("nowhere", "dangling");
    write("locked", "secret");
    ASSERT_TRUE(QFile::setPermissions(path("locked"), {}));

    enum class Outcome { opens, missing, refused, fails };
    const struct {
        const char* name;
        Outcome outcome;
        QString problem;
        std::optional<QString> kind;  // what a look without opening names
    } cases[] = {
        {"plain", Outcome::opens, {}, {}},
        {"link-to-plain", Outcome::opens, {}, {}},
        {"missing", Outcome::missing, "No such file or directory", {}},
        {"dangling", Outcome::missing, "No such file or directory", {}},
        {"plain/inside", Outcome::missing, "Not a directory", {}},
        {"fifo", Outcome::refused, "it is a named pipe (FIFO), not a regular file", "a named pipe (FIFO)"},
        {"link-to-fifo", Outcome::refused, "it is a named pipe (FIFO), not a regular file",
         "a named pipe (FIFO)"},
        {"folder", Outcome::refused, "it is a folder, not a regular file", "a folder"},
        {"socket", Outcome::refused, "it is a socket, not a regular file", "a socket"},
        {"link-to-zero", Outcome::refused, "it is a character device, not a regular file",
         "a character device"},
        // Not missing: appending would otherwise make a file in place of the link.
        {"loop", Outcome::refused, "it is a symbolic-link loop, not a regular file", "a symbolic-link loop"},
        {"loop/inside", Outcome::refused, "it is a symbolic-link loop, not a regular file",
         "a symbolic-link loop"},
        {"locked", Outcome::fails, "Permission denied", {}},
    };
    const QStringList fifos{path("fifo")};
    const test::WithoutPermissionOverride asUser;
    ASSERT_TRUE(asUser.active());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool appending : {false, true}) {
            SCOPED_TRACE(appending ? "appending" : "reading");
            // Appending creates a missing file: a missing one only tells for reading.
            if (appending && c.outcome == Outcome::missing) continue;
            const test::FifoWatchdog watchdog(fifos, std::string("opening ") + c.name);
            RegularFile file = appending ? RegularFile::openForAppending(path(c.name))
                                         : RegularFile::openForReading(path(c.name));
            EXPECT_EQ(file.isOpen(), c.outcome == Outcome::opens);
            EXPECT_EQ(file.isMissing(), c.outcome == Outcome::missing);
            EXPECT_EQ(file.isRefused(), c.outcome == Outcome::refused);
            EXPECT_EQ(file.problem(), c.problem);
            EXPECT_EQ(file.refusedKind(), c.kind.value_or(QString()));
            EXPECT_EQ(file.descriptor() >= 0, file.isOpen());
        }
        EXPECT_EQ(RegularFile::nonRegularKind(path(c.name)), c.kind);
    }
    struct stat loopInfo {};
    ASSERT_EQ(::lstat(native(path("loop")).constData(), &loopInfo), 0);
    EXPECT_TRUE(S_ISLNK(loopInfo.st_mode)) << "the loop is left as it is, also by appending";
    // A regular file is read as it is, and its descriptor no longer held to not blocking.
    RegularFile plain = RegularFile::openForReading(path("link-to-plain"));
    EXPECT_EQ(plain.size(), 5);
    EXPECT_EQ(::fcntl(plain.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(plain.readAll(5), QByteArray("bytes"));

    // A link refused as a link, whatever it points to.
    RegularFile refusedLink = RegularFile::openForReading(path("link-to-plain"), RegularFile::Links::refuse);
    EXPECT_TRUE(refusedLink.isRefused());
    EXPECT_EQ(refusedLink.problem(), "it is a symbolic link, not a regular file");
    EXPECT_EQ(RegularFile::nonRegularKind(path("link-to-plain"), RegularFile::Links::refuse),
              QString("a symbolic link"));
}

// A FIFO with a reader at its other end is still refused for appending: nothing reaches the reader.
TEST_F(RegularFileTest, AFifoWithAReaderGetsNothingAppended) {
    fifo("fifo");
    const int reader = ::open(native(path("fifo")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    RegularFile file = RegularFile::openForAppending(path("fifo"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.append("a line\n"));
    char buffer[16];
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing written";
    ::close(reader);
}

// Reading stops one byte past the bound: a file over it, or one that grew past it after it was
// opened, is refused as too large, and the bound itself is read whole.
TEST_F(RegularFileTest, ReadingIsBoundedAlsoForAFileThatGrowsAfterItWasOpened) {
    write("exact", QByteArray(4096, 'x'));
    RegularFile exact = RegularFile::openForReading(path("exact"));
    EXPECT_EQ(exact.readAll(4096).value_or(QByteArray()).size(), 4096);

    RegularFile over = RegularFile::openForReading(path("exact"));
    EXPECT_EQ(over.readAll(4095), std::nullopt);
    EXPECT_TRUE(over.isTooLarge());
    EXPECT_EQ(over.problem(), "it is larger than 4095 bytes");

    write("growing", "small");
    RegularFile growing = RegularFile::openForReading(path("growing"));
    ASSERT_EQ(growing.size(), 5);
    RegularFile appender = RegularFile::openForAppending(path("growing"));
    ASSERT_TRUE(appender.append(QByteArray(10000, 'y')));
    EXPECT_EQ(growing.readAll(100), std::nullopt);
    EXPECT_TRUE(growing.isTooLarge());
}

// Appending creates a missing file and adds to the end of an existing one.
TEST_F(RegularFileTest, AppendingCreatesAndAddsToTheEnd) {
    {
        RegularFile file = RegularFile::openForAppending(path("log"));
        ASSERT_TRUE(file.isOpen()) << file.problem().toStdString();
        EXPECT_TRUE(file.append("one\n"));
    }
    RegularFile again = RegularFile::openForAppending(path("log"));
    EXPECT_TRUE(again.append("two\n"));
    EXPECT_EQ(RegularFile::openForReading(path("log")).readAll(100), QByteArray("one\ntwo\n"));
}

}  // namespace
