#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// No polkit authentication is possible in this desktop session; the installer did not run.
class PkexecFallbackRequiredException : public AppError {
public:
    PkexecFallbackRequiredException() : AppError(QStringLiteral("PkexecFallbackRequiredException")) {}
    QString toText() const override { return message(); }
};

// Root never ran the installer: pkexec cannot be started, no agent can ask for the password, or the
// password was refused or the prompt dismissed. The package can still be installed by hand. Its text
// is one sentence: the lines pkexec printed are already in the installer log, and are not repeated.
class DriverInstallerNotRunException : public ProcessException {
public:
    enum class Reason { pkexecUnavailable, noAuthenticationAgent, authenticationRefused };
    DriverInstallerNotRunException(Reason reason, QStringList arguments, QString message, int exitCode,
                                   QString summary)
        : ProcessException(QStringLiteral("pkexec"), std::move(arguments), std::move(message), exitCode),
          reason_(reason),
          summary_(std::move(summary)) {}
    Reason reason() const { return reason_; }
    QString toText() const override { return summary_; }

private:
    Reason reason_;
    QString summary_;
};

// The installer ran and exited with a code other than 0; everything it printed is in the log, so the
// text only names the code.
class DriverInstallerExitException : public ProcessException {
public:
    using ProcessException::ProcessException;
    QString toText() const override {
        return QStringLiteral("The installer exited with code %1; its output is in the log above.")
            .arg(exitCode());
    }
};

// The installer succeeded but the flush to disk did not: its files may not be on disk, so a reboot
// now could lose them.
class DriverFilesystemSyncException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// Neither reboot command started a reboot; the text is the message.
class SystemRebootException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
