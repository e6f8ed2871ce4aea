#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorofwd.h>

namespace zv {

struct ProcessCommandResult {
    int exitCode = -1;
    QString standardOutput;
};

// Runs read-only system commands for the driver probes. An executable is named without a folder and
// found through the search path; arguments go to it as they are, never through a shell. Standard
// error is dropped.
class ProcessCommandRunner {
public:
    virtual ~ProcessCommandRunner() = default;
    // A command that cannot start, outlives its limit or floods its output answers a non-zero exit
    // code; it never throws.
    virtual QCoro::Task<ProcessCommandResult> run(QString executable, QStringList arguments) = 0;
    // Only for command texts fixed in the code: nothing from outside may be spliced into one.
    QCoro::Task<ProcessCommandResult> runShell(QString command);
};

// Reads small system files ("/proc/device-tree/model", "/etc/nv_tegra_release").
class OnlineDriverEnvironmentFileReader {
public:
    virtual ~OnlineDriverEnvironmentFileReader() = default;
    // Absent when the file is missing or cannot be read.
    virtual std::optional<QString> readString(const QString& path) const = 0;
};

// A probe's text: NULs removed and trimmed; empty is absent.
std::optional<QString> cleanProbeText(const std::optional<QString>& text);
// A command's answer as the probes read it: absent on a non-zero exit, else the cleaned output.
std::optional<QString> probeValueOf(const ProcessCommandResult& result);
// Present and non-blank.
bool probeHasValue(const std::optional<QString>& text);
// The kernel release as one plain folder name, fit to put into a path below /lib/modules; anything
// else (a "/", "." or "..", control characters) is treated as no release.
std::optional<QString> kernelReleasePathComponent(const std::optional<QString>& release);

// Runs a command and reads its answer; any failure, thrown or not, is absent.
QCoro::Task<std::optional<QString>> readProbeCommand(ProcessCommandRunner& runner, QString executable,
                                                     QStringList arguments);
QCoro::Task<std::optional<QString>> readProbeShell(ProcessCommandRunner& runner, QString command);

}  // namespace zv
