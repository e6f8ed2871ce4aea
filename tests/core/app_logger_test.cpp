#include "core/utils/app_logger.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/utils/storage_problems.h"
#include "support/fifo_watchdog.h"
#include "support/private_home.h"
#include "support/test_support.h"

using namespace zv;

namespace {

const QDateTime kStart(QDate(2026, 3, 4), QTime(5, 6, 7, 89));

// The local file system with switchable failures.
class FlakyFileSystem : public LocalLogFileSystem {
public:
    int failAppends = 0;
    bool failSizeCheck = false;
    bool failRenames = false;
    int appendCalls = 0;

    bool append(const QString& path, const QByteArray& bytes, QString* error) override {
        ++appendCalls;
        if (failAppends > 0) {
            --failAppends;
            *error = QStringLiteral("No space left on device");
            return false;
        }
        return LocalLogFileSystem::append(path, bytes, error);
    }
    std::optional<qint64> fileSize(const QString& path, QString* error) override {
        if (failSizeCheck) {
            *error = QStringLiteral("stat failed");
            return std::nullopt;
        }
        return LocalLogFileSystem::fileSize(path, error);
    }
    bool rename(const QString& from, const QString& to, QString* error) override {
        if (failRenames) {
            *error = QStringLiteral("rename refused");
            return false;
        }
        return LocalLogFileSystem::rename(from, to, error);
    }
};

struct DevLine {
    QString message;
    int level;
    QString tag;
};

class LoggerTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    ManualClock clock{kStart};
    FlakyFileSystem fs;  // outlives every logger the test makes
    std::vector<QString> printed;
    std::vector<DevLine> devLines;
    std::function<QString()> resolver;
    std::unique_ptr<AppLogger> logger_;  // for cases whose helpers log through it

    QString logDir() const { return tmp.path() + QStringLiteral("/logs"); }
    QString logFile(int n = 0) const {
        return logDir() + QStringLiteral("/app.log") +
               (n ? QStringLiteral(".") + QString::number(n) : QString());
    }

    std::unique_ptr<AppLogger> makeLogger(int retryBaseMs = 100) {
        AppLogger::Options o;
        o.fileSystem = &fs;
        o.clock = &clock;
        o.flushPeriodMs = 3600 * 1000;  // flushes are driven by the test
        o.retryBaseDelayMs = retryBaseMs;
        o.directoryResolver = resolver ? resolver : [this] { return logDir(); };
        o.developerLog = [this](const LogEntry& e) {
            devLines.push_back({e.message(), logLevelValue(e.level()), e.tag()});
        };
        o.printer = [this](const QString& line) { printed.push_back(line); };
        return std::make_unique<AppLogger>(std::move(o));
    }

    QString readLog(int n = 0) const {
        QFile f(logFile(n));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    QStringList logLinesWithout(
        const QString& configLineMarker = QStringLiteral("Logging configuration:")) const {
        QStringList out;
        for (const QString& l : readLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!l.contains(configLineMarker)) out << l;
        }
        return out;
    }
    bool printedContains(const QString& text) const {
        return std::any_of(printed.begin(), printed.end(), [&](const QString& p) { return p == text; });
    }
};

QString head(LogLevel level, const QString& tag) {
    return QStringLiteral("2026-03-04T05:06:07.089 | ") + logLevelLabel(level).leftJustified(5) +
           QStringLiteral(" | ") + tag.leftJustified(25, QLatin1Char(' '), true) + QStringLiteral(" | ");
}

LogData numbered(int n) {
    LogData d;
    for (int i = 0; i < n; ++i) d.emplace_back(QStringLiteral("k%1").arg(i), i);
    return d;
}

QString pairs(int n) {
    QStringList p;
    for (int i = 0; i < n; ++i) p << QStringLiteral("k%1=%1").arg(i);
    return p.join(QStringLiteral(", "));
}

QString lines(int n, const QString& prefix = QStringLiteral("frame")) {
    QStringList l;
    for (int i = 1; i <= n; ++i) l << prefix + QString::number(i);
    return l.join(QLatin1Char('\n'));
}

}  // namespace

TEST(LogLineFormat, PinsLimitsAndLayout) {
    struct Case {
        const char* name;
        LogEntry entry;
        QString expected;
    };
    const QString m2000(2000, QLatin1Char('a'));
    const QString m2001(2001, QLatin1Char('b'));
    const QString e500(500, QLatin1Char('e'));
    const QString e501(501, QLatin1Char('f'));
    const QString tag25(25, QLatin1Char('T'));
    const QString tag26 = tag25 + QLatin1Char('X');
    const QString tagInfo = QStringLiteral("ThemeProvider");
    const std::vector<Case> cases{
        {"plain info line", LogEntry(QStringLiteral("Theme loaded"), LogLevel::info, tagInfo, kStart),
         QStringLiteral("2026-03-04T05:06:07.089 | INFO  | ThemeProvider             | Theme loaded\n")},
        {"message of 2000 kept", LogEntry(m2000, LogLevel::info, tagInfo, kStart),
         head(LogLevel::info, tagInfo) + m2000 + "\n"},
        {"message of 2001 cut", LogEntry(m2001, LogLevel::info, tagInfo, kStart),
         head(LogLevel::info, tagInfo) + m2001.left(1997) + "...\n"},
        {"tag of 25 kept", LogEntry("m", LogLevel::warning, tag25, kStart),
         QStringLiteral("2026-03-04T05:06:07.089 | WARN  | ") + tag25 + " | m\n"},
        {"tag of 26 cut", LogEntry("m", LogLevel::warning, tag26, kStart),
         QStringLiteral("2026-03-04T05:06:07.089 | WARN  | ") + tag25 + " | m\n"},
        {"20 data entries kept",
         LogEntry("m", LogLevel::info, "A", kStart, std::nullopt, std::nullopt, numbered(20)),
         head(LogLevel::info, "A") + "m | " + pairs(20) + "\n"},
        {"21 data entries limited",
         LogEntry("m", LogLevel::info, "A", kStart, std::nullopt, std::nullopt, numbered(21)),
         head(LogLevel::info, "A") + "m | " + pairs(20) + ", ...=1 more entries\n"},
        {"empty data map", LogEntry("m", LogLevel::info, "A", kStart, std::nullopt, std::nullopt, LogData{}),
         head(LogLevel::info, "A") + "m | \n"},
        {"data text forms",
         LogEntry("m", LogLevel::info, "A", kStart, std::nullopt, std::nullopt,
                  LogData{{"b", true}, {"d", 2.0}, {"n", QVariant()}, {"s", "x"}}),
         head(LogLevel::info, "A") + "m | b=true, d=2.0, n=null, s=x\n"},
        {"error of 500 kept", LogEntry("m", LogLevel::error, "A", kStart, e500),
         head(LogLevel::error, "A") + "m\n    ERROR: " + e500 + "\n"},
        {"error of 501 cut", LogEntry("m", LogLevel::error, "A", kStart, e501),
         head(LogLevel::error, "A") + "m\n    ERROR: " + e501.left(500) + "...\n"},
        {"stack without error not written",
         LogEntry("m", LogLevel::error, "A", kStart, std::nullopt, lines(3)),
         head(LogLevel::error, "A") + "m\n"},
        {"stack with error: five lines",
         LogEntry("m", LogLevel::error, "A", kStart, QStringLiteral("Bad state: x"), lines(12)),
         head(LogLevel::error, "A") + "m\n    ERROR: Bad state: x\n    STACK:\n    frame1\n    frame2\n    "
                                      "frame3\n    frame4\n    frame5\n"},
        {"data before error",
         LogEntry("m", LogLevel::error, "A", kStart, QStringLiteral("E"), std::nullopt, LogData{{"k", 1}}),
         head(LogLevel::error, "A") + "m | k=1\n    ERROR: E\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLogger::formatLogEntryForFile(c.entry), c.expected) << c.name;
    }
}

TEST(LogEntryModel, SizeCountsInputsBeforeCuttingAndStackIsSummarised) {
    const QString longMessage(2500, QLatin1Char('m'));
    LogData data = numbered(25);  // keys "k0".."k24", values "0".."24"
    qint64 dataChars = 0;
    for (const auto& [k, v] : data) dataChars += k.size() + v.toString().size();
    const LogEntry entry(longMessage, LogLevel::error, "T", kStart, QStringLiteral("boom"), lines(14), data);
    EXPECT_EQ(entry.sizeBytes(), 2 * (2500 + dataChars + 4));
    ASSERT_TRUE(entry.data().has_value());
    ASSERT_EQ(entry.data()->size(), 21u);
    EXPECT_EQ(entry.data()->back().first, "...");
    EXPECT_EQ(entry.data()->back().second.toString(), "5 more entries");
    EXPECT_EQ(entry.truncatedStackTrace().value(), lines(10) + "\n... 4 more lines");
    EXPECT_EQ(
        LogEntry("m", LogLevel::info, "T", kStart, std::nullopt, lines(10)).truncatedStackTrace().value(),
        lines(10));
    EXPECT_FALSE(LogEntry("m", LogLevel::info, "T", kStart).truncatedStackTrace().has_value());
}

TEST(LogLevelFilter, MinimumIsInfoForEveryTag) {
    const std::vector<std::pair<LogLevel, bool>> table{
        {LogLevel::debug, false}, {LogLevel::info, true}, {LogLevel::warning, true}, {LogLevel::error, true}};
    for (const auto& [level, passes] : table) {
        EXPECT_EQ(AppLogger::shouldLog(level, QStringLiteral("Any")), passes)
            << logLevelLabel(level).toStdString();
    }
}

TEST_F(LoggerTest, DebugGoesNowhereAndInfoReachesDeveloperLogAndFile) {
    auto logger = makeLogger();
    logger->initialize();
    devLines.clear();
    logger->log("hidden", "", LogLevel::debug);
    EXPECT_TRUE(devLines.empty());
    const int queued = logger->queueLength();
    logger->log("shown", "", LogLevel::info, QStringLiteral("err"), std::nullopt, LogData{{"a", 1}});
    ASSERT_EQ(devLines.size(), 1u);
    EXPECT_EQ(devLines[0].message, "shown");
    EXPECT_EQ(devLines[0].level, 1);
    EXPECT_EQ(devLines[0].tag, "APP");
    EXPECT_EQ(logger->queueLength(), queued + 1);
    logger->flushNow();
    EXPECT_EQ(logLinesWithout(),
              (QStringList{head(LogLevel::info, "APP") + "shown | a=1", "    ERROR: err"}));
}

TEST_F(LoggerTest, BeforeInitialisationEntriesReachOnlyTheDeveloperLog) {
    auto logger = makeLogger();
    logger->log("early", "Main", LogLevel::warning);
    EXPECT_EQ(devLines.size(), 1u);
    EXPECT_EQ(logger->queueLength(), 0);
    logger->initialize();
    logger->flushNow();
    EXPECT_FALSE(readLog().contains("early"));
}

TEST_F(LoggerTest, InitialisationCreatesFolderAndWritesConfigurationFirst) {
    auto logger = makeLogger();
    ASSERT_FALSE(QDir(logDir()).exists());
    logger->initialize();
    EXPECT_TRUE(QDir(logDir()).exists());
    EXPECT_TRUE(logger->isInitialized());
    EXPECT_EQ(logger->currentLogFilePath().value(), logFile());
    logger->log("second", "X", LogLevel::info);
    logger->flushNow();
    const QStringList written = readLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0],
              head(LogLevel::info, "AppLogger") +
                  "Logging configuration: | minimumLevel=INFO, enabledTags=ALL, structuredLogging=true, "
                  "coloredConsole=false, maxFileSize=10MB, maxFiles=5");
    EXPECT_TRUE(written[1].endsWith("| second"));
    EXPECT_TRUE(printed.empty());
}

TEST_F(LoggerTest, FailedInitialisationIsPrintedAndLoggingGoesOn) {
    resolver = []() -> QString { throw StateError(QStringLiteral("HOME environment variable not found.")); };
    auto logger = makeLogger();
    logger->initialize();
    EXPECT_TRUE(logger->isInitialized());
    EXPECT_TRUE(printedContains(
        "AppLogger: Failed to initialize file logging: Bad state: HOME environment variable not found."));
    logger->log("kept in memory", "X", LogLevel::info);
    EXPECT_EQ(logger->queueLength(), 1);
    EXPECT_FALSE(logger->currentLogFilePath().has_value());
}

TEST_F(LoggerTest, FullQueueEvictsOldestAndOversizedEntryIsRefused) {
    auto logger = makeLogger();
    logger->initialize();
    logger->flushNow();
    for (int i = 0; i < AppLogger::kMaxQueueEntries; ++i)
        logger->log(QStringLiteral("e%1").arg(i), "Q", LogLevel::info);
    ASSERT_EQ(logger->queueLength(), 1000);
    ASSERT_EQ(logger->droppedCount(), 0);

    logger->log("newest", "Q", LogLevel::info);
    EXPECT_EQ(logger->queueLength(), 1000);
    EXPECT_EQ(logger->droppedCount(), 1);

    // Alone above the byte limit: evicts one more and is dropped itself.
    const QString huge(AppLogger::kMaxQueueBytes / 2 + 1, QLatin1Char('h'));
    logger->log(huge, "Q", LogLevel::info);
    EXPECT_EQ(logger->queueLength(), 999);
    EXPECT_EQ(logger->droppedCount(), 3);

    logger->flushNow();
    const QStringList written = logLinesWithout();
    ASSERT_EQ(written.size(), 999);
    EXPECT_TRUE(written.front().endsWith("| e2"));
    EXPECT_TRUE(written.back().endsWith("| newest"));
}

TEST_F(LoggerTest, QueueByteLimitAndOverflowCountIsPrintedAtHundreds) {
    auto logger = makeLogger();
    logger->initialize();
    logger->flushNow();
    // Each entry costs 2 MiB; two fit under 5 MiB, the third pushes out the oldest.
    const QString big(1024 * 1024, QLatin1Char('b'));
    logger->log(big, "Q", LogLevel::info);
    logger->log(big, "Q", LogLevel::info);
    EXPECT_EQ(logger->queuedBytes(), 4 * 1024 * 1024);
    logger->log(big, "Q", LogLevel::info);
    EXPECT_EQ(logger->queueLength(), 2);
    EXPECT_EQ(logger->droppedCount(), 1);

    logger->flushNow();
    // With an empty queue an oversized entry evicts nothing and is refused alone.
    const QString huge(AppLogger::kMaxQueueBytes / 2 + 1, QLatin1Char('h'));
    for (int i = 0; i < 98; ++i) logger->log(huge, "Q", LogLevel::info);
    EXPECT_EQ(logger->droppedCount(), 99);
    EXPECT_FALSE(
        std::any_of(printed.begin(), printed.end(), [](const QString& p) { return p.contains("Dropped"); }));
    logger->log(huge, "Q", LogLevel::info);
    EXPECT_EQ(printed, std::vector<QString>{"AppLogger: Dropped 100 log entries due to queue overflow"});
}

TEST_F(LoggerTest, RotationHappensOnlyAboveTheLimit) {
    auto logger = makeLogger();
    QDir().mkpath(logDir());
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(AppLogger::kMaxFileSize));
    }
    for (int n = 1; n <= 5; ++n) {
        QFile f(logFile(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(n));
    }
    logger->initialize();  // exactly at the limit: kept
    EXPECT_EQ(QFileInfo(logFile()).size(), AppLogger::kMaxFileSize);
    EXPECT_EQ(readLog(1), "1");

    logger->flushNow();  // the configuration line pushes it over: rotated after the write
    EXPECT_FALSE(QFile::exists(logFile()));
    EXPECT_GT(QFileInfo(logFile(1)).size(), AppLogger::kMaxFileSize);
    EXPECT_TRUE(readLog(1).endsWith("maxFiles=5\n"));
    EXPECT_EQ(readLog(2), "1");
    EXPECT_EQ(readLog(5), "4");  // the old fifth is gone
    EXPECT_FALSE(QFile::exists(logFile(6)));

    logger->log("fresh", "R", LogLevel::info);
    logger->flushNow();
    EXPECT_TRUE(readLog().endsWith("| fresh\n"));
}

TEST_F(LoggerTest, RotationWaitsWhileAHoldLastsAndComesWithTheNextWriteAfter) {
    auto logger = makeLogger();
    QDir().mkpath(logDir());
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(AppLogger::kMaxFileSize));
    }
    logger->initialize();
    std::optional<AppLogger::RotationHold> hold(logger->holdRotation());
    std::optional<AppLogger::RotationHold> second(logger->holdRotation());
    logger->flushNow();
    logger->log("during", "R", LogLevel::info);
    logger->flushNow();
    EXPECT_FALSE(QFile::exists(logFile(1))) << "no file may change its name while one is read";
    EXPECT_TRUE(readLog().endsWith("| during\n"));

    // Readers end their holds on their own threads.
    std::thread([&] { hold.reset(); }).join();
    logger->log("still held", "R", LogLevel::info);
    logger->flushNow();
    EXPECT_FALSE(QFile::exists(logFile(1)));
    second.reset();
    EXPECT_FALSE(logger->isRotationHeld());
    logger->log("after", "R", LogLevel::info);
    logger->flushNow();
    EXPECT_TRUE(readLog(1).endsWith("| after\n"));
    EXPECT_FALSE(QFile::exists(logFile()));
}

TEST(LogLineFormat, UrlUserInfoIsMaskedWhereverItStands) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases{
        {"rtsp with password", "Playing rtsp://admin:s3cret@127.0.0.1:8554/stream1",
         "Playing rtsp://***@127.0.0.1:8554/stream1"},
        {"user only", "GET http://bob@example.test/x?y=1", "GET http://***@example.test/x?y=1"},
        {"password holding @", "rtsp://u:p@ss@cam.local/a", "rtsp://***@cam.local/a"},
        {"two URLs", "a=rtsp://u:p@h1/s b=https://v:q@h2", "a=rtsp://***@h1/s b=https://***@h2"},
        {"no user-info", "rtsp://127.0.0.1:8554/stream1 user@mail",
         "rtsp://127.0.0.1:8554/stream1 user@mail"},
        {"@ in the path only", "http://h/p@q", "http://h/p@q"},
        {"no URL", "user:pass@host", "user:pass@host"},
        // A password shown decoded holds what its address encodes.
        {"encoded blank", "Refused redirect from http://user:Top%20Secret@127.0.0.1:9/x",
         "Refused redirect from http://***@127.0.0.1:9/x"},
        {"decoded blank", "Refused redirect from http://user:Top Secret@127.0.0.1:9/x",
         "Refused redirect from http://***@127.0.0.1:9/x"},
        {"decoded blank, no path", "Unsupported proxy scheme for 'foo://user:Top Secret@127.0.0.1:1'",
         "Unsupported proxy scheme for 'foo://***@127.0.0.1:1'"},
        {"password only, blanks", "http://:a b  c@h:1 failed", "http://***@h:1 failed"},
        {"blank then @ and :", "http://u:Top Se@c:ret@h/x", "http://***@h/x"},
        {"non-ASCII", "http://us\u00e9r:T\u00f6p\u20acS\u00e9cret@h\u00f4te.test/x",
         "http://***@h\u00f4te.test/x"},
        {"a later mail address stays", "http://u:Top Secret@127.0.0.1:1 failed; ask admin@example.test",
         "http://***@127.0.0.1:1 failed; ask admin@example.test"},
        // What only looks like user information: an address followed by words holding "@".
        {"address, then a mail address", "proxy http://127.0.0.1:8080 for bob@example.test",
         "proxy http://127.0.0.1:8080 for bob@example.test"},
        {"host, then x@y", "see http://host and x@y", "see http://host and x@y"},
        {"address in brackets, then x@y", "(http://[::1]:80), x@y", "(http://[::1]:80), x@y"},
        {"address with a comma, then x@y", "at http://h:80, ask x@y", "at http://h:80, ask x@y"},
        {"next line", "http://h\nuser x@y", "http://h\nuser x@y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLogger::maskUrlUserInfo(c.text), c.expected) << c.name;
    }
    const LogEntry entry(QStringLiteral("Stream failed"), LogLevel::error, QStringLiteral("Rtsp"), kStart,
                         QStringLiteral("Exception: cannot open rtsp://admin:pw@10.0.0.9/live"), std::nullopt,
                         LogData{{QStringLiteral("url"), QStringLiteral("rtsp://admin:pw@10.0.0.9/live")}});
    const QString line = AppLogger::formatLogEntryForFile(entry);
    EXPECT_FALSE(line.contains(QStringLiteral("pw"))) << line.toStdString();
    EXPECT_EQ(line, head(LogLevel::error, QStringLiteral("Rtsp")) +
                        "Stream failed | url=rtsp://***@10.0.0.9/live\n    ERROR: Exception: cannot open "
                        "rtsp://***@10.0.0.9/live\n");
}

TEST(LogLineFormat, ControlCharactersAreEscapedAndReadBackExactly) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases{
        {"plain text unchanged", QStringLiteral("Camera KRO-1 ready (ünïcode)"),
         QStringLiteral("Camera KRO-1 ready (ünïcode)")},
        {"line feed", QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {"carriage return and tab", QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {"NUL", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), QStringLiteral("a\\u0000b")},
        {"escape and DEL", QString(QChar(0x1b)) + QChar(0x7f), QStringLiteral("\\u001b\\u007f")},
        {"C1 next line", QString(QChar(0x85)), QStringLiteral("\\u0085")},
        {"line and paragraph separators", QString(QChar(0x2028)) + QChar(0x2029),
         QStringLiteral("\\u2028\\u2029")},
        {"a backslash is doubled, so a written escape stays text", QStringLiteral("C:\\n\\u0000"),
         QStringLiteral("C:\\\\n\\\\u0000")},
    };
    // Undoes the escaping: every escaped text reads back to what was logged.
    auto unescape = [](const QString& text) {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\\')) {
                out += text[i];
                continue;
            }
            const QChar next = text.at(++i);
            if (next == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (next == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (next == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (next == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            else {
                out += QChar(char16_t(text.mid(i + 1, 4).toUShort(nullptr, 16)));
                i += 4;
            }
        }
        return out;
    };
    for (const auto& c : cases) {
        const QString escaped = AppLogger::escapeControlCharacters(c.text);
        EXPECT_EQ(escaped, c.expected) << c.name;
        EXPECT_EQ(unescape(escaped), c.text) << c.name;
    }
}

TEST_F(LoggerTest, OneCallIsOneLineWhateverAPeerPutInIt) {
    const QString forged =
        QStringLiteral("2026-01-01T00:00:00.000 | ERROR | FirmwareUpdate            | forged");
    auto logger = makeLogger();
    logger->initialize();
    // A version document's "latest_version", a camera's name, an error text and a trace, each
    // carrying what would read as a record of the application's own.
    logger->log(QStringLiteral("Latest version: 26.09.0\n") + forged, "AppUpdate", LogLevel::info);
    logger->log(QStringLiteral("Camera found"), "Bralix", LogLevel::info, std::nullopt, std::nullopt,
                LogData{{QStringLiteral("device_name"),
                         QString(QStringLiteral("cam")) + QChar(0) + QStringLiteral("\r\n") + forged}});
    logger->log(QStringLiteral("Stream failed"), "Bralix", LogLevel::error,
                QStringLiteral("peer said:\n") + forged,
                QStringLiteral("frame1\n") + forged + QStringLiteral("\rframe3"));
    logger->flushNow();

    const QStringList written = logLinesWithout();
    const QRegularExpression record(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \| )"));
    int records = 0;
    for (const QString& line : written) {
        if (record.match(line).hasMatch()) {
            ++records;
        } else {
            EXPECT_TRUE(line.startsWith(QStringLiteral("    ")))
                << "a line of no record: " << line.toStdString();
        }
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(0)));
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(
        written,
        (QStringList{head(LogLevel::info, "AppUpdate") + "Latest version: 26.09.0\\n" + forged,
                     head(LogLevel::info, "Bralix") + "Camera found | device_name=cam\\u0000\\r\\n" + forged,
                     head(LogLevel::error, "Bralix") + "Stream failed", "    ERROR: peer said:\\n" + forged,
                     "    STACK:", "    frame1", "    " + forged + "\\rframe3"}));
}

// Sends this process's stderr to a file while it lives; text() reads what reached it.
class StderrCapture {
public:
    StderrCapture() : path_(tmp_.filePath(QStringLiteral("stderr.txt"))) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        capture_ = std::fopen(QFile::encodeName(path_).constData(), "w");
        if (capture_) ::dup2(::fileno(capture_), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool isCapturing() const { return capture_ != nullptr; }
    QString text() {
        restore();
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        if (capture_) std::fclose(capture_);
        capture_ = nullptr;
    }

    QTemporaryDir tmp_;
    QString path_;
    int saved_ = -1;
    FILE* capture_ = nullptr;
};

TEST(LoggerDefaults, TheDeveloperLogOnStderrIsOneLinePerCallToo) {
    QTemporaryDir tmp;
    StderrCapture stderrCapture;
    ASSERT_TRUE(stderrCapture.isCapturing());
    {
        AppLogger::Options o;
        o.directoryResolver = [&] { return tmp.filePath(QStringLiteral("logs")); };
        o.printer = [](const QString&) {};
        AppLogger logger(std::move(o));  // the default developer log: stderr
        logger.log(QStringLiteral("name=cam\n[ERROR] Main: forged\\n"), "Bralix\n", LogLevel::warning);
    }
    EXPECT_EQ(stderrCapture.text(), "[WARN] Bralix\\n: name=cam\\n[ERROR] Main: forged\\\\n\n");
}

// The developer log on stderr and app.log alike: from the logger's thread and from a stream
// worker's, the password never shows, the host and path do.
TEST(LoggerDefaults, CredentialsInUrlsReachNeitherStderrNorTheFile) {
    QTemporaryDir tmp;
    const QString logDir = tmp.filePath(QStringLiteral("logs"));
    StderrCapture stderrCapture;
    ASSERT_TRUE(stderrCapture.isCapturing());
    {
        AppLogger::Options o;
        o.directoryResolver = [&] { return logDir; };
        o.printer = [](const QString&) {};
        AppLogger logger(std::move(o));  // the default developer log: stderr
        logger.initialize();
        logger.log(QStringLiteral("Opening rtsp://admin:Pa55word@192.168.1.20:554/live/main"), "Rtsp",
                   LogLevel::info, std::nullopt, std::nullopt,
                   LogData{{QStringLiteral("url"), QStringLiteral("http://viewer:Pa55word@cam.local/api")}});
        std::thread worker([&] {
            logger.log(QStringLiteral("Worker lost rtsp://admin:Pa55word@192.168.1.20:554/live/sub"),
                       "StreamWorker", LogLevel::warning);
        });
        worker.join();
        logger.flushNow();
    }
    const QString console = stderrCapture.text();
    EXPECT_FALSE(console.contains(QStringLiteral("Pa55word"))) << console.toStdString();
    EXPECT_FALSE(console.contains(QStringLiteral("admin"))) << console.toStdString();
    EXPECT_TRUE(
        console.contains(QStringLiteral("[INFO] Rtsp: Opening rtsp://***@192.168.1.20:554/live/main\n")))
        << console.toStdString();
    EXPECT_TRUE(console.contains(
        QStringLiteral("[WARN] StreamWorker: Worker lost rtsp://***@192.168.1.20:554/live/sub\n")))
        << console.toStdString();

    QFile f(logDir + QStringLiteral("/app.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString file = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(file.contains(QStringLiteral("Pa55word"))) << file.toStdString();
    EXPECT_TRUE(file.contains(
        QStringLiteral("Opening rtsp://***@192.168.1.20:554/live/main | url=http://***@cam.local/api\n")))
        << file.toStdString();
}

TEST_F(LoggerTest, OversizedFileFromEarlierRunIsRotatedAtStartAndRotationFailureIsPrinted) {
    QDir().mkpath(logDir());
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(AppLogger::kMaxFileSize + 1));
    }
    fs.failRenames = true;
    auto logger = makeLogger();
    logger->initialize();
    EXPECT_TRUE(printedContains("AppLogger: Failed to rotate logs: rename refused"));
    // Tried again after every write, said once.
    for (int i = 0; i < 3; ++i) {
        logger->log(QStringLiteral("while renames fail %1").arg(i), "W", LogLevel::info);
        logger->flushNow();
    }
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "AppLogger: Failed to rotate logs: rename refused"),
              1);
    fs.failRenames = false;
    logger->log("renames work again", "W", LogLevel::info);
    logger->flushNow();  // logging went on into the same file, which now rotates
    EXPECT_TRUE(QFile::exists(logFile(1)));
    EXPECT_TRUE(readLog(1).contains("maxFiles=5\n")) << "the whole file moved";
    EXPECT_TRUE(readLog(1).endsWith("| renames work again\n"));
}

TEST_F(LoggerTest, FailedWritesRetryWithDoublingDelaysThenGiveUp) {
    auto logger = makeLogger();
    logger->initialize();
    logger->log("second rtsp://admin:pw@10.0.0.9/live", "W", LogLevel::info);
    fs.failAppends = 1000;

    const std::vector<QString> announced{"AppLogger: Write failed, retrying in 200ms (attempt 1)",
                                         "AppLogger: Write failed, retrying in 400ms (attempt 2)",
                                         "AppLogger: Write failed, retrying in 800ms (attempt 3)",
                                         "AppLogger: Write failed, retrying in 1600ms (attempt 4)",
                                         "AppLogger: Write failed, retrying in 3200ms (attempt 5)"};
    for (std::size_t i = 0; i < announced.size(); ++i) {
        logger->flushNow();
        ASSERT_EQ(printed.size(), i + 2);
        if (i == 0) {
            EXPECT_EQ(printed[0], "AppLogger: Cannot write " + logFile() + ": No space left on device");
        }
        EXPECT_EQ(printed.back(), announced[i]);
        EXPECT_EQ(logger->queueLength(), 2) << "nothing lost while retrying";
        EXPECT_TRUE(logger->isRetryPending());
    }
    logger->flushNow();
    EXPECT_TRUE(printedContains("AppLogger: Dropped log entry after 5 retries: Logging configuration:"));
    // What could not be written goes to stdout masked as the file would have held it.
    EXPECT_TRUE(
        printedContains("AppLogger: Dropped log entry after 5 retries: second rtsp://***@10.0.0.9/live"));
    EXPECT_EQ(logger->queueLength(), 0);
    EXPECT_EQ(logger->droppedCount(), 2);
}

TEST_F(LoggerTest, RetryKeepsOrderAheadOfNewEntriesAndOnlyASuccessfulWriteResetsTheCount) {
    auto logger = makeLogger(/*retryBaseMs=*/1);
    logger->initialize();
    logger->log("a", "W", LogLevel::info);
    fs.failAppends = 1;
    logger->flushNow();
    EXPECT_EQ(logger->retryCount(), 1);
    logger->log("b", "W", LogLevel::info);  // queued after the requeued batch
    EXPECT_EQ(logger->retryCount(), 1);
    // The retry timer writes everything.
    ASSERT_TRUE(test::waitUntil([&] { return logger->queueLength() == 0; }));
    EXPECT_EQ(logger->retryCount(), 0);
    EXPECT_TRUE(printedContains("AppLogger: Writing " + logFile() + " again"));
    const QStringList written = readLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(written[0].contains("Logging configuration:"));
    EXPECT_TRUE(written[1].endsWith("| a"));
    EXPECT_TRUE(written[2].endsWith("| b"));
}

// An unwritable log folder while the application keeps logging: the path and the reason are
// printed once, the five retries run once (new entries do not start them again), then writing
// waits for a try after a pause and gives up whole batches with one line each.
TEST_F(LoggerTest, AnUnwritableFileIsNamedOnceAndTriedAgainOnlyAfterPauses) {
    auto logger = makeLogger(/*retryBaseMs=*/1);
    logger->initialize();
    fs.failAppends = 1000000;
    logger->flushNow();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; !logger->isWriteSuspended() && elapsed.elapsed() < test::scaledMs(10000); ++i) {
        logger->log(QStringLiteral("entry %1").arg(i), "W", LogLevel::info);
        QThread::msleep(1);
        test::settle(1);
    }
    ASSERT_TRUE(logger->isWriteSuspended());
    const auto count = [&](const QString& prefix) {
        return std::count_if(printed.begin(), printed.end(),
                             [&](const QString& p) { return p.startsWith(prefix); });
    };
    EXPECT_EQ(count("AppLogger: Cannot write " + logFile() + ": No space left on device"), 1);
    EXPECT_EQ(count("AppLogger: Cannot write"), 1);
    EXPECT_EQ(count("AppLogger: Write failed, retrying in "), 5);
    EXPECT_EQ(count("AppLogger: Write failed, retrying in 64ms (attempt 6)"), 0);
    EXPECT_TRUE(logger->isRetryPending());
    EXPECT_EQ(logger->backoffMs(), 60000);  // the flush period, capped

    // While paused, entries wait; the next try writes once and gives the batch up with one line.
    ASSERT_EQ(logger->queueLength(), 0);
    const int callsBefore = fs.appendCalls;
    const qint64 droppedBefore = logger->droppedCount();
    const std::size_t linesBefore = printed.size();
    for (int i = 0; i < 10; ++i) logger->log(QStringLiteral("later %1").arg(i), "W", LogLevel::info);
    logger->flushNow();
    EXPECT_EQ(fs.appendCalls, callsBefore + 1);
    EXPECT_EQ(logger->queueLength(), 0);
    EXPECT_EQ(logger->droppedCount(), droppedBefore + 10);
    // Every 50th dropped entry adds a stats line; how many were dropped before depends on timing.
    QStringList newLines;
    for (std::size_t i = linesBefore; i < printed.size(); ++i)
        if (!printed[i].startsWith("AppLogger Stats:")) newLines << printed[i];
    ASSERT_EQ(newLines.size(), 1) << newLines.join('\n').toStdString();
    EXPECT_EQ(newLines.front(),
              "AppLogger: Dropped 10 log entries, the log file is still not writable; next try in 60000ms");

    // Writable again: the next try writes, and says so.
    fs.failAppends = 0;
    logger->log("back", "W", LogLevel::info);
    logger->flushNow();
    EXPECT_FALSE(logger->isWriteSuspended());
    EXPECT_EQ(logger->retryCount(), 0);
    // A stats line may come after it, as above.
    QString last;
    for (const QString& line : printed)
        if (!line.startsWith("AppLogger Stats:")) last = line;
    EXPECT_EQ(last, "AppLogger: Writing " + logFile() + " again");
    EXPECT_TRUE(readLog().endsWith("| back\n"));
}

// The user must see it too: a log file that cannot be written, or a log folder that cannot be
// made, is reported once to the storage problems the window shows, naming the file and why.
TEST_F(LoggerTest, AnUnwritableLogIsReportedForTheUserOnce) {
    StorageProblems::instance().clear();
    auto logger = makeLogger(/*retryBaseMs=*/1);
    logger->initialize();
    EXPECT_TRUE(StorageProblems::instance().all().isEmpty());
    fs.failAppends = 3;
    for (int i = 0; i < 3; ++i) {
        logger->log(QStringLiteral("entry %1").arg(i), "W", LogLevel::info);
        logger->flushNow();
    }
    const QList<StorageProblem> expected{
        {StorageProblem::Kind::log, logFile(), QStringLiteral("No space left on device")}};
    EXPECT_EQ(StorageProblems::instance().all(), expected);

    // A folder that cannot be made (under a plain file), with the system's reason.
    QFile blocker(tmp.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blockedDir = tmp.filePath(QStringLiteral("plain/logs"));
    resolver = [blockedDir] { return blockedDir; };
    auto blocked = makeLogger();
    blocked->initialize();
    ASSERT_EQ(StorageProblems::instance().all().size(), 2);
    EXPECT_EQ(StorageProblems::instance().all()[1],
              (StorageProblem{StorageProblem::Kind::log, blockedDir + QStringLiteral("/app.log"),
                              QStringLiteral("its folder cannot be created (Not a directory)")}));
    EXPECT_TRUE(
        printedContains("AppLogger: Failed to initialize file logging: Exception: Cannot create directory " +
                        blockedDir + ": Not a directory"));
    StorageProblems::instance().clear();
}

// What stands at app.log instead of a file (a FIFO with or without a reader at its other end, a
// folder) never holds up the start or the flush and gets nothing written into it: the write is
// refused naming its kind, which the user is shown, and the thing is left as it is.
TEST_F(LoggerTest, AFifoOrFolderAtTheLogFileIsNeverWrittenAndIsShownToTheUser) {
    const struct {
        const char* name;
        bool fifo;
        bool reader;
        QString reason;
    } cases[] = {
        {"fifo", true, false, "it is a named pipe (FIFO), not a regular file"},
        {"fifo-with-reader", true, true, "it is a named pipe (FIFO), not a regular file"},
        {"folder", false, false, "it is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        printed.clear();
        const QString folder = tmp.filePath(QString::fromLatin1(c.name));
        const QString file = folder + QStringLiteral("/app.log");
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(file));
        }
        const int reader =
            c.reader ? ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        resolver = [folder] { return folder; };
        {
            const test::FifoWatchdog watchdog({file}, "the logger's start and flush");
            auto logger = makeLogger();
            logger->initialize();
            logger->log("an entry", "W", LogLevel::info);
            logger->flushNow();
            EXPECT_EQ(logger->queueLength(), 2) << "kept for the retries";
        }
        EXPECT_EQ(StorageProblems::instance().all(),
                  (QList<StorageProblem>{{StorageProblem::Kind::log, file, c.reason}}));
        EXPECT_TRUE(printedContains("AppLogger: Cannot write " + file + ": " + c.reason));
        if (reader >= 0) {
            char buffer[64];
            EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing written into the FIFO";
            ::close(reader);
        }
        const QFileInfo after(file);
        EXPECT_EQ(after.isDir(), !c.fifo) << "left as it is";
        EXPECT_EQ(after.isFile(), false);
    }
    StorageProblems::instance().clear();
}

// A FIFO, a folder or a link (one that leads nowhere or round in a loop too) at one of the names the
// rotation moves logs through stops the rotation before anything moves: the logs stay where they
// were, nothing is lost and nothing replaces the thing, the user is shown once that the rotation was
// refused and why, app.log says so once, and logging goes on into app.log.
TEST_F(LoggerTest, WhatIsNoRegularFileAtARotatedNameStopsTheRotationAndIsShownToTheUser) {
    enum class Thing { fifo, folder, loop, dangling, link };
    const struct {
        const char* name;
        int at;
        Thing thing;
        QString reason;
    } cases[] = {
        {"fifo", 2, Thing::fifo, "it is a named pipe (FIFO), not a regular file"},
        {"folder", 5, Thing::folder, "it is a folder, not a regular file"},
        {"loop", 1, Thing::loop, "it is a symbolic-link loop, not a regular file"},
        {"link", 3, Thing::link, "it is a symbolic link, not a regular file"},
        {"dangling", 1, Thing::dangling, "it is a link to nothing, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageProblems::instance().clear();
        printed.clear();
        const QString folder = tmp.filePath(QString::fromLatin1(c.name));
        resolver = [folder] { return folder; };
        const auto named = [&](int n) {
            return folder + QStringLiteral("/app.log") + (n ? QStringLiteral(".%1").arg(n) : QString());
        };
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile f(named(0));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(AppLogger::kMaxFileSize + 1));
        }
        for (int n = 1; n <= AppLogger::kMaxRotatedFiles; ++n) {
            if (n == c.at) continue;
            QFile f(named(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(n));
        }
        const QByteArray thing = QFile::encodeName(named(c.at));
        switch (c.thing) {
            case Thing::fifo:
                ASSERT_EQ(::mkfifo(thing.constData(), 0600), 0);
                break;
            case Thing::folder:
                ASSERT_EQ(::mkdir(thing.constData(), 0700), 0);
                break;
            case Thing::loop:
                ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(named(c.at)).fileName()).constData(),
                                    thing.constData()),
                          0);
                break;
            case Thing::dangling:
                ASSERT_EQ(::symlink("nowhere", thing.constData()), 0);
                break;
            case Thing::link:
                ASSERT_EQ(::symlink(QFile::encodeName(named(1)).constData(), thing.constData()), 0);
                break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(thing.constData(), &before), 0);
        {
            const test::FifoWatchdog watchdog({named(c.at)}, "the logger's rotation");
            auto logger = makeLogger();
            logger->initialize();
            logger->log("goes on", "W", LogLevel::info);
            logger->flushNow();
            logger->log("and on", "W", LogLevel::info);
            logger->flushNow();
            logger->log("and on again", "W", LogLevel::info);
            logger->flushNow();
        }
        const StorageProblem refused{StorageProblem::Kind::logRotationRefused, named(c.at), c.reason};
        EXPECT_EQ(StorageProblems::instance().all(), QList<StorageProblem>{refused});
        EXPECT_EQ(StorageProblems::describe(refused),
                  "Log rotation refused: " + named(c.at) + ": " + c.reason +
                      ". It is left as it is; app.log stops growing at 20 MiB.");
        const QString refusal =
            "AppLogger: Not rotating the logs, " + named(c.at) + " is left as it is: " + c.reason;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), refusal), 1) << "once, not at every write";
        EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                                [](const QString& p) { return p.startsWith("AppLogger: Failed to rotate"); }),
                  0);
        struct stat after {};
        ASSERT_EQ(::lstat(thing.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "left where it was";
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        for (int n = 1; n <= AppLogger::kMaxRotatedFiles; ++n) {
            if (n == c.at) continue;
            QFile f(named(n));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "app.log." << n << " is still there";
            EXPECT_EQ(f.readAll(), QByteArray::number(n)) << "not moved";
        }
        QFile current(named(0));
        ASSERT_TRUE(current.open(QIODevice::ReadOnly));
        const QByteArray written = current.readAll();
        EXPECT_TRUE(written.endsWith("| and on again\n")) << "logging goes on";
        EXPECT_EQ(written.count((head(LogLevel::warning, "AppLogger") + refusal.mid(11) + "\n").toUtf8()), 1)
            << "told once in app.log";
    }
    StorageProblems::instance().clear();
}

// While app.log cannot be rotated it grows up to its bound and no further: it is never cut, its last
// line says why it ends there, the logger says so once, every entry still reaches the developer log,
// and once a rotation succeeds (what refused it is gone) the file is rotated and written again.
TEST_F(LoggerTest, AnUnrotatedLogStopsWholeAtItsBoundSaysSoOnceAndGoesOnAfterARotation) {
    StorageProblems::instance().clear();
    ASSERT_TRUE(QDir().mkpath(logDir()));
    const QByteArray earlier("a line of an earlier run\n");
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), earlier.size());
        // Holes, taking no disk: room for a few entries below the bound.
        ASSERT_TRUE(f.resize(AppLogger::kMaxUnrotatedFileSize - 3000));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(logFile(2)).constData(), 0600), 0);
    const test::FifoWatchdog watchdog({logFile(2)}, "the logger's rotation");
    const auto tail = [&] {
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(std::max<qint64>(0, f.size() - 4096)))
            return QByteArray();
        return f.readAll();
    };
    const auto logEntries = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            logger_->log(QStringLiteral("entry %1 ").arg(i) + QString(100, QLatin1Char('x')), "W",
                         LogLevel::info);
        logger_->flushNow();
    };
    logger_ = makeLogger();
    logger_->initialize();
    logEntries(0, 20);

    const qint64 stoppedAt = QFileInfo(logFile()).size();
    EXPECT_LE(stoppedAt, AppLogger::kMaxUnrotatedFileSize);
    EXPECT_GT(stoppedAt, AppLogger::kMaxUnrotatedFileSize - 3000) << "entries went in while they fitted";
    EXPECT_TRUE(logger_->isFileLoggingStopped());
    const QString why =
        "its rotation is refused (" + logFile(2) + ": it is a named pipe (FIFO), not a regular file)";
    const QByteArray last = tail().split('\n').value(tail().split('\n').size() - 2);
    EXPECT_EQ(QString::fromUtf8(last), head(LogLevel::warning, "AppLogger") +
                                           "Logging to this file stopped at 20 MiB: " + why +
                                           "; later entries go to standard error only");
    EXPECT_FALSE(tail().contains("entry 19")) << "stopped before the bound";
    EXPECT_TRUE(std::any_of(devLines.begin(), devLines.end(), [](const DevLine& l) {
        return l.message.startsWith("entry 19 ");
    })) << "the developer log has every entry";

    logEntries(20, 40);
    EXPECT_EQ(QFileInfo(logFile()).size(), stoppedAt) << "nothing more is written";
    EXPECT_EQ(tail().count("Logging to this file stopped"), 1);
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [](const QString& p) { return p.startsWith("AppLogger: Stopped writing "); }),
              1);
    EXPECT_TRUE(printedContains("AppLogger: Stopped writing " + logFile() + " at 20 MiB, it is kept whole: " +
                                why + "; later entries go to standard error only"));
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(earlier.size()), earlier) << "never cut";
    }

    ASSERT_EQ(::unlink(QFile::encodeName(logFile(2)).constData()), 0);
    logEntries(40, 41);
    EXPECT_FALSE(logger_->isFileLoggingStopped());
    EXPECT_EQ(QFileInfo(logFile(1)).size(), stoppedAt) << "rotated whole";
    EXPECT_TRUE(readLog().contains("| entry 40 ")) << readLog().left(300).toStdString();
    EXPECT_TRUE(printedContains("AppLogger: Writing " + logFile() + " again, the logs were rotated"));
    logger_.reset();
    StorageProblems::instance().clear();
}

TEST_F(LoggerTest, FailingSizeCheckAfterASuccessfulAppendDoesNotWriteTwice) {
    auto logger = makeLogger();
    logger->initialize();
    logger->log("once", "W", LogLevel::info);
    fs.failSizeCheck = true;
    logger->flushNow();
    logger->flushNow();
    EXPECT_EQ(readLog().count("| once"), 1);
    EXPECT_EQ(logger->queueLength(), 0);
    EXPECT_FALSE(logger->isRetryPending());
    EXPECT_TRUE(printedContains("AppLogger: Failed to check log size: stat failed"));
}

TEST_F(LoggerTest, EntriesFromOtherThreadsReachOnlyTheDeveloperLog) {
    auto logger = makeLogger();
    logger->initialize();
    const int queued = logger->queueLength();
    std::mutex m;
    std::vector<DevLine> fromWorker;
    logger->setDeveloperLog([&](const LogEntry& e) {
        std::lock_guard lock(m);
        fromWorker.push_back({e.message(), logLevelValue(e.level()), e.tag()});
    });
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) logger->log("from worker", "StreamWorker", LogLevel::warning);
    });
    worker.join();
    EXPECT_EQ(fromWorker.size(), 200u);
    EXPECT_EQ(logger->queueLength(), queued);
    logger->flushNow();
    EXPECT_FALSE(readLog().contains("from worker"));
}

TEST_F(LoggerTest, ApplicationExitFlushesTheQueue) {
    auto logger = makeLogger();
    logger->initialize();
    logger->log("last words", "Main", LogLevel::info);
    ASSERT_GT(logger->queueLength(), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(logger->queueLength(), 0);
    EXPECT_TRUE(readLog().endsWith("| last words\n"));
}

TEST(LogDirectory, BuiltFromHomeAndFailsWithoutIt) {
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/home/tester");
    EXPECT_EQ(AppLogger::resolveLogDirectoryPath(), "/home/tester/.local/share/ZantriViewer/linux/logs");
    qunsetenv("HOME");
    try {
        AppLogger::resolveLogDirectoryPath();
        ADD_FAILURE() << "no error without HOME";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: HOME environment variable not found.");
    }
    qputenv("HOME", saved);
}

TEST(LoggerDefaults, WritesUnderHomeWithTheRealClockAndFileSystem) {
    test::PrivateHome home;
    {
        AppLogger::Options o;
        o.developerLog = [](const LogEntry&) {};
        AppLogger logger(std::move(o));
        logger.initialize();
        logger.log("Application started", "Main", LogLevel::info);
        logger.flushNow();
    }
    QFile f(home.path() + "/.local/share/ZantriViewer/linux/logs/app.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2);
    const QRegularExpression line(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \| INFO  \| Main {21} \| Application started$)");
    EXPECT_TRUE(line.match(written[1]).hasMatch()) << written[1].toStdString();
}
