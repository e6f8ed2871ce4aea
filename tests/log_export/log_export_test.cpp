// The log file source, the export use case with its archive read back, and the logger's flush and
// rotation hold around it.
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/file_utils.h"
#include "features/log_export/data/datasources/io_application_log_file_source.h"
#include "features/log_export/data/services/libarchive_application_log_archive_writer.h"
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "zip_reading.h"

namespace zv {
namespace {

using test::await;

// The second is even on purpose for the DOS stamp, which stores halves: 8 / 2 = 4 loses nothing.
const QDateTime kExportTime(QDate(2026, 3, 4), QTime(5, 6, 8));

// A file that cannot be opened reads as empty, so a comparison with known text also fails when the
// file is missing.
QByteArray readAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content. A failed ASSERT ends this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Names in the folder other than the ones given: what a failed write would leave behind.
QStringList strayFiles(const QString& folder, const QStringList& expected) {
    QStringList stray;
    // Hidden names are listed too, since a temporary file may begin with a dot. A folder that does
    // not exist gives an empty list.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (!expected.contains(name)) stray << name;
    }
    return stray;
}

// Wires a real logger, source, writer and use case to one temporary folder and one manual clock,
// so that what the logger flushes is what the source lists and the use case archives.
class LogExportTest : public ::testing::Test {
public:  // the cases' spoilers reach into it
    // The path lambdas are called later and look the folder up through this. The logger is built
    // before the use case, which takes a reference to it, and is not initialized here: tests that
    // need its entries do that themselves.
    LogExportTest() {
        AppLogger::Options options;
        options.clock = &clock;
        options.flushPeriodMs = 3600 * 1000;  // only the export flushes
        options.directoryResolver = [this] { return logDir(); };
        // Empty sinks keep the logger's output off the console during the tests.
        options.developerLog = [](const LogEntry&) {};
        options.printer = [](const QString&) {};
        logger = std::make_unique<AppLogger>(std::move(options));
        source = std::make_unique<IoApplicationLogFileSource>([this] { return logDir(); });
        useCase = std::make_unique<ExportApplicationLogsUseCase>(
            *source, [this] { return documents(); }, clock, *logger, writer);
    }

    // These helpers just build paths. Neither folder is created by them, which lets tests check
    // what happens when one is missing.
    QString logDir() const { return tmp.path() + QStringLiteral("/logs"); }
    QString documents() const { return tmp.path() + QStringLiteral("/Documents"); }
    QString logPath(const QString& name) const { return logDir() + QLatin1Char('/') + name; }
    void makeLogs(const QList<std::pair<QString, QByteArray>>& files) {
        QDir().mkpath(logDir());
        for (const auto& [name, bytes] : files) writeFile(logPath(name), bytes);
    }
    // await rethrows what the export threw, so callers can catch its errors directly. No left-out
    // files are passed on this route.
    QString exportTo(const QString& folder, const QString& name, const QList<ApplicationLogFile>& files) {
        return await(useCase->exportLogs(folder, name, files));
    }

    // The order counts: members are destroyed from the bottom up, so the use case goes before the
    // writer, source, logger and clock it was given, and the temporary folder goes last.
    QTemporaryDir tmp;
    ManualClock clock{kExportTime};
    std::unique_ptr<AppLogger> logger;
    std::unique_ptr<IoApplicationLogFileSource> source;
    LibarchiveApplicationLogArchiveWriter writer;
    std::unique_ptr<ExportApplicationLogsUseCase> useCase;
    test::LogCapture logs;
};

// Fills one folder with real logs, an unrelated file and several kinds of impostor, then checks
// the plain listing and the detailed one against each other.
TEST_F(LogExportTest, TheSourceListsTheFolderOwnLogFilesByNameAndPassesLinksOver) {
    EXPECT_TRUE(await(source->listLogFiles()).isEmpty()) << "no folder yet: nothing found, no failure";

    // Written out of order, so the sorted result below cannot come from the order of creation.
    // notes.txt has no log name and must appear in neither list.
    makeLogs({{"app.log", "a"},
              {"app.log.2", "2"},
              {"app.log.1", "1"},
              {"journal-é.log", "j"},
              {"Zeta.log", "z"},
              {"notes.txt", "n"},
              {".hidden.log", "h"}});
    // A folder whose name fits a log.
    QDir().mkpath(logPath("folder.log"));
    writeFile(tmp.path() + QStringLiteral("/secret.txt"), "outside");
    // One link leads out of the log folder and the next to a real log inside it. Both are left
    // out, so it is being a link that counts, not where it leads.
    ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/secret.txt"), logPath("link.log")));
    ASSERT_TRUE(QFile::link(logPath("app.log"), logPath("app.log.3")));

    // Opening a FIFO for reading normally blocks until a writer appears, so the source has to
    // learn what it is without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath("app.log.4")).constData(), 0600), 0);
    // A relative link that names itself: following it can never reach a file, yet it has to be
    // reported as a link and not fail the listing.
    ASSERT_TRUE(QFile::link(QStringLiteral("app.log.5"), logPath("app.log.5")));

    QStringList names;
    for (const ApplicationLogFile& file : await(source->listLogFiles())) {
        names << file.name;
        EXPECT_EQ(file.path, logPath(file.name));
    }
    // The order goes by character code: the dot comes before "Z", and upper case before lower
    // case, so Zeta.log stands ahead of app.log.
    EXPECT_EQ(names,
              (QStringList{".hidden.log", "Zeta.log", "app.log", "app.log.1", "app.log.2", "journal-é.log"}));
    // What reads as a log but is none is named, with what it is, never read.
    const ApplicationLogListing listing = await(source->listLogFolder());
    EXPECT_EQ(listing.files.size(), names.size());
    EXPECT_EQ(listing.leftOut, (QList<LeftOutLogFile>{{"app.log.3", "a symbolic link"},
                                                      {"app.log.4", "a named pipe (FIFO)"},
                                                      {"app.log.5", "a symbolic link"},
                                                      {"folder.log", "a folder"},
                                                      {"link.log", "a symbolic link"}}));
    QFile::remove(logPath("app.log.4"));

    QFile::remove(logPath("link.log"));
    // A path that is a regular file is an error, unlike a folder that does not exist yet, which
    // gives an empty list.
    IoApplicationLogFileSource notAFolder([this] { return logPath("app.log"); });
    EXPECT_THROW(await(notAFolder.listLogFiles()), FileSystemException);
    // The return type is spelled out because the body just throws; without it the lambda would be
    // deduced to return void.
    IoApplicationLogFileSource noHome(
        []() -> QString { throw StateError("HOME environment variable not found."); });
    try {
        await(noHome.listLogFiles());
        FAIL() << "a folder that cannot be found fails the listing";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Bad state: HOME environment variable not found."));
    }
}

TEST_F(LogExportTest, DefaultsProposeTheDocumentsFolderAStampWithoutColonsAndTheFiles) {
    makeLogs({{"app.log", "a"}});
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath("app.log.1")).constData(), 0600), 0);
    // Assigned into the same clock object the use case was built with, so the new time applies
    // without rebuilding anything.
    clock = ManualClock(QDateTime(QDate(2026, 11, 30), QTime(23, 59, 58, 765)));
    const ApplicationLogExportDefaults defaults = await(useCase->loadDefaults());
    EXPECT_EQ(defaults.directoryPath, documents());
    // 23:59:58.765 becomes 23-59-58: the colons turn into dashes and the milliseconds are dropped.
    EXPECT_EQ(defaults.fileName, QStringLiteral("ZantriViewer_logs_2026-11-30T23-59-58.zip"));
    // The FIFO is listed apart from the files, so a dialog can name it without offering it for
    // export.
    EXPECT_EQ(defaults.logFiles, (QList<ApplicationLogFile>{{"app.log", logPath("app.log")}}));
    EXPECT_EQ(defaults.logDirectoryPath, logDir());
    EXPECT_EQ(defaults.leftOut, (QList<LeftOutLogFile>{{"app.log.1", "a named pipe (FIFO)"}}));

    // The export names what it left out in the log.
    const QString target =
        await(useCase->exportLogs(documents(), "bundle", defaults.logFiles, defaults.leftOut));
    const auto warnings = logs.withMessage(
        "Left out, as they are no regular files: app.log.1 (a named pipe (FIFO)); they are not in the "
        "archive");
    // One warning for the whole export. It carries the archive's path as a value, so that the
    // entry can be matched to its export.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    EXPECT_EQ(warnings[0].value("outputPath"), QVariant(target));
}

// Reads the archive back at the level of its ZIP headers, since a plain unpack would not show a
// wrong flag, mode or time stamp.
TEST_F(LogExportTest, TheArchiveHoldsEveryFileInOrderAsDeflatedUtf8EntriesOfMode0644StampedNow) {
    // 39 bytes repeated 20000 times make 780,000 bytes; the size check further down wants the
    // archive below a tenth of that, 78,000.
    const QByteArray big = QByteArray("2026-03-04T05:06:07.089 | INFO  | Line\n").repeated(20000);
    makeLogs({{"app.log", big}, {"app.log.1", "rotated\n"}, {"journal-é.log", "é\n"}, {"odd\\name.log", ""}});
    // journal-é.log stands before app.log.1, which is not the sorted order, so the archive must
    // follow the caller's list.
    const QList<ApplicationLogFile> files{{"app.log", logPath("app.log")},
                                          {"journal-é.log", logPath("journal-é.log")},
                                          {"app.log.1", logPath("app.log.1")},
                                          {"odd\\name.log", logPath("odd\\name.log")}};
    // Neither level of this folder exists yet, so the export has to create both. The blanks put
    // around the folder and the name must be trimmed away.
    const QString folder = tmp.path() + QStringLiteral("/new/nested");
    const QString path =
        exportTo(QStringLiteral("  ") + folder + QStringLiteral(" "), QStringLiteral(" logs "), files);
    EXPECT_EQ(path, folder + QStringLiteral("/logs.zip"));

    QString error;
    const QList<test::ZipEntryFacts> entries = test::readZipEntries(path, &error);
    ASSERT_EQ(entries.size(), 4) << error.toStdString();
    // A backslash is an ordinary character in a Linux file name, but the entry gets an underscore
    // in its place.
    const QList<QByteArray> expectedNames{"app.log", QStringLiteral("journal-é.log").toUtf8(), "app.log.1",
                                          "odd_name.log"};
    const QList<QByteArray> expectedBytes{big, "é\n", "rotated\n", ""};
    // DOS time: local time, seconds halved.
    const quint16 dosTime = quint16(5 << 11 | 6 << 5 | 8 / 2);
    // The year counts from 1980 and starts at bit 9, the month at bit 5, with the day below: 46, 3
    // and 4 give 23552 + 96 + 4 = 23652.
    const quint16 dosDate = quint16((2026 - 1980) << 9 | 3 << 5 | 4);
    for (int i = 0; i < entries.size(); ++i) {
        const test::ZipEntryFacts& e = entries[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(e.name, expectedNames[i]);
        EXPECT_EQ(e.method, 8) << "deflate";
        // The cast is needed because char may be signed, and bytes from 0x80 up would then compare
        // as negative. An ASCII name reads the same either way, so the flag is required just for
        // the others.
        const bool ascii =
            std::all_of(e.name.begin(), e.name.end(), [](char ch) { return uchar(ch) < 0x80; });
        if (!ascii) EXPECT_TRUE(e.flags & 0x0800) << "UTF-8 name flag";
        // The high byte names the system whose attributes follow; 3 is Unix. Without it an
        // unpacker need not read the upper half of the attributes as a file mode.
        EXPECT_EQ(e.madeBy >> 8, 3) << "Unix attributes";
        EXPECT_EQ(e.externalAttributes >> 16, quint32(S_IFREG | 0644));
        // The stamp is the time of the export from the manual clock, not the time at which the log
        // files were written.
        EXPECT_EQ(e.dosTime, dosTime);
        EXPECT_EQ(e.dosDate, dosDate);
        EXPECT_EQ(e.bytes, expectedBytes[i]);
    }
    EXPECT_LT(QFileInfo(path).size(), big.size() / 10) << "compressed";
    // The hold on rotation must end with the export, or the logger could not rotate its files
    // afterwards.
    EXPECT_FALSE(logger->isRotationHeld());

    const auto written = logs.withTag(QStringLiteral("Diagnostics"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].message, QStringLiteral("Exported 4 application log files."));
    EXPECT_EQ(written[0].value(QStringLiteral("outputPath")), QVariant(path));
}

// Checks the naming rule on its own first, then that a typed name without the extension lands on
// the existing archive and replaces it.
TEST_F(LogExportTest, TheNameGetsZipUnlessItEndsWithItAndAnArchiveOfThatNameIsReplaced) {
    struct Case {
        QString given;
        QString expected;
    };
    // The match is exact and looks at the end: "logs.ZIP" and "logs.zip.bak" both get another
    // ".zip". Blanks are trimmed before the comparison. Three dots are a valid name and become
    // "....zip".
    const QList<Case> cases{{"logs", "logs.zip"},
                            {"logs.zip", "logs.zip"},
                            {" logs.zip\t", "logs.zip"},
                            {"logs.ZIP", "logs.ZIP.zip"},
                            {"logs.zip.bak", "logs.zip.bak.zip"},
                            {"...", "....zip"}};
    for (const Case& c : cases) EXPECT_EQ(ExportApplicationLogsUseCase::archiveFileName(c.given), c.expected);

    makeLogs({{"app.log", "fresh"}});
    QDir().mkpath(documents());
    writeFile(documents() + QStringLiteral("/logs.zip"), "an older archive");
    const QString path = exportTo(documents(), QStringLiteral("logs"), {{"app.log", logPath("app.log")}});
    QString error;
    const auto entries = test::readZipEntries(path, &error);
    ASSERT_EQ(entries.size(), 1) << error.toStdString();
    EXPECT_EQ(entries[0].bytes, "fresh");
    EXPECT_EQ(strayFiles(documents(), {"logs.zip"}), QStringList{});
}

// Documents is deliberately not created here, so its absence at the end proves that each refusal
// came before anything was written.
TEST_F(LogExportTest, RefusalsNameWhatIsMissingAndWriteNothing) {
    makeLogs({{"app.log", "a"}});
    const QList<ApplicationLogFile> one{{"app.log", logPath("app.log")}};
    // name labels the row in a failure message; text is the complete error as errorText() gives
    // it.
    struct Case {
        const char* name;
        QString folder;
        QString fileName;
        QList<ApplicationLogFile> files;
        QString text;
    };
    // A blank folder and a blank name share this one message.
    const QString required =
        QStringLiteral("Invalid argument(s): Export location and file name are required.");
    // A typed name that is refused says why in the user's words, without a programmer's prefix.
    const QString slash = QStringLiteral(
        "The file name cannot contain \"/\". Type only the archive's name, such as \"logs.zip\", and choose "
        "its folder under Location.");
    const QString dots = QStringLiteral(
        "\".\" and \"..\" name folders, not files. Type the archive's name, such as \"logs.zip\".");
    // " .. " is refused like "..", so the name is trimmed before it is checked. The slash rule
    // covers a path down into a subfolder as well as one that leads out.
    const QList<Case> cases{
        {"no files", documents(), "a.zip", {}, "Bad state: No log files found to export."},
        {"blank folder", " \t", "a.zip", one, required},
        {"blank name", documents(), "  ", one, required},
        {"name with a slash", documents(), "../escape.zip", one, slash},
        {"name that is a folder path", documents(), "sub/a.zip", one, slash},
        {"dot", documents(), ".", one, dots},
        {"dot dot", documents(), " .. ", one, dots},
    };
    // The rows end in errors of different kinds, some with a prefix and some without, so the
    // common base type is caught and the text tells them apart.
    for (const Case& c : cases) {
        try {
            exportTo(c.folder, c.fileName, c.files);
            ADD_FAILURE() << c.name << ": export must fail";
        } catch (const AppError& e) {
            EXPECT_EQ(errorText(e), c.text) << c.name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(documents())) << "nothing was created for a refused export";
    // This is where "../escape.zip" would have landed, one level above Documents.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/escape.zip")));
}

// app.log stays readable and app.log.1 is spoiled, so one bad file must fail the whole export and
// not yield an archive that lacks an entry.
TEST_F(LogExportTest, AFileThatCannotBeReadLeavesNoArchiveAndTheEarlierOneStays) {
    struct Case {
        const char* name;
        std::function<void(LogExportTest&)> spoil;  // makes app.log.1 unreadable for the export
        QString why;
    };
    // The why texts separate a missing file, reported in the system's words, from one of the wrong
    // kind, where the message says what stands there instead.
    const QList<Case> cases{
        {"gone since it was listed", [](LogExportTest& t) { QFile::remove(t.logPath("app.log.1")); },
         "Cannot open file: No such file or directory"},
        {"replaced by a link to a file elsewhere",
         [](LogExportTest& t) {
             QFile::remove(t.logPath("app.log.1"));
             writeFile(t.tmp.path() + QStringLiteral("/elsewhere.txt"), "not a log");
             QFile::link(t.tmp.path() + QStringLiteral("/elsewhere.txt"), t.logPath("app.log.1"));
         },
         "Cannot open file: it is a symbolic link, not a regular file"},
        {"replaced by a folder",
         [](LogExportTest& t) {
             QFile::remove(t.logPath("app.log.1"));
             QDir().mkpath(t.logPath("app.log.1"));
         },
         "Cannot open file: it is a folder, not a regular file"},
        {"replaced by a FIFO",
         [](LogExportTest& t) {
             QFile::remove(t.logPath("app.log.1"));
             ::mkfifo(QFile::encodeName(t.logPath("app.log.1")).constData(), 0600);
         },
         "Cannot open file: it is a named pipe (FIFO), not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the last case left under app.log.1. Writing over it would fail on a folder,
        // follow a link to the file elsewhere, or block on a FIFO with no reader.
        QDir(logDir()).removeRecursively();
        makeLogs({{"app.log", "a"}, {"app.log.1", "b"}});
        QDir().mkpath(documents());
        writeFile(documents() + QStringLiteral("/logs.zip"), "the earlier archive");
        // Listed before the spoiling, as a user's dialog would hold a listing that has since gone
        // out of date.
        const QList<ApplicationLogFile> files{{"app.log", logPath("app.log")},
                                              {"app.log.1", logPath("app.log.1")}};
        c.spoil(*this);
        try {
            exportTo(documents(), QStringLiteral("logs.zip"), files);
            ADD_FAILURE() << "export must fail";
        } catch (const FileSystemException& e) {
            EXPECT_EQ(e.message(), c.why);
            // The path points at the log that could not be read, not at the archive.
            EXPECT_EQ(e.path(), logPath("app.log.1"));
        }
        EXPECT_EQ(readAllOf(documents() + QStringLiteral("/logs.zip")), "the earlier archive");
        EXPECT_EQ(strayFiles(documents(), {"logs.zip"}), QStringList{}) << "no half-written file";
        // The hold has to end on the failure path too.
        EXPECT_FALSE(logger->isRotationHeld());
    }
}

// A full disk is named as the system names it, not "Unknown error", and is no success: writes are
// checked as they happen. /dev/full refuses every write with ENOSPC, as a full disk does.
TEST_F(LogExportTest, AFullDiskSaysNoSpaceLeftAndKeepsTheEarlierArchive) {
    makeLogs({{"app.log", QByteArray(300 * 1024, 'x') + "tail"}});
    QDir().mkpath(documents());
    writeFile(documents() + QStringLiteral("/logs.zip"), "the earlier archive");
    const QString temporary = documents() + QStringLiteral("/.logs.zip.test");
    // Replaces the step that opens the temporary file. The descriptor it returns and the path it
    // reports are unrelated here: the writes go to /dev/full, while the reported path names a real
    // empty file whose removal can be checked.
    LibarchiveApplicationLogArchiveWriter fullDisk([temporary](const QString&, QString* path) {
        // The path stands for the temporary file, removed after the failure like a real one.
        QFile(temporary).open(QIODevice::WriteOnly);
        *path = temporary;
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    });
    // Shares the fixture's logger, so the rotation check at the end also covers this use case.
    ExportApplicationLogsUseCase onFullDisk(
        *source, [this] { return documents(); }, clock, *logger, fullDisk);
    try {
        await(onFullDisk.exportLogs(documents(), QStringLiteral("logs.zip"),
                                    {{"app.log", logPath("app.log")}}));
        ADD_FAILURE() << "an export to a full disk must fail";
    } catch (const FileSystemException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No space left on device"));
        // The error names the archive the user asked for, not the temporary file that the write
        // failed on.
        EXPECT_EQ(e.path(), documents() + QStringLiteral("/logs.zip"));
    }
    EXPECT_EQ(readAllOf(documents() + QStringLiteral("/logs.zip")), "the earlier archive");
    EXPECT_EQ(strayFiles(documents(), {"logs.zip"}), QStringList{}) << "the temporary file is gone";
    EXPECT_FALSE(logger->isRotationHeld());
}

// Calls the static writing step directly on this thread, with no use case around it, so the
// request must be filled in by hand.
TEST_F(LogExportTest, ACancelledWriteLeavesTheEarlierArchiveAndNothingElse) {
    makeLogs({{"app.log", "a"}});
    QDir().mkpath(documents());
    writeFile(documents() + QStringLiteral("/logs.zip"), "the earlier archive");
    ApplicationLogArchiveRequest request;
    request.folder = documents();
    request.target = documents() + QStringLiteral("/logs.zip");
    request.entries = {{"app.log", logPath("app.log")}};
    request.modified = kExportTime;
    // The request carries the hold, which ties its lifetime to that of the request. The use case
    // normally supplies it.
    request.rotationHold.emplace(logger->holdRotation());
    // Set before the write begins, so the result does not depend on timing.
    const std::atomic<bool> cancelled{true};
    try {
        LibarchiveApplicationLogArchiveWriter::writeArchive(request, cancelled);
        ADD_FAILURE() << "a cancelled write must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Bad state: The export was cancelled."));
    }
    EXPECT_EQ(readAllOf(request.target), "the earlier archive");
    EXPECT_EQ(strayFiles(documents(), {"logs.zip"}), QStringList{});
}

// Uses the logger's own queue: with a flush period of an hour, anything that reaches the disk here
// was flushed by the use case.
TEST_F(LogExportTest, TheLoggerIsFlushedBeforeTheListingAndBeforeTheExport) {
    logger->initialize();
    ASSERT_FALSE(QFile::exists(logPath("app.log"))) << "the first entries are still queued";
    // app.log does not exist until the queue is flushed, so a listing made before the flush would
    // come back empty.
    const ApplicationLogExportDefaults defaults = await(useCase->loadDefaults());
    EXPECT_EQ(defaults.logFiles, (QList<ApplicationLogFile>{{"app.log", logPath("app.log")}}));

    // Logged after the listing was taken. The listing holds paths, not contents, so the entry
    // still reaches the archive if the export flushes first. The address includes a user and
    // password to show that they are masked in the file.
    logger->log(QStringLiteral("rtsp://admin:pw@127.0.0.1/s is the newest entry"), QStringLiteral("Test"),
                LogLevel::info);
    ASSERT_GT(logger->queueLength(), 0) << "still queued: the flush timer has not run";
    // Uses the earlier listing on purpose, as a dialog that has been open for a while would.
    const QString path = exportTo(documents(), QStringLiteral("logs"), defaults.logFiles);
    QString error;
    const auto entries = test::readZipEntries(path, &error);
    ASSERT_EQ(entries.size(), 1) << error.toStdString();
    EXPECT_EQ(entries[0].name, "app.log");
    EXPECT_TRUE(entries[0].bytes.contains("Logging configuration:"));
    EXPECT_TRUE(entries[0].bytes.contains("rtsp://***@127.0.0.1/s is the newest entry"));
    EXPECT_FALSE(entries[0].bytes.contains("pw@"));
    EXPECT_EQ(logger->queueLength(), 0);
}

// Records what the logger looked like when the archive was asked for.
class ObservingArchiveWriter : public ApplicationLogArchiveWriter {
public:
    explicit ObservingArchiveWriter(AppLogger& logger) : logger_(logger) {}
    // Copies what the test needs, because the request and the rotation hold inside it are gone
    // once the write is over. Nothing is read from or written to disk.
    QCoro::Task<void> write(ApplicationLogArchiveRequest request) override {
        heldWhileWriting = logger_.isRotationHeld();
        queuedWhenWriting = logger_.queueLength();
        entries = request.entries;
        modified = request.modified;
        co_return;
    }
    // The write ends at once, so there is nothing to stop.
    void cancel() override {}

    bool heldWhileWriting = false;
    // Starts at -1 so that a write that never happened differs from an empty queue, which is 0.
    int queuedWhenWriting = -1;
    QList<ApplicationLogArchiveEntry> entries;
    QDateTime modified;

private:
    AppLogger& logger_;
};

TEST_F(LogExportTest, RotationIsHeldForTheWriteAndEndsWithIt) {
    logger->initialize();
    // Puts an entry in the queue, so that finding 0 during the write shows that a flush came
    // first.
    logger->log(QStringLiteral("queued"), QStringLiteral("Test"), LogLevel::info);
    ObservingArchiveWriter observing(*logger);
    ExportApplicationLogsUseCase observed(
        *source, [this] { return documents(); }, clock, *logger, observing);
    // Moves the time from 05:06:08 to 05:06:09.500, so the stamp must be taken when the export
    // runs and not when the use case is built.
    clock.advance(1500);
    // No such file exists. The observing writer opens nothing, so this passes as long as the use
    // case leaves the reading to the writer.
    await(observed.exportLogs(documents(), QStringLiteral("x"), {{"a\\b.log", logPath("a\\b.log")}}));
    EXPECT_TRUE(observing.heldWhileWriting);
    EXPECT_EQ(observing.queuedWhenWriting, 0);
    ASSERT_EQ(observing.entries.size(), 1);
    // The backslash is already replaced in the request, so this is done by the use case and not by
    // the archive library.
    EXPECT_EQ(observing.entries[0].name, QStringLiteral("a_b.log"));
    EXPECT_EQ(observing.modified, kExportTime.addMSecs(1500));
    EXPECT_FALSE(logger->isRotationHeld()) << "the request and its hold are gone with the write";
}

}  // namespace
}  // namespace zv
