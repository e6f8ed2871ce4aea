#pragma once

#include <QtGlobal>

#include "features/camera_driver/domain/services/process_command_runner.h"

namespace zv {

struct ProcessCommandLimits {
    // A command still running after this is killed with its children and reads as failed.
    int timeoutMs = 5000;
    // More standard output than this kills the command, which then reads as failed.
    qint64 maxOutputBytes = 1024 * 1024;
};

// QProcess with an argument list, in a session of its own (no controlling terminal), standard input
// closed and standard error discarded; awaited on the UI thread.
class IoProcessCommandRunner : public ProcessCommandRunner {
public:
    explicit IoProcessCommandRunner(ProcessCommandLimits limits = {}) : limits_(limits) {}
    QCoro::Task<ProcessCommandResult> run(QString executable, QStringList arguments) override;

private:
    ProcessCommandLimits limits_;
};

// Reads at most 64 KiB of a file; larger files read as absent.
class IoOnlineDriverEnvironmentFileReader : public OnlineDriverEnvironmentFileReader {
public:
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
    std::optional<QString> readString(const QString& path) const override;
};

}  // namespace zv
