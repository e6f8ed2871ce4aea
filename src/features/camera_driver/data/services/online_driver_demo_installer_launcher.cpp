/*
 * Runs a demonstration script through an interpreter and streams its output into the installer
 * log. launch picks the script by driver family, has copyScript place it in a new private folder,
 * builds the parameters from the request and hands everything to runDemo. The folder lives until
 * runDemo has ended, because the interpreter reads the script from there. Failures surface as
 * exceptions: file problems before the start, process problems from runDemo.
 */
#include "features/camera_driver/data/services/online_driver_demo_installer_launcher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"
#include "features/camera_driver/data/services/streamed_process.h"
#include "features/camera_driver/domain/services/shell_installer_command.h"

namespace zv {

namespace {

constexpr qint64 kMaxDemoScriptBytes = 1024 * 1024;

// Reads errno at the moment of the call, so it has to run before any other system call can
// overwrite the value.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// write may accept just part of the buffer, so the loop continues from the bytes already taken. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning.
bool writeAll(int fd, const QByteArray& bytes) {
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

// A package version of " 36.4.3 " becomes "36.4.3 developer demo"; an absent or blank one gives
// the fixed label.
QString jetPackLabel(const DriverEnvironment& environment) {
    const QString raw =
        environment.rawValue(QStringLiteral("dpkgNvidiaL4tCore")).value_or(QString()).trimmed();
    if (raw.isEmpty()) return QStringLiteral("6.2.1 (JP621) developer demo");
    return raw + QStringLiteral(" developer demo");
}

// The strings and the callback are taken by value so that they live in the coroutine frame across
// the wait. The clock is a plain pointer and must outlive the run.
QCoro::Task<> runDemo(QString interpreter, QStringList arguments, DriverInstallerLogCallback log,
                      const DriverInstallerLogClock* clock) {
    // The quoting serves the log line alone; the process receives the unquoted arguments as a
    // list.
    QStringList quoted;
    for (const QString& a : arguments) quoted << shellSingleQuote(a);
    log(driverInstallerStdoutEntry(QStringLiteral("Running developer-mode demo: pwsh ") + quoted.join(u' '),
                                   *clock));
    const StreamedProcessSpec spec{interpreter, arguments, QString()};
    // Both handlers refer to the callback in this coroutine's frame, which stays in place until
    // the awaited process run is over.
    auto onStdout = [&log, clock](const QString& line) { log(driverInstallerStdoutEntry(line, *clock)); };
    auto onStderr = [&log, clock](const QString& line) { log(driverInstallerStderrEntry(line, *clock)); };
    auto running = runStreamedProcess(spec, onStdout, onStderr);
    const StreamedProcessResult result = co_await std::move(running);
    if (result.startFailure) {
        throw ProcessException(
            QStringLiteral("pwsh"), arguments,
            QStringLiteral("Could not start developer-mode demo: ") + result.startFailure->message,
            result.startFailure->errorCode);
    }
    if (result.exitCode != 0)
        throw ProcessException(QStringLiteral("pwsh"), arguments, result.standardError.join(u'\n'),
                               result.exitCode);
}

}  // namespace

// Every family other than raspberryPi gets the NVIDIA script.
OnlineDriverDemoScript onlineDriverDemoScriptOf(OnlineDriverFamily family) {
    if (family == OnlineDriverFamily::raspberryPi) {
        return {QStringLiteral("assets/raspberry_pi_driver/install-kroa-native-demo.ps1"),
                QStringLiteral("qb_online_raspberry_pi_driver_demo.ps1")};
    }
    return {QStringLiteral("assets/nvidia_driver/qb_install_noninteractive_demo.ps1"),
            QStringLiteral("qb_online_nvidia_driver_demo.ps1")};
}

QStringList onlineDriverDemoScriptParameters(const OnlineDriverDemoInstallRequest& request) {
    const DriverResolutionSelection& s = request.selection;
    if (s.family == OnlineDriverFamily::raspberryPi) {
        QString adapter;
        // An adapter chosen by the user wins. Otherwise the board decides: "pi4" gives rpi15, and
        // any other board, an unknown one included, gives rpi22.
        if (s.adapter) {
            adapter = *s.adapter;
        } else {
            adapter = request.environment.raspberryPiBoardFamily == QStringLiteral("pi4")
                          ? QStringLiteral("rpi15")
                          : QStringLiteral("rpi22");
        }
        return {QStringLiteral("-Adapter"),      adapter,
                QStringLiteral("-CameraModule"), s.cameraModule.value_or(QString()),
                QStringLiteral("-Port"),         QStringLiteral("auto")};
    }
    // A missing module is passed as an empty argument rather than left out, so the flag after it
    // is not taken for its value.
    return {QStringLiteral("-JetPackLabel"), jetPackLabel(request.environment),
            QStringLiteral("-Platform"),     s.platformModelId.value_or(QStringLiteral("none")),
            QStringLiteral("-Module"),       s.cameraModule.value_or(QString()),
            QStringLiteral("-Reboot"),       QStringLiteral("no")};
}

QString OnlineDriverDemoInstallerLauncher::copyScript(const QString& source, const QString& copyName) {
    QFile asset(source);
    if (!asset.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot read asset"), source);
    // Asks for one byte more than the limit, so a script of 1048577 bytes or more is noticed
    // without reading it whole.
    const QByteArray bytes = asset.read(kMaxDemoScriptBytes + 1);
    if (bytes.size() > kMaxDemoScriptBytes || asset.error() != QFileDevice::NoError)
        throw FileSystemException(QStringLiteral("Cannot read asset"), source);

    QByteArray folderTemplate =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/qb_online_driver_demo_XXXXXX"));
    // mkdtemp replaces the X characters inside the buffer itself, so the folder's real name is
    // known only after this call and is decoded from the same buffer.
    if (::mkdtemp(folderTemplate.data()) == nullptr)
        throw FileSystemException(QStringLiteral("Cannot create a private folder: ") + errnoText(),
                                  QDir::tempPath());
    const QString folder = QFile::decodeName(folderTemplate);
    const QString copy =
        folder + u'/' + QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_' + copyName;
    const QByteArray nativeCopy = QFile::encodeName(copy);
    // O_EXCL makes the call fail if the name already exists, and mode 0600 keeps the copy to the
    // user. No execute bit is needed because the interpreter opens the script as a file.
    const int fd = ::open(nativeCopy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved first, since the rmdir that follows may change errno.
        const QString why = errnoText();
        ::rmdir(folderTemplate.constData());
        throw FileSystemException(QStringLiteral("Cannot create the script copy: ") + why, copy);
    }
    const bool written = writeAll(fd, bytes);
    const QString why = errnoText();
    // close is checked too, because some file systems report a delayed write error there.
    const bool closed = ::close(fd) == 0;
    // The file has to go before its folder, as rmdir removes only an empty one.
    if (!written || !closed) {
        ::unlink(nativeCopy.constData());
        ::rmdir(folderTemplate.constData());
        throw FileSystemException(QStringLiteral("Cannot write the script copy: ") + why, copy);
    }
    return copy;
}

QCoro::Task<> OnlineDriverDemoInstallerLauncher::launch(const OnlineDriverDemoInstallRequest& request,
                                                        DriverInstallerLogCallback log) const {
    const OnlineDriverDemoScript script = onlineDriverDemoScriptOf(request.selection.family);
    // If this throws, no guard exists yet; copyScript removes the folder itself when creating or
    // writing the copy fails.
    const QString copy = copyScript(assetRoot_ + u'/' + script.asset, script.copyName);
    // The copy's private folder goes when the demonstration ends, however it ends.
    struct RemovedAtEnd {
        QString folder;
        ~RemovedAtEnd() { QDir(folder).removeRecursively(); }
    } removed{QFileInfo(copy).path()};
    // "-File" and the path come first because pwsh hands whatever follows them to the script as
    // its parameters.
    const QStringList arguments =
        QStringList{QStringLiteral("-File"), copy} + onlineDriverDemoScriptParameters(request);
    auto running = runDemo(interpreter_, arguments, std::move(log), &clock_);
    co_await std::move(running);
}

}  // namespace zv
