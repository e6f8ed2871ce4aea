/*
 * Runs a driver installer script through pkexec and turns every outcome into either a completed
 * task or a typed exception. An install plan becomes a launch request, the request is checked
 * before anything starts, the script's output goes line by line to the log callback, and an exit
 * code of 0 leads to a flush of the file systems that must succeed too. Other exits are sorted by
 * pkexec's stderr text into a missing authentication agent, a refused password or a failed
 * installer. A counter shared between the runner and its launches lets the runner notice at
 * destruction that an installer is still going.
 */
#include "features/camera_driver/data/services/shell_installer_runner.h"

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/camera_driver/data/services/streamed_process.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"

namespace zv {

namespace {

const QString kInstallerLogTag = QStringLiteral("ShellInstallerRunner");

// Keep these in lower case: they are searched for in stderr text that has been lowercased first.
const QStringList& pkexecAgentMarkers() {
    static const QStringList markers{
        QStringLiteral("no authentication agent"), QStringLiteral("no polkit authentication agent"),
        QStringLiteral("no session for cookie"), QStringLiteral("cannot open display")};
    return markers;
}

// "<path>: No such file or directory", from the start failure's error code.
QString startFailureText(const QString& program, const StreamedProcessStartFailure& failure) {
    // A relative path is looked up from the folder the program runs in, not where it was meant.
    if (!QDir::isAbsolutePath(program)) return program + QStringLiteral(": not an absolute path");
    // An error code of 0 means none is known, and then the failure's own message is used.
    const QString reason =
        failure.errorCode != 0 ? QString::fromLocal8Bit(std::strerror(failure.errorCode)) : failure.message;
    return program + QStringLiteral(": ") + reason;
}

// Programs receive their arguments as C strings, so one holding a NUL would arrive cut off at that
// point.
bool holdsNul(const QString& text) { return text.contains(QChar(u'\0')); }

// Why root must not run script: it has to be a regular file of ours inside the plan's private
// folder, which is still ours and closed to others.
std::optional<QString> preparedScriptProblem(const QString& script, const QString& folder) {
    struct stat folderInfo {};
    // lstat does not follow a link in the last path component, so a symbolic link put in the
    // folder's place is not taken for a directory.
    if (::lstat(QFile::encodeName(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return QStringLiteral("its private folder is gone");
    // The mask keeps the setuid, setgid and sticky bits as well as the permissions, so the mode
    // must be exactly 0700: both 0750 and 01700 are turned down.
    if (folderInfo.st_uid != ::geteuid() || (folderInfo.st_mode & 07777) != 0700)
        return QStringLiteral("its private folder is no longer private");
    struct stat scriptInfo {};
    // lstat again, so that a symbolic link fails the regular-file test below instead of being
    // judged by its target.
    if (::lstat(QFile::encodeName(script).constData(), &scriptInfo) != 0) return QStringLiteral("it is gone");
    if (!S_ISREG(scriptInfo.st_mode)) return QStringLiteral("it is not a regular file");
    if (scriptInfo.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
    // Canonical paths have links and ".." resolved, which shows where the script really lies. The
    // path is empty when it cannot be resolved, hence the separate test for an empty folder. The
    // added slash keeps "/tmp/ab/run.sh" from counting as inside "/tmp/a".
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalScript = QFileInfo(script).canonicalFilePath();
    if (canonicalFolder.isEmpty() || !canonicalScript.startsWith(canonicalFolder + u'/'))
        return QStringLiteral("it is outside its private folder");
    return std::nullopt;
}

// Leaves out an empty part together with its line break, so the result has no blank first or last
// line.
QString joinedNonEmpty(const QString& first, const QString& second) {
    QStringList parts;
    if (!first.isEmpty()) parts << first;
    if (!second.isEmpty()) parts << second;
    return parts.join(u'\n');
}

QString syncFailureText() {
    return QStringLiteral(
        "The installer finished, but flushing the file systems failed, so the driver files may not be on "
        "disk. Do not reboot now: run sync as an administrator, and reboot only when it succeeds.");
}

// A failed flush is logged and then fails the installation: rebooting on files that may not be on
// disk could leave the board without a working driver.
QCoro::Task<> flushFileSystems(QString syncProgram, DriverInstallerLogCallback log,
                               const DriverInstallerLogClock* clock) {
    log(driverInstallerStdoutEntry(QStringLiteral("Syncing filesystem changes to disk..."), *clock));
    // -1 sets no time limit: writing out a large install may take long, and timedOut therefore
    // needs no branch here.
    auto syncing = runCapturedProcess(syncProgram, {}, -1);
    const CapturedProcessResult result = co_await std::move(syncing);
    if (result.startFailure) {
        log(driverInstallerStderrEntry(QStringLiteral("Filesystem sync could not be started: ") +
                                           startFailureText(syncProgram, *result.startFailure),
                                       *clock));
        throw DriverFilesystemSyncException(syncFailureText());
    }
    if (result.exitCode == 0) {
        log(driverInstallerStdoutEntry(QStringLiteral("Filesystem sync completed."), *clock));
        co_return;
    }
    QString message = QStringLiteral("Filesystem sync failed with exit code %1.").arg(result.exitCode);
    // The command's own output goes to the log only; the exception carries the fixed advice from
    // syncFailureText.
    const QString output = joinedNonEmpty(result.standardOutput.trimmed(), result.standardError.trimmed());
    if (!output.isEmpty()) message += u'\n' + output;
    log(driverInstallerStderrEntry(message, *clock));
    throw DriverFilesystemSyncException(syncFailureText());
}

// pkexec's own refusal: it exits 126 when the prompt was dismissed and 127 when the password was
// refused, and says so on stderr (an installer exiting 126 or 127 says something else).
bool isAuthenticationRefusal(int exitCode, const QString& lowerErrors) {
    // Expects lowerErrors already lowercased. Exit 127 with "run.sh: command not found" gives
    // false, so the caller reports a failed installer and not a refused password.
    if (exitCode != 126 && exitCode != 127) return false;
    return lowerErrors.contains(QStringLiteral("not authorized")) ||
           lowerErrors.contains(QStringLiteral("error executing command as another user")) ||
           lowerErrors.contains(QStringLiteral("dismissed"));
}

// The programs, request and log are taken by value so that they live in the coroutine's frame
// while the installer runs, even if the runner is gone by then. The clock is a bare pointer and
// must outlive the task.
QCoro::Task<> runPkexecInstaller(DriverSystemPrograms programs, ShellInstallerLaunchRequest request,
                                 DriverInstallerLogCallback log, const DriverInstallerLogClock* clock,
                                 std::shared_ptr<int> running) {
    // Both NUL checks come before the first log entry, so a rejected request leaves no "Running:"
    // line behind.
    for (const QString& a : request.installerArguments) {
        if (holdsNul(a)) throw ArgumentError(QStringLiteral("An installer argument holds a NUL character."));
    }
    if (holdsNul(request.scriptFile))
        throw ArgumentError(QStringLiteral("The installer path holds a NUL character."));

    log(driverInstallerStdoutEntry(QStringLiteral("Running: ") + request.displayCommand(), *clock));
    bool fallbackRequired = false;
    {
        // Checked just before the start, since the folder may have changed after the plan was
        // prepared. A request without a private folder skips this.
        if (request.privateFolder) {
            if (const auto problem = preparedScriptProblem(request.scriptFile, *request.privateFolder))
                throw StateError(QStringLiteral("The installer script is not the prepared one: ") + *problem +
                                 u'.');
        }
        if (!QDir::isAbsolutePath(programs.pkexec)) {
            const QString message = QStringLiteral("pkexec is not installed or cannot be run: ") +
                                    startFailureText(programs.pkexec, {});
            throw DriverInstallerNotRunException(DriverInstallerNotRunException::Reason::pkexecUnavailable,
                                                 {}, message, 0, message);
        }
        const QStringList arguments = request.pkexecArguments(programs);
        const StreamedProcessSpec spec{programs.pkexec, arguments, request.scriptDirectory()};
        // The callbacks refer to log in this frame, which stays alive across the co_await below
        // until the process result is in.
        auto onStdout = [&log, clock](const QString& line) { log(driverInstallerStdoutEntry(line, *clock)); };
        auto onStderr = [&log, clock](const QString& line) { log(driverInstallerStderrEntry(line, *clock)); };
        // The count spans the wait, so the runner's destructor sees a value above 0 while the
        // installer is running.
        ++*running;
        auto runningInstaller = runStreamedProcess(spec, onStdout, onStderr);
        const StreamedProcessResult result = co_await std::move(runningInstaller);
        --*running;
        if (result.startFailure) {
            // Not the agent's fault: pkexec itself is missing or cannot be executed.
            const QString message = QStringLiteral("pkexec is not installed or cannot be run: ") +
                                    startFailureText(programs.pkexec, *result.startFailure);
            throw DriverInstallerNotRunException(DriverInstallerNotRunException::Reason::pkexecUnavailable,
                                                 {}, message, 0, message);
        }
        if (result.exitCode == 0) {
            // A failed flush throws out of here, so normal completion means that the installer
            // exited with 0 and its files were flushed.
            auto flushing = flushFileSystems(programs.sync, log, clock);
            co_await std::move(flushing);
            co_return;
        }
        // The lines kept in the result are the newest ones of stderr, joined so that one search
        // covers them all.
        const QString errors = result.standardError.join(u'\n').toLower();
        for (const QString& marker : pkexecAgentMarkers())
            fallbackRequired = fallbackRequired || errors.contains(marker);
        // The agent markers take precedence over the refusal test, because one text can match
        // both: "Error executing command as another user: No authentication agent found." has a
        // marker and a refusal phrase. Testing for refusal first would blame the user for a prompt
        // that never appeared.
        if (!fallbackRequired) {
            const QString message = joinedNonEmpty(result.standardOutput.join(u'\n').trimmed(),
                                                   result.standardError.join(u'\n').trimmed());
            if (isAuthenticationRefusal(result.exitCode, errors)) {
                throw DriverInstallerNotRunException(
                    DriverInstallerNotRunException::Reason::authenticationRefused, arguments, message,
                    result.exitCode,
                    QStringLiteral("Administrator authentication was refused or dismissed, so the installer "
                                   "was not run."));
            }
            // Takes the remaining non-zero exits, including the -1 that stands for an installer
            // ended by a signal.
            throw DriverInstallerExitException(QStringLiteral("pkexec"), arguments, message, result.exitCode);
        }
    }
    // Reached only when an agent marker matched; the other outcomes have returned or thrown above.
    log(driverInstallerStderrEntry(pkexecUnavailableMessage(), *clock));
    throw DriverInstallerNotRunException(
        DriverInstallerNotRunException::Reason::noAuthenticationAgent, {}, pkexecUnavailableMessage(), 0,
        QStringLiteral("No polkit authentication agent could ask for the administrator password, so the "
                       "installer was not run."));
}

// Being a coroutine, this delivers the error through the returned task, as the real launch does,
// although the launcher that calls it is an ordinary function.
QCoro::Task<> failUnsupportedRunner(QString runner) {
    throw UnsupportedError(QStringLiteral("Unsupported online driver installer runner: ") + runner);
    // Not reached, but it is what makes the function a coroutine; without it the throw would go
    // straight to the caller of launch.
    co_return;
}

}  // namespace

QString pkexecUnavailableMessage() {
    return QStringLiteral(
        "pkexec authentication was not available in this desktop session. The installer was not run, because "
        "launching it in a detached terminal would prevent ZantriViewer from verifying the exit code or "
        "exporting the full installer log.");
}

ShellInstallerRunner::ShellInstallerRunner(const DriverSystemPrograms& programs,
                                           const DriverInstallerLogClock& clock)
    : programs_(programs), clock_(clock), running_(std::make_shared<int>(0)) {}

ShellInstallerRunner::~ShellInstallerRunner() {
    if (*running_ > 0)
        devLogWarning(QStringLiteral("Driver installer still running at exit"), kInstallerLogTag);
}

QCoro::Task<> ShellInstallerRunner::launch(ShellInstallerLaunchRequest request,
                                           DriverInstallerLogCallback log) {
    // programs_ is copied and running_ shared, so the launch can go on after this runner is
    // destroyed; clock_ is passed by address and has to live longer.
    return runPkexecInstaller(programs_, std::move(request), std::move(log), &clock_, running_);
}

QCoro::Task<> OnlineDriverInstallerLauncher::launch(const DriverInstallPlan& plan,
                                                    DriverInstallerLogCallback log) {
    if (plan.contract.runner != QLatin1String("bash_pkexec"))
        return failUnsupportedRunner(plan.contract.runner);
    ShellInstallerLaunchRequest request;
    request.scriptFile = plan.scriptFile;
    request.installerArguments = plan.installerArguments;
    // This is the folder preparedScriptProblem holds the script against. The plan's own temporary
    // folder comes first, and extractDirectory serves a plan without one.
    request.privateFolder = plan.extractFolder ? plan.extractFolder->path() : plan.extractDirectory;
    return runner_.launch(std::move(request), std::move(log));
}

}  // namespace zv
