/*
 * Starts external programs without a terminal and waits for them in coroutines, either streaming
 * their output as lines or capturing it up to a limit. In both forms signal handlers collect
 * output while the coroutine is suspended, a last read picks up what is left after the exit, and
 * the exit status becomes one number. Both share the same setup and the same owning pointer, whose
 * deleter lets a running process go on instead of killing it. A failed start is reported in the
 * result, not thrown.
 */
#include "features/camera_driver/data/services/streamed_process.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/services/installer_output_lines.h"

namespace zv {

namespace {

// Counted in bytes as read from the pipe, not in characters of the decoded text.
constexpr qint64 kCapturedStreamLimit = 64 * 1024;
// The result keeps the newest lines of each stream: the end of the output says why a run failed,
// and an installer that writes for hours cannot fill the memory.
constexpr qsizetype kKeptResultLines = 2000;

void keepLine(QStringList& lines, const QString& line) {
    lines << line;
    if (lines.size() > kKeptResultLines) lines.removeFirst();
}

// Deleting a running QProcess kills it, which would stop a root installer half-way: a process still
// running is handed to itself instead and deletes itself when it ends, so it is neither killed nor
// left a zombie.
struct DeleteWhenFinished {
    void operator()(QProcess* process) const {
        if (process->state() == QProcess::NotRunning) {
            delete process;
            return;
        }
        // The handlers refer to locals of a coroutine frame that is going away, so they are cut
        // off first. Connecting deleteLater before this would remove that connection too, and the
        // object would leak.
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
};
using OwnedProcess = std::unique_ptr<QProcess, DeleteWhenFinished>;

OwnedProcess makeDetachedFromTerminal(const QString& program, const QStringList& arguments) {
    OwnedProcess process(new QProcess());
    process->setProgram(program);
    process->setArguments(arguments);
    // A program that reads its input gets end of file at once instead of waiting for an answer.
    process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before the exec. The new session has no controlling terminal, so closing
    // the terminal or pressing Ctrl+C there does not signal the program.
    process->setChildProcessModifier([] { ::setsid(); });
    return process;
}

// bytes is the running total for one stream. With 65,000 counted, a chunk of 1,000 adds its first
// 536 bytes, and later chunks are dropped.
void appendCapped(QString& text, qint64& bytes, const QByteArray& chunk) {
    if (bytes >= kCapturedStreamLimit) return;
    const QByteArray kept = chunk.left(kCapturedStreamLimit - bytes);
    bytes += kept.size();
    text += QString::fromUtf8(kept);
}

}  // namespace

// Works out the cause afterwards by looking at the file: ENOENT when the name is not found,
// access's errno (such as EACCES) when it cannot be executed, and ENOEXEC when it looks executable
// but still did not start. The answer is never 0.
int processStartErrorCode(const QString& program) {
    QString path = program;
    if (!program.contains(u'/')) path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return ENOENT;
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0) return errno;
    return ENOEXEC;
}

QCoro::Task<StreamedProcessResult> runStreamedProcess(StreamedProcessSpec spec,
                                                      std::function<void(const QString&)> onStdout,
                                                      std::function<void(const QString&)> onStderr) {
    StreamedProcessResult result;
    InstallerOutputLines outLines([&](const QString& line) {
        keepLine(result.standardOutput, line);
        onStdout(line);
    });
    InstallerOutputLines errLines([&](const QString& line) {
        keepLine(result.standardError, line);
        onStderr(line);
    });
    // Declared after the result and the line splitters, so it is destroyed before them and its
    // handlers do not outlive what they refer to.
    OwnedProcess process = makeDetachedFromTerminal(spec.program, spec.arguments);
    if (!spec.workingDirectory.isEmpty()) process->setWorkingDirectory(spec.workingDirectory);
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                     [raw, &outLines] { outLines.feed(raw->readAllStandardOutput()); });
    QObject::connect(raw, &QProcess::readyReadStandardError, raw,
                     [raw, &errLines] { errLines.feed(raw->readAllStandardError()); });

    raw->start(QIODevice::ReadOnly);
    // Only the exec is waited for, which ends at once either way.
    if (!raw->waitForStarted(-1)) {
        result.startFailure =
            StreamedProcessStartFailure{raw->errorString(), processStartErrorCode(spec.program)};
        co_return result;
    }
    auto finishing = qCoro(raw).waitForFinished(-1);
    co_await std::move(finishing);
    // Reads what arrived without a signal being handled; finish must come after this last feed.
    outLines.feed(raw->readAllStandardOutput());
    errLines.feed(raw->readAllStandardError());
    outLines.finish();
    errLines.finish();
    // QProcess's exit code means nothing after a crash, so a death by signal is reported as -1.
    result.exitCode = raw->exitStatus() == QProcess::NormalExit ? raw->exitCode() : -1;
    co_return result;
}

QCoro::Task<CapturedProcessResult> runCapturedProcess(QString program, QStringList arguments, int timeoutMs) {
    CapturedProcessResult result;
    qint64 outBytes = 0;
    qint64 errBytes = 0;
    OwnedProcess process = makeDetachedFromTerminal(program, arguments);
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw, &result, &outBytes] {
        appendCapped(result.standardOutput, outBytes, raw->readAllStandardOutput());
    });
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, [raw, &result, &errBytes] {
        appendCapped(result.standardError, errBytes, raw->readAllStandardError());
    });
    raw->start(QIODevice::ReadOnly);
    // Only the exec is waited for, which ends at once either way.
    if (!raw->waitForStarted(-1)) {
        result.startFailure = StreamedProcessStartFailure{raw->errorString(), processStartErrorCode(program)};
        co_return result;
    }
    auto finishing = qCoro(raw).waitForFinished(timeoutMs);
    const bool finished = co_await std::move(finishing);
    if (!finished) {
        // The deleter disconnects the handlers and leaves the command running, so nothing writes
        // into result once this frame ends.
        process.reset();
        // A fresh result drops the partial output. Its exitCode is still 0, so callers must test
        // timedOut before reading it.
        CapturedProcessResult late;
        late.timedOut = true;
        co_return late;
    }
    appendCapped(result.standardOutput, outBytes, raw->readAllStandardOutput());
    appendCapped(result.standardError, errBytes, raw->readAllStandardError());
    result.exitCode = raw->exitStatus() == QProcess::NormalExit ? raw->exitCode() : -1;
    co_return result;
}

}  // namespace zv
