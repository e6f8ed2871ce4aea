#include "core/utils/app_logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/utils/platform_utils.h"
#include "core/utils/regular_file.h"
#include "core/utils/storage_problems.h"

namespace zv {

namespace {

const QString kDefaultTag = QStringLiteral("APP");
const QString kLogFileName = QStringLiteral("app.log");

// What any of the logger's outputs shows of a logged text: credentials in URLs masked, one line.
QString cleanLogText(const QString& text) {
    return AppLogger::escapeControlCharacters(AppLogger::maskUrlUserInfo(text));
}

void writeStderr(const LogEntry& entry) {
    static const char* const labels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const int levelValue = static_cast<int>(entry.level());
    const char* label = levelValue >= 0 && levelValue <= 3 ? labels[levelValue] : "LOG";
    // The terminal and a captured stderr are read as widely as app.log, so they get the same masking.
    const QString tag = AppLogger::escapeControlCharacters(entry.tag());
    const QString text = cleanLogText(entry.message());
    // One fputs per line keeps lines from different threads whole.
    const QByteArray line = QByteArray("[") + label + "] " + tag.toUtf8() + ": " + text.toUtf8() + "\n";
    std::fputs(line.constData(), stderr);
}

void writeStdout(const QString& line) {
    const QByteArray bytes = line.toUtf8() + "\n";
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

QString resolvedTag(const QString& tag) { return tag.isEmpty() ? kDefaultTag : tag; }

}  // namespace

int logLevelValue(LogLevel level) { return static_cast<int>(level); }

QString logLevelLabel(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return QStringLiteral("DEBUG");
        case LogLevel::info:
            return QStringLiteral("INFO");
        case LogLevel::warning:
            return QStringLiteral("WARN");
        case LogLevel::error:
            return QStringLiteral("ERROR");
    }
    return QStringLiteral("DEBUG");
}

void devLog(const QString& message, const QString& tag, LogLevel level, std::optional<QString> error,
            std::optional<QString> stackTrace, std::optional<LogData> data) {
    // Cheap filter first so debug calls cost nothing, not even creating the logger.
    if (!AppLogger::shouldLog(level, resolvedTag(tag))) return;
    AppLogger::instance().log(message, tag, level, std::move(error), std::move(stackTrace), std::move(data));
}

void devLogInfo(const QString& message, const QString& tag, std::optional<LogData> data) {
    devLog(message, tag, LogLevel::info, std::nullopt, std::nullopt, std::move(data));
}

void devLogWarning(const QString& message, const QString& tag, std::optional<LogData> data) {
    devLog(message, tag, LogLevel::warning, std::nullopt, std::nullopt, std::move(data));
}

void devLogError(const QString& message, const QString& tag, std::optional<QString> error,
                 std::optional<QString> stackTrace, std::optional<LogData> data) {
    devLog(message, tag, LogLevel::error, std::move(error), std::move(stackTrace), std::move(data));
}

// ---------------------------------------------------------------------------------------------
// LogEntry

LogEntry::LogEntry(const QString& message, LogLevel level, QString tag, QDateTime timestamp,
                   std::optional<QString> error, std::optional<QString> stackTrace,
                   std::optional<LogData> data)
    : level_(level),
      tag_(std::move(tag)),
      timestamp_(std::move(timestamp)),
      error_(std::move(error)),
      stackTrace_(std::move(stackTrace)) {
    qint64 chars = message.size();
    if (data) {
        for (const auto& [key, value] : *data) chars += key.size() + textForm(value).size();
    }
    if (error_) chars += error_->size();
    sizeBytes_ = 2 * chars;

    message_ = message.size() > kMaxMessageChars ? message.left(kMaxMessageChars - 3) + QStringLiteral("...")
                                                 : message;
    if (data) {
        if (static_cast<int>(data->size()) > kMaxDataEntries) {
            const auto remaining = static_cast<int>(data->size()) - kMaxDataEntries;
            LogData limited(data->begin(), data->begin() + kMaxDataEntries);
            limited.emplace_back(QStringLiteral("..."),
                                 QString::number(remaining) + QStringLiteral(" more entries"));
            data_ = std::move(limited);
        } else {
            data_ = std::move(data);
        }
    }
}

std::optional<QString> LogEntry::truncatedStackTrace() const {
    if (!stackTrace_) return std::nullopt;
    const QStringList lines = stackTrace_->split(QLatin1Char('\n'));
    if (lines.size() <= kMaxStackLines) return *stackTrace_;
    return lines.mid(0, kMaxStackLines).join(QLatin1Char('\n')) + QStringLiteral("\n... ") +
           QString::number(lines.size() - kMaxStackLines) + QStringLiteral(" more lines");
}

// ---------------------------------------------------------------------------------------------
// LocalLogFileSystem

bool LocalLogFileSystem::createDirectory(const QString& path, QString* error) {
    errno = 0;
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) return true;
    const int cause = errno;
    if (error)
        *error = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : QStringLiteral("unknown error");
    return false;
}

bool LocalLogFileSystem::append(const QString& path, const QByteArray& bytes, QString* error) {
    // Never waits: a FIFO or a folder in the file's place is refused naming its kind, and nothing is
    // written into it.
    RegularFile file = RegularFile::openForAppending(path);
    if (file.isOpen() && file.append(bytes)) return true;
    if (error) *error = file.problem();
    return false;
}

bool LocalLogFileSystem::exists(const QString& path) { return QFileInfo::exists(path); }

std::optional<qint64> LocalLogFileSystem::fileSize(const QString& path, QString* error) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + path;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        if (error) *error = RegularFile::refusalText(info.st_mode);
        return std::nullopt;
    }
    return static_cast<qint64>(info.st_size);
}

std::optional<QString> LocalLogFileSystem::notRegular(const QString& path) {
    // What is at the name itself: the rotation moves and removes names, never what a link leads to.
    // A link is refused whatever it leads to, told apart by where it leads: to nothing (which a
    // rename would otherwise take for a free name and refuse at every write), round in a loop, or to
    // something.
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0) {
        if (errno == ELOOP) return RegularFile::refusalText(symbolicLinkLoopText());
        return std::nullopt;
    }
    if (S_ISREG(entry.st_mode)) return std::nullopt;
    if (!S_ISLNK(entry.st_mode)) return RegularFile::refusalText(entry.st_mode);
    struct stat target {};
    if (::stat(native.constData(), &target) == 0) return RegularFile::refusalText(entry.st_mode);
    if (errno == ELOOP) return RegularFile::refusalText(symbolicLinkLoopText());
    return RegularFile::refusalText(QStringLiteral("a link to nothing"));
}

bool LocalLogFileSystem::remove(const QString& path, QString* error) {
    QFile file(path);
    if (file.remove()) return true;
    if (error) *error = file.errorString();
    return false;
}

bool LocalLogFileSystem::rename(const QString& from, const QString& to, QString* error) {
    // rename(2) moves the entry without opening it; QFile::rename would copy through an open when the
    // system refuses, and a copy reads. A file already at the new name is never replaced.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // Whatever is there, a link that leads nowhere or round in a loop included, is something.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        if (error) *error = QStringLiteral("%1 exists").arg(to);
        return false;
    }
    if (::rename(source.constData(), target.constData()) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// ---------------------------------------------------------------------------------------------
// AppLogger

AppLogger::AppLogger() : AppLogger(Options{}) {}

AppLogger::AppLogger(Options options)
    : options_(std::move(options)),
      localFs_(options_.fileSystem ? nullptr : std::make_unique<LocalLogFileSystem>()),
      fs_(options_.fileSystem ? options_.fileSystem : localFs_.get()),
      clock_(options_.clock ? options_.clock : &SystemClock::instance()) {
    if (!options_.directoryResolver) options_.directoryResolver = [] { return resolveLogDirectoryPath(); };
    if (!options_.developerLog) options_.developerLog = writeStderr;
    if (!options_.printer) options_.printer = writeStdout;
}

AppLogger::~AppLogger() = default;

AppLogger& AppLogger::instance() {
    static AppLogger logger;
    return logger;
}

bool AppLogger::shouldLog(LogLevel level, const QString& tag) {
    Q_UNUSED(tag);  // no tag filter: every tag passes
    return logLevelValue(level) >= logLevelValue(kMinimumLevel);
}

QString AppLogger::resolveLogDirectoryPath() {
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) throw StateError(QStringLiteral("HOME environment variable not found."));
    const QString platform =
        PlatformUtils::isElinuxBuild() ? QStringLiteral("elinux") : QStringLiteral("linux");
    return QStringList{QString::fromLocal8Bit(home),
                       QStringLiteral(".local"),
                       QStringLiteral("share"),
                       QStringLiteral("ZantriViewer"),
                       platform,
                       QStringLiteral("logs")}
        .join(QLatin1Char('/'));
}

std::optional<QString> AppLogger::currentLogFilePath() const {
    if (!logDirectoryPath_) return std::nullopt;
    return *logDirectoryPath_ + QLatin1Char('/') + kLogFileName;
}

bool AppLogger::isRetryPending() const { return retryTimer_ && retryTimer_->isActive(); }

bool AppLogger::onLoggerThread() const { return loggerThread_ == QThread::currentThread(); }

void AppLogger::print(const QString& line) const { options_.printer(line); }

void AppLogger::initialize() {
    if (initialized_) return;
    loggerThread_ = QThread::currentThread();
    try {
        logDirectoryPath_ = options_.directoryResolver();
        QString error;
        if (!fs_->exists(*logDirectoryPath_) && !fs_->createDirectory(*logDirectoryPath_, &error)) {
            StorageProblems::instance().report(
                {StorageProblem::Kind::log, currentLogFilePath().value_or(QString()),
                 QStringLiteral("its folder cannot be created (%1)").arg(error)});
            throw PlainException(
                QStringLiteral("Cannot create directory %1: %2").arg(*logDirectoryPath_, error));
        }
        rotateLogsIfNeeded();
        startFlushTimer();
        initialized_ = true;
        log(QStringLiteral("Logging configuration:"), QStringLiteral("AppLogger"), LogLevel::info,
            std::nullopt, std::nullopt,
            LogData{{QStringLiteral("minimumLevel"), logLevelLabel(kMinimumLevel)},
                    {QStringLiteral("enabledTags"), QStringLiteral("ALL")},
                    {QStringLiteral("structuredLogging"), true},
                    {QStringLiteral("coloredConsole"), false},
                    {QStringLiteral("maxFileSize"), QStringLiteral("10MB")},
                    {QStringLiteral("maxFiles"), kMaxRotatedFiles}});
    } catch (const std::exception& e) {
        print(QStringLiteral("AppLogger: Failed to initialize file logging: ") + errorText(e));
        initialized_ = true;
    } catch (...) {
        print(QStringLiteral("AppLogger: Failed to initialize file logging: ") +
              errorText(std::current_exception()));
        initialized_ = true;
    }
}

void AppLogger::log(const QString& message, const QString& tag, LogLevel level, std::optional<QString> error,
                    std::optional<QString> stackTrace, std::optional<LogData> data) {
    const QString effectiveTag = resolvedTag(tag);
    if (!shouldLog(level, effectiveTag)) return;
    LogEntry entry(message, level, effectiveTag, clock_->now(), std::move(error), std::move(stackTrace),
                   std::move(data));
    options_.developerLog(entry);
    // Worker threads share nothing with the queue: their entries reach the developer log only.
    if (initialized_ && onLoggerThread()) addToQueue(std::move(entry));
}

void AppLogger::addToQueue(LogEntry entry) {
    if (!shouldLog(entry.level(), entry.tag())) return;
    if (static_cast<int>(queue_.size()) < kMaxQueueEntries &&
        queuedBytes_ + entry.sizeBytes() <= kMaxQueueBytes) {
        queuedBytes_ += entry.sizeBytes();
        queue_.push_back(std::move(entry));
        // Only a write that succeeds ends a run of failures: were every new entry to start the
        // retries afresh, an unwritable folder would retry (and print) for ever.
        if (!writeFailing_) retryCount_ = 0;
        return;
    }
    handleQueueOverflow(std::move(entry));
}

void AppLogger::handleQueueOverflow(LogEntry entry) {
    if (!queue_.empty()) {
        queuedBytes_ -= queue_.front().sizeBytes();
        queue_.pop_front();
        ++droppedCount_;
    }
    if (static_cast<int>(queue_.size()) < kMaxQueueEntries &&
        queuedBytes_ + entry.sizeBytes() <= kMaxQueueBytes) {
        queuedBytes_ += entry.sizeBytes();
        queue_.push_back(std::move(entry));
        return;
    }
    ++droppedCount_;
    if (droppedCount_ % 100 == 0) {
        print(QStringLiteral("AppLogger: Dropped ") + QString::number(droppedCount_) +
              QStringLiteral(" log entries due to queue overflow"));
    }
}

void AppLogger::startFlushTimer() {
    if (!context_) {
        context_ = std::make_unique<QObject>();
        flushTimer_ = new QTimer(context_.get());
        retryTimer_ = new QTimer(context_.get());
        retryTimer_->setSingleShot(true);
        QObject::connect(flushTimer_, &QTimer::timeout, context_.get(), [this] { flushLogQueue(); });
        QObject::connect(retryTimer_, &QTimer::timeout, context_.get(), [this] { flushLogQueue(); });
        if (auto* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
            // The last entries reach the file at a clean exit.
            QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(), [this] {
                flushNow();
                flushTimer_->stop();
                retryTimer_->stop();
            });
        }
    }
    flushTimer_->start(options_.flushPeriodMs);
}

void AppLogger::setDeveloperLog(DeveloperLog sink) {
    options_.developerLog = sink ? std::move(sink) : writeStderr;
}

void AppLogger::flushNow() {
    if (!initialized_ || !onLoggerThread()) return;
    if (retryTimer_) retryTimer_->stop();
    flushLogQueue();
}

void AppLogger::flushLogQueue() {
    if (queue_.empty() || isFlushing_) return;
    // Backing off: the retry timer makes the next try, not the periodic flush.
    if (writeSuspended_ && retryTimer_ && retryTimer_->isActive()) return;
    isFlushing_ = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{isFlushing_};
    // Once per flush, not per entry: the thing that refused the rotation may be gone by now.
    if (fileLoggingStopped_) resumeFileLoggingIfRotated();
    std::deque<LogEntry> batch;
    batch.swap(queue_);
    queuedBytes_ = 0;

    while (!batch.empty()) {
        QString error;
        if (writeLogEntryToFileWithRetry(batch.front(), &error)) {
            noteWriteSucceeded();
            batch.pop_front();
            continue;
        }
        noteWriteFailed(error);
        if (writeSuspended_) {
            // Still unwritable after the pause: this batch is given up as a whole, and the next try
            // waits twice as long.
            droppedCount_ += static_cast<qint64>(batch.size());
            backoffMs_ = std::min(options_.maxBackoffMs, backoffMs_ * 2);
            print(QStringLiteral("AppLogger: Dropped ") + QString::number(batch.size()) +
                  QStringLiteral(" log entries, the log file is still not writable; next try in ") +
                  QString::number(backoffMs_) + QStringLiteral("ms"));
            batch.clear();
            if (retryTimer_) retryTimer_->start(backoffMs_);
            break;
        }
        if (retryCount_ < kMaxRetries) {
            // The unwritten rest goes back ahead of anything queued meanwhile.
            for (const auto& e : batch) queuedBytes_ += e.sizeBytes();
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue_.push_front(std::move(*it));
            batch.clear();
            ++retryCount_;
            const int delayMs = options_.retryBaseDelayMs * (1 << retryCount_);
            print(QStringLiteral("AppLogger: Write failed, retrying in ") + QString::number(delayMs) +
                  QStringLiteral("ms (attempt ") + QString::number(retryCount_) + QStringLiteral(")"));
            if (retryTimer_) retryTimer_->start(delayMs);
            break;
        }
        ++droppedCount_;
        print(QStringLiteral("AppLogger: Dropped log entry after ") + QString::number(kMaxRetries) +
              QStringLiteral(" retries: ") + cleanLogText(batch.front().message()));
        batch.pop_front();
        if (batch.empty()) {
            // The retries are spent: later entries wait for a try after a pause.
            writeSuspended_ = true;
            backoffMs_ = std::min(options_.maxBackoffMs, std::max(1, options_.flushPeriodMs));
            if (retryTimer_) retryTimer_->start(backoffMs_);
        }
    }

    if (droppedCount_ > 0 && droppedCount_ % 50 == 0) {
        print(QStringLiteral("AppLogger Stats: Queue=") + QString::number(queue_.size()) +
              QStringLiteral(", Memory=") + QString::number(queuedBytes_) + QStringLiteral("B, Dropped=") +
              QString::number(droppedCount_));
    }
}

void AppLogger::noteWriteFailed(const QString& error) {
    if (writeFailing_) return;
    writeFailing_ = true;
    const QString reason = error.isEmpty() ? QStringLiteral("unknown error") : error;
    print(QStringLiteral("AppLogger: Cannot write ") + currentLogFilePath().value_or(QString()) +
          QStringLiteral(": ") + reason);
    // The user sees it too: the window shows each file the application cannot write.
    StorageProblems::instance().report(
        {StorageProblem::Kind::log, currentLogFilePath().value_or(QString()), reason});
}

void AppLogger::noteWriteSucceeded() {
    retryCount_ = 0;
    if (!writeFailing_) return;
    writeFailing_ = false;
    writeSuspended_ = false;
    backoffMs_ = 0;
    print(QStringLiteral("AppLogger: Writing ") + currentLogFilePath().value_or(QString()) +
          QStringLiteral(" again"));
}

bool AppLogger::writeLogEntryToFileWithRetry(const LogEntry& entry, QString* error) {
    const auto path = currentLogFilePath();
    if (!path) return true;
    // The developer log has the entry already; the file stays as it was left.
    if (fileLoggingStopped_) return true;
    const QByteArray bytes = formatLogEntryForFile(entry).toUtf8();
    if (oversizeUnrotated_ && !fitsUnrotated(*path, bytes.size())) {
        stopFileLogging(*path);
        return true;
    }
    if (!fs_->append(*path, bytes, error)) return false;
    // The entry is in the file now: a failing size check must not make the flush write it again.
    rotateLogsIfNeeded();
    return true;
}

namespace {
// Room kept below the bound for the line that says why the file stops there.
constexpr qint64 kStopLineReserveBytes = 1024;
}  // namespace

bool AppLogger::fitsUnrotated(const QString& path, qint64 bytes) {
    QString error;
    const auto size = fs_->fileSize(path, &error);
    // A file that cannot be measured is left to the append, which says why.
    if (!size) return true;
    return *size + bytes + kStopLineReserveBytes <= kMaxUnrotatedFileSize;
}

void AppLogger::stopFileLogging(const QString& path) {
    fileLoggingStopped_ = true;
    const QString why = rotationRefusedFor_.isEmpty()
                            ? QStringLiteral("it cannot be rotated")
                            : QStringLiteral("its rotation is refused (") + rotationRefusedFor_ +
                                  QStringLiteral(": ") + rotationRefusalReason_ + QLatin1Char(')');
    const QString bound = QString::number(kMaxUnrotatedFileSize / (1024 * 1024)) + QStringLiteral(" MiB");
    // Its last line tells a reader of the file why it ends there, when the line still fits.
    const LogEntry last(QStringLiteral("Logging to this file stopped at ") + bound + QStringLiteral(": ") +
                            why + QStringLiteral("; later entries go to standard error only"),
                        LogLevel::warning, QStringLiteral("AppLogger"), clock_->now());
    const QByteArray line = formatLogEntryForFile(last).toUtf8();
    QString error;
    const auto size = fs_->fileSize(path, &error);
    if (size && *size + line.size() <= kMaxUnrotatedFileSize) (void)fs_->append(path, line, &error);
    print(QStringLiteral("AppLogger: Stopped writing ") + path + QStringLiteral(" at ") + bound +
          QStringLiteral(", it is kept whole: ") + why +
          QStringLiteral("; later entries go to standard error only"));
}

void AppLogger::resumeFileLoggingIfRotated() {
    rotateLogsIfNeeded();
    if (oversizeUnrotated_ || isRotationHeld()) return;
    fileLoggingStopped_ = false;
    print(QStringLiteral("AppLogger: Writing ") + currentLogFilePath().value_or(QString()) +
          QStringLiteral(" again, the logs were rotated"));
}

AppLogger::RotationHold::RotationHold(AppLogger& logger) : logger_(&logger) { ++logger_->rotationHolds_; }

AppLogger::RotationHold::RotationHold(RotationHold&& other) noexcept
    : logger_(std::exchange(other.logger_, nullptr)) {}

AppLogger::RotationHold::~RotationHold() {
    if (logger_) --logger_->rotationHolds_;
}

void AppLogger::rotateLogsIfNeeded() {
    if (isRotationHeld()) return;
    const auto path = currentLogFilePath();
    if (!path) return;
    if (!fs_->exists(*path)) {
        oversizeUnrotated_ = false;
        return;
    }
    QString error;
    const auto size = fs_->fileSize(*path, &error);
    if (!size) {
        print(QStringLiteral("AppLogger: Failed to check log size: ") + error);
        return;
    }
    oversizeUnrotated_ = *size > kMaxFileSize && !rotateLogs();
}

bool AppLogger::rotateLogs() {
    if (!logDirectoryPath_) return false;
    const QString base = *currentLogFilePath();
    auto numbered = [&](int n) { return base + QLatin1Char('.') + QString::number(n); };
    // Every name the rotation moves a file out of or into holds a regular file or nothing. One that
    // holds anything else (a FIFO, a folder, a link, also one that leads nowhere or round in a loop)
    // stops the rotation before it changes anything: moved on, the thing would end up where the
    // oldest log is removed, a dangling link or a loop would be taken for a free name the rename then
    // refuses, and logs moved around it would be lost.
    for (int n = 0; n <= kMaxRotatedFiles; ++n) {
        const QString path = n == 0 ? base : numbered(n);
        if (const auto problem = fs_->notRegular(path)) {
            refuseRotation(path, *problem);
            return false;
        }
    }
    rotationRefusedFor_.clear();
    rotationRefusalReason_.clear();
    QString error;
    auto fail = [&] {
        // Once for a run of the same failure: the rotation is tried again after every write.
        if (error != rotationFailure_) {
            rotationFailure_ = error;
            print(QStringLiteral("AppLogger: Failed to rotate logs: ") + error);
        }
        return false;
    };

    if (fs_->exists(numbered(kMaxRotatedFiles)) && !fs_->remove(numbered(kMaxRotatedFiles), &error))
        return fail();
    for (int n = kMaxRotatedFiles - 1; n >= 1; --n) {
        if (fs_->exists(numbered(n)) && !fs_->rename(numbered(n), numbered(n + 1), &error)) return fail();
    }
    if (fs_->exists(base) && !fs_->rename(base, numbered(1), &error)) return fail();
    rotationFailure_.clear();
    return true;
}

void AppLogger::refuseRotation(const QString& path, const QString& reason) {
    if (rotationRefusedFor_ == path) return;
    rotationRefusedFor_ = path;
    rotationRefusalReason_ = reason;
    const QString text =
        QStringLiteral("Not rotating the logs, ") + path + QStringLiteral(" is left as it is: ") + reason;
    print(QStringLiteral("AppLogger: ") + text);
    StorageProblems::instance().report({StorageProblem::Kind::logRotationRefused, path, reason});
    // Once in app.log too, for whoever reads it later. Queued directly: at start the logger is not
    // yet marked initialised, and a refusal met while flushing is written with the next flush.
    LogEntry entry(text, LogLevel::warning, QStringLiteral("AppLogger"), clock_->now());
    options_.developerLog(entry);
    if (onLoggerThread()) addToQueue(std::move(entry));
}

QString AppLogger::formatLogEntryForFile(const LogEntry& entry) {
    const QString timestamp = entry.timestamp().toString(Qt::ISODateWithMs).left(23);
    const QString level = logLevelLabel(entry.level()).leftJustified(5, QLatin1Char(' '));
    const QString tag = escapeControlCharacters(entry.tag()).leftJustified(kTagWidth, QLatin1Char(' '), true);

    QString messagePart = entry.message();
    if (entry.data()) {
        QStringList pairs;
        for (const auto& [key, value] : *entry.data()) pairs << key + QLatin1Char('=') + textForm(value);
        messagePart += QStringLiteral(" | ") + pairs.join(QStringLiteral(", "));
    }
    messagePart = cleanLogText(messagePart);
    if (entry.error()) {
        const QString& error = *entry.error();
        messagePart +=
            QStringLiteral("\n    ERROR: ") +
            cleanLogText(error.size() > kMaxErrorChars ? error.left(kMaxErrorChars) + QStringLiteral("...")
                                                       : error);
        if (const auto trace = entry.truncatedStackTrace()) {
            QStringList lines = trace->split(QLatin1Char('\n')).mid(0, kMaxWrittenStackLines);
            for (QString& line : lines) line = cleanLogText(line);
            messagePart += QStringLiteral("\n    STACK:\n    ") + lines.join(QStringLiteral("\n    "));
        }
    }
    return timestamp + QStringLiteral(" | ") + level + QStringLiteral(" | ") + tag + QStringLiteral(" | ") +
           messagePart + QLatin1Char('\n');
}

QString AppLogger::maskUrlUserInfo(const QString& text) {
    if (!text.contains(QStringLiteral("://"))) return text;
    // A URL's authority ends at "/", "?", "#" or a line break; its user information runs from the
    // scheme's "//" to the "@" before the host. A password may hold "@", ":" and blanks (a "%20"
    // decoded for showing), so:
    // - the user information reaches the first "@" of the authority, and on over every further "@"
    //   reached without a blank ("u:p@ss@host");
    // - a blank before that first "@" belongs to a password only when what precedes it is no
    //   address of its own: "http://host:8080 for bob@example.test" is an address followed by
    //   words, "http://user:Top Secret@host" is not.
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://"));
    static const QRegularExpression addressAlone(
        QStringLiteral("^(?:\\[[0-9A-Fa-f:.]*\\]|[^\\s@:\\[\\]]+)(?::[0-9]*)?[.,;:!?)\\]}>'\"]*$"));
    const auto endsAuthority = [](QChar c) {
        return c == u'/' || c == u'?' || c == u'#' || c == u'\n' || c == u'\r';
    };
    // Where the user information that starts at `from` ends (its last "@"), if there is one.
    const auto userInfoEnd = [&](qsizetype from) -> std::optional<qsizetype> {
        qsizetype end = from;
        while (end < text.size() && !endsAuthority(text[end])) ++end;
        const qsizetype firstAt = text.indexOf(QLatin1Char('@'), from);
        if (firstAt < 0 || firstAt >= end) return std::nullopt;
        qsizetype blank = from;
        while (blank < firstAt && !text[blank].isSpace()) ++blank;
        if (blank < firstAt && addressAlone.match(text.mid(from, blank - from)).hasMatch())
            return std::nullopt;
        qsizetype last = firstAt;
        for (qsizetype i = firstAt + 1; i < end && !text[i].isSpace(); ++i) {
            if (text[i] == u'@') last = i;
        }
        return last;
    };
    QString masked;
    qsizetype copied = 0;
    for (auto it = scheme.globalMatch(text); it.hasNext();) {
        const qsizetype from = it.next().capturedEnd();
        if (from < copied) continue;
        const std::optional<qsizetype> at = userInfoEnd(from);
        if (!at) continue;
        masked += QStringView(text).mid(copied, from - copied);
        masked += QStringLiteral("***");
        copied = *at;
    }
    if (copied == 0) return text;
    masked += QStringView(text).mid(copied);
    return masked;
}

QString AppLogger::escapeControlCharacters(const QString& text) {
    auto needsEscape = [](char16_t c) {
        return c == u'\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    const auto first =
        std::find_if(text.cbegin(), text.cend(), [&](QChar c) { return needsEscape(c.unicode()); });
    if (first == text.cend()) return text;
    QString out;
    out.reserve(text.size() + 16);
    out.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        const char16_t c = it->unicode();
        if (!needsEscape(c)) {
            out.append(*it);
            continue;
        }
        switch (c) {
            case u'\\':
                out.append(QLatin1String("\\\\"));
                break;
            case u'\n':
                out.append(QLatin1String("\\n"));
                break;
            case u'\r':
                out.append(QLatin1String("\\r"));
                break;
            case u'\t':
                out.append(QLatin1String("\\t"));
                break;
            default:
                out.append(QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')));
                break;
        }
    }
    return out;
}

}  // namespace zv
