/*
 * Runs an external command as a coroutine, bounded in time and output, and reads small text files.
 * A signal handler gathers standard output while the coroutine waits for the end; a timeout, a
 * flood, a crash and a failed start alike give a default ProcessCommandResult. A nonzero exit code
 * is passed on together with the output.
 */
#include "features/camera_driver/data/services/io_process_command_runner.h"

#include <memory>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotask.h>

namespace zv {

namespace {

// The command leads its own process group, so a shell pipeline dies as a whole.
void killProcessGroup(QProcess& process) {
    const qint64 pid = process.processId();
    // processId() is 0 when nothing runs, and kill(0) would signal the caller's own process group,
    // hence the check.
    if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

}  // namespace

QCoro::Task<ProcessCommandResult> IoProcessCommandRunner::run(QString executable, QStringList arguments) {
    const ProcessCommandLimits limits = limits_;
    auto process = std::make_unique<QProcess>();
    process->setProgram(executable);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // setsid makes the child the leader of a new group whose id is its pid; killProcessGroup
    // relies on that when it signals -pid.
    process->setChildProcessModifier([] { ::setsid(); });

    QByteArray output;
    bool flooded = false;
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [&output, &flooded, raw, limits] {
        if (flooded) {
            raw->readAllStandardOutput();
            return;
        }
        output += raw->readAllStandardOutput();
        if (output.size() > limits.maxOutputBytes) {
            flooded = true;
            killProcessGroup(*raw);
        }
    });

    // A program that is not found fails here at once; one that starts is awaited below.
    raw->start(QIODevice::ReadOnly);
    if (raw->state() == QProcess::NotRunning) co_return ProcessCommandResult{};
    auto finishing = qCoro(raw).waitForFinished(limits.timeoutMs);
    const bool finished = co_await std::move(finishing);
    if (!finished) {
        killProcessGroup(*raw);
        auto reaping = qCoro(raw).waitForFinished(1000);
        co_await std::move(reaping);
        co_return ProcessCommandResult{};
    }
    // Bytes still buffered here have not passed the handler's size check, so the total is checked
    // again below.
    output += raw->readAllStandardOutput();
    if (flooded || output.size() > limits.maxOutputBytes || raw->exitStatus() != QProcess::NormalExit) {
        co_return ProcessCommandResult{};
    }
    co_return ProcessCommandResult{raw->exitCode(), QString::fromUtf8(output)};
}

std::optional<QString> IoOnlineDriverEnvironmentFileReader::readString(const QString& path) const {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte beyond the cap tells a full file from a larger one: 65536 bytes are accepted, 65537
    // are refused.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return QString::fromUtf8(bytes);
}

}  // namespace zv
