#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QThread>
#include <QVariant>

class QObject;
class QTimer;

namespace zv {

class Clock;

enum class LogLevel { debug = 0, info = 1, warning = 2, error = 3 };

// Insertion order is kept.
using LogData = std::vector<std::pair<QString, QVariant>>;

int logLevelValue(LogLevel level);
// "DEBUG", "INFO", "WARN", "ERROR"
QString logLevelLabel(LogLevel level);

void devLog(const QString& message, const QString& tag = {}, LogLevel level = LogLevel::debug,
            std::optional<QString> error = std::nullopt, std::optional<QString> stackTrace = std::nullopt,
            std::optional<LogData> data = std::nullopt);
void devLogInfo(const QString& message, const QString& tag = {}, std::optional<LogData> data = std::nullopt);
void devLogWarning(const QString& message, const QString& tag = {},
                   std::optional<LogData> data = std::nullopt);
void devLogError(const QString& message, const QString& tag = {}, std::optional<QString> error = std::nullopt,
                 std::optional<QString> stackTrace = std::nullopt,
                 std::optional<LogData> data = std::nullopt);

// One queued record, cut to the file limits when built.
class LogEntry {
public:
    static constexpr int kMaxMessageChars = 2000;
    static constexpr int kMaxDataEntries = 20;
    static constexpr int kMaxStackLines = 10;

    LogEntry(const QString& message, LogLevel level, QString tag, QDateTime timestamp,
             std::optional<QString> error = std::nullopt, std::optional<QString> stackTrace = std::nullopt,
             std::optional<LogData> data = std::nullopt);

    const QString& message() const { return message_; }
    LogLevel level() const { return level_; }
    const QString& tag() const { return tag_; }
    const QDateTime& timestamp() const { return timestamp_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& stackTrace() const { return stackTrace_; }
    const std::optional<LogData>& data() const { return data_; }
    // Estimated memory cost: two bytes per character of message, data and error as passed.
    qint64 sizeBytes() const { return sizeBytes_; }
    std::optional<QString> truncatedStackTrace() const;

private:
    QString message_;
    LogLevel level_;
    QString tag_;
    QDateTime timestamp_;
    std::optional<QString> error_;
    std::optional<QString> stackTrace_;
    std::optional<LogData> data_;
    qint64 sizeBytes_ = 0;
};

// The file operations of the logger; tests wrap the local one to make steps fail.
class LogFileSystem {
public:
    virtual ~LogFileSystem() = default;
    // Creates the folder with missing parents; true when it exists afterwards, else *error is why
    // (the system's reason, without the path).
    virtual bool createDirectory(const QString& path, QString* error) = 0;
    // Appends to the file, creating it when missing. Never waits on what it finds: anything but a
    // regular file is refused (*error names its kind) and gets nothing.
    virtual bool append(const QString& path, const QByteArray& bytes, QString* error) = 0;
    virtual bool exists(const QString& path) = 0;
    // The length of an existing regular file; nullopt with *error set when it cannot be read or is
    // none.
    virtual std::optional<qint64> fileSize(const QString& path, QString* error) = 0;
    // Why what is at the path is no regular file ("it is a folder, not a regular file"); nothing for
    // a regular file, or when nothing is there. A link is judged as itself, not by what it leads to:
    // "a link to nothing", "a symbolic-link loop" or "a symbolic link".
    virtual std::optional<QString> notRegular(const QString& path) = 0;
    virtual bool remove(const QString& path, QString* error) = 0;
    // Moves the entry without opening it; refuses when something is at the new name.
    virtual bool rename(const QString& from, const QString& to, QString* error) = 0;
};

class LocalLogFileSystem : public LogFileSystem {
public:
    bool createDirectory(const QString& path, QString* error) override;
    bool append(const QString& path, const QByteArray& bytes, QString* error) override;
    bool exists(const QString& path) override;
    std::optional<qint64> fileSize(const QString& path, QString* error) override;
    std::optional<QString> notRegular(const QString& path) override;
    bool remove(const QString& path, QString* error) override;
    bool rename(const QString& from, const QString& to, QString* error) override;
};

// The application logger: a bounded queue flushed periodically to logs/app.log, rotated with five
// older files kept. Callers never wait for file work and never see its failures; the logger's own
// problems go to standard output, and a log file it cannot write (or rotate: a FIFO, a folder or a
// link of any kind at one of the names, which the rotation then leaves as it is) to StorageProblems
// for the user; a refused rotation is also written once into app.log. An app.log that is not rotated is
// written up to kMaxUnrotatedFileSize, then left whole with a last line saying why, while entries go on
// reaching the developer log; writing it starts again once a rotation succeeds.
class AppLogger {
public:
    static constexpr LogLevel kMinimumLevel = LogLevel::info;
    static constexpr int kMaxQueueEntries = 1000;
    static constexpr qint64 kMaxQueueBytes = 5242880;
    static constexpr int kMaxRetries = 5;
    static constexpr qint64 kMaxFileSize = 10485760;
    // How large app.log may grow while it cannot be rotated.
    static constexpr qint64 kMaxUnrotatedFileSize = 2 * kMaxFileSize;
    static constexpr int kMaxRotatedFiles = 5;
    static constexpr int kMaxErrorChars = 500;
    static constexpr int kMaxWrittenStackLines = 5;
    static constexpr int kTagWidth = 25;

    // Receives every entry that passes the level filter; the default writes message, level and tag
    // as one line on stderr.
    using DeveloperLog = std::function<void(const LogEntry& entry)>;
    using Printer = std::function<void(const QString& line)>;

    struct Options {
        LogFileSystem* fileSystem = nullptr;  // null: the local file system; else outlives the logger
        const Clock* clock = nullptr;         // null: the system clock
        int flushPeriodMs = 2000;
        int retryBaseDelayMs = 100;  // the n-th retry waits base x 2^n
        // After the retries, a file that stays unwritable is tried again after the flush period,
        // then after twice as long each time, up to this.
        int maxBackoffMs = 60000;
        // Resolves the log folder; throws on failure. Null: resolveLogDirectoryPath.
        std::function<QString()> directoryResolver;
        DeveloperLog developerLog;  // null: one line on stderr
        Printer printer;            // null: one line on stdout
    };

    AppLogger();
    explicit AppLogger(Options options);
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    static AppLogger& instance();

    // Resolves and creates the log folder, rotates an oversized file, starts the flush timer.
    // Never throws; a failure is printed and logging goes on without (or with a partial) file set-up.
    // The calling thread becomes the logger's thread: entries from other threads reach the developer
    // log only. Also flushes at QCoreApplication::aboutToQuit.
    void initialize();

    static bool shouldLog(LogLevel level, const QString& tag);
    // $HOME/.local/share/ZantriViewer/{linux|elinux}/logs; throws StateError without HOME.
    static QString resolveLogDirectoryPath();

    // Logs one entry (what devLog does).
    void log(const QString& message, const QString& tag, LogLevel level,
             std::optional<QString> error = std::nullopt, std::optional<QString> stackTrace = std::nullopt,
             std::optional<LogData> data = std::nullopt);

    // Replaces where developer-log lines go (stderr by default). Set it before other threads log;
    // tests use it to observe what the application logs.
    void setDeveloperLog(DeveloperLog sink);

    // Writes the queue now (at a clean shutdown, before the files are read); on the logger's thread
    // only.
    void flushNow();

    // While one is held, the files keep their names: a reader of app.log and its rotations sees each
    // file once. Rotation waits for the next write after the last hold ends. Any thread may end one.
    class RotationHold {
    public:
        explicit RotationHold(AppLogger& logger);
        ~RotationHold();
        RotationHold(RotationHold&& other) noexcept;
        RotationHold& operator=(RotationHold&&) = delete;
        RotationHold(const RotationHold&) = delete;
        RotationHold& operator=(const RotationHold&) = delete;

    private:
        AppLogger* logger_;
    };
    [[nodiscard]] RotationHold holdRotation() { return RotationHold(*this); }
    bool isRotationHeld() const { return rotationHolds_.load() > 0; }

    // One record as written to the file, final line feed included. The user-info of URLs
    // ("rtsp://user:password@host") is masked, so the files never hold credentials. Message, data,
    // tag, error and trace lines are escaped (escapeControlCharacters): the only line feeds are the
    // record's own, and its continuation lines (error, trace) start with four blanks.
    static QString formatLogEntryForFile(const LogEntry& entry);
    // "scheme://user:password@host/path" becomes "scheme://***@host/path"; the rest is kept.
    static QString maskUrlUserInfo(const QString& text);
    // The text as one line that cannot pass for another record: a backslash becomes "\\", line
    // feed, carriage return and tab "\n", "\r", "\t", every other control character (C0, DEL,
    // C1, the line and paragraph separators) a backslash, "u" and its four hexadecimal digits. Text
    // a peer sent (a device name, a version) thus never starts a line of its own in the file, and
    // the escaped text still reads back to exactly what was logged.
    static QString escapeControlCharacters(const QString& text);

    bool isInitialized() const { return initialized_.load(); }
    std::optional<QString> logDirectoryPath() const { return logDirectoryPath_; }
    std::optional<QString> currentLogFilePath() const;
    int queueLength() const { return static_cast<int>(queue_.size()); }
    qint64 queuedBytes() const { return queuedBytes_; }
    int retryCount() const { return retryCount_; }
    // Writing gave up after its retries and waits for the next try (backoffMs() away).
    bool isWriteSuspended() const { return writeSuspended_; }
    int backoffMs() const { return backoffMs_; }
    qint64 droppedCount() const { return droppedCount_; }
    bool isRetryPending() const;
    // app.log reached kMaxUnrotatedFileSize without being rotated: entries reach the developer log only.
    bool isFileLoggingStopped() const { return fileLoggingStopped_; }

private:
    void addToQueue(LogEntry entry);
    void handleQueueOverflow(LogEntry entry);
    void startFlushTimer();
    void flushLogQueue();
    bool writeLogEntryToFileWithRetry(const LogEntry& entry, QString* error = nullptr);
    void noteWriteFailed(const QString& error);
    void noteWriteSucceeded();
    void rotateLogsIfNeeded();
    // True when app.log is no longer there to grow: moved to app.log.1, or never was.
    bool rotateLogs();
    void refuseRotation(const QString& path, const QString& reason);
    // Whether an entry of that many bytes still fits in an app.log that is not rotated, leaving room for
    // the line that says why writing it stops.
    bool fitsUnrotated(const QString& path, qint64 bytes);
    void stopFileLogging(const QString& path);
    void resumeFileLoggingIfRotated();
    bool onLoggerThread() const;
    void print(const QString& line) const;

    Options options_;
    std::unique_ptr<LogFileSystem> localFs_;  // when no file system was given
    LogFileSystem* fs_;
    const Clock* clock_;
    std::optional<QString> logDirectoryPath_;
    std::atomic<bool> initialized_{false};
    std::deque<LogEntry> queue_;
    bool isFlushing_ = false;
    qint64 queuedBytes_ = 0;
    int retryCount_ = 0;
    qint64 droppedCount_ = 0;
    // A run of failed writes: announced once with path and reason; after the retries, writing is
    // suspended and tried again with a growing pause instead of once per entry.
    bool writeFailing_ = false;
    bool writeSuspended_ = false;
    // The file the last refused rotation named, so that it is printed once, not at every write, and why.
    QString rotationRefusedFor_;
    QString rotationRefusalReason_;
    // The last failure of a rotation that was not refused (a rename the system refused), printed
    // once until a rotation succeeds or fails otherwise.
    QString rotationFailure_;
    // app.log is over kMaxFileSize and the last rotation did not move it.
    bool oversizeUnrotated_ = false;
    bool fileLoggingStopped_ = false;
    int backoffMs_ = 0;
    std::atomic<QThread*> loggerThread_{nullptr};
    std::atomic<int> rotationHolds_{0};
    std::unique_ptr<QObject> context_;
    QTimer* flushTimer_ = nullptr;  // owned by context_
    QTimer* retryTimer_ = nullptr;  // owned by context_
};

}  // namespace zv
