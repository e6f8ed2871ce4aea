/*
 * Restarts the machine through command-line programs: sudo is tried first, systemctl when sudo
 * does not report success, and an exception carries both reports when neither works. Each attempt
 * becomes one result record, in which a program that could not start, one that ran out of time and
 * one that failed all show a non-zero exit code. The second service picks between this path and a
 * no-op at each call.
 */
#include "features/camera_driver/data/services/process_system_reboot_service.h"

#include <QFileInfo>
#include <QStringList>

#include "features/camera_driver/data/services/streamed_process.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"

namespace zv {

namespace {

struct RebootCommandResult {
    QString command;
    QStringList arguments;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;

    QString summary() const {
        QString text =
            command + u' ' + arguments.join(u' ') + QStringLiteral(": exit ") + QString::number(exitCode);
        QStringList output;
        if (!standardOutput.trimmed().isEmpty()) output << standardOutput.trimmed();
        if (!standardError.trimmed().isEmpty()) output << standardError.trimmed();
        if (!output.isEmpty()) text += u'\n' + output.join(u'\n');
        return text;
    }
};

// 5000 becomes "5s", while 1500 stays "1500ms".
QString limitText(int timeoutMs) {
    if (timeoutMs % 1000 == 0) return QString::number(timeoutMs / 1000) + u's';
    return QString::number(timeoutMs) + QStringLiteral("ms");
}

QCoro::Task<RebootCommandResult> runRebootCommand(QString program, QStringList arguments, int timeoutMs) {
    RebootCommandResult result{QFileInfo(program).fileName(), arguments, 0, {}, {}};
    auto running = runCapturedProcess(program, arguments, timeoutMs);
    const CapturedProcessResult run = co_await std::move(running);
    if (run.startFailure) {
        // processStartErrorCode answers ENOENT, ENOEXEC or the errno of a failed access, so a
        // failed start is not taken for exit code 0 and rebootWith moves on to systemctl.
        result.exitCode = run.startFailure->errorCode;
        result.standardError = run.startFailure->message;
    } else if (run.timedOut) {
        // There is no exit code yet; -1 keeps a late command from passing for success.
        result.exitCode = -1;
        result.standardError = QStringLiteral("Command timed out after ") + limitText(timeoutMs) + u'.';
    } else {
        result.exitCode = run.exitCode;
        result.standardOutput = run.standardOutput;
        result.standardError = run.standardError;
    }
    co_return result;
}

QCoro::Task<> rebootWith(DriverSystemPrograms programs, int timeoutMs) {
    // With -n sudo fails instead of asking for a password, which could not be typed anyway:
    // standard input is the null device.
    const QStringList sudoArguments{QStringLiteral("-n"), QStringLiteral("reboot")};
    auto sudo = runRebootCommand(programs.sudo, sudoArguments, timeoutMs);
    const RebootCommandResult first = co_await std::move(sudo);
    if (first.exitCode == 0) co_return;
    const QStringList systemctlArguments{QStringLiteral("reboot")};
    auto systemctl = runRebootCommand(programs.systemctl, systemctlArguments, timeoutMs);
    const RebootCommandResult second = co_await std::move(systemctl);
    if (second.exitCode == 0) co_return;
    throw SystemRebootException(QStringLiteral("Could not start system reboot.\n") + first.summary() + u'\n' +
                                second.summary());
}

}  // namespace

QCoro::Task<> ProcessSystemRebootService::reboot() { return rebootWith(programs_, commandTimeoutMs_); }

QCoro::Task<> DeveloperModeSystemRebootService::reboot() {
    // The flag is read at each call, so a change of mode applies to the next reboot.
    if (developerMode_.state()) return noop_.reboot();
    return real_->reboot();
}

}  // namespace zv
