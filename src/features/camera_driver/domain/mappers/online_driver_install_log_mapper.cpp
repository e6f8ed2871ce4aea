/*
 * Words a prepared plan and a failure as installer log entries, stamped through one clock. The
 * clock is held by reference and must outlive the mapper.
 */
#include "features/camera_driver/domain/mappers/online_driver_install_log_mapper.h"

namespace zv {

QList<DriverInstallerLogEntry> OnlineDriverInstallLogMapper::preparedPlan(
    const DriverInstallPlan& plan) const {
    // The arguments are joined by single spaces without quoting, so the line is for reading, not
    // for splitting back into arguments.
    return {
        driverInstallerStdoutEntry(QStringLiteral("Package: ") + plan.packageFile, clock_),
        driverInstallerStdoutEntry(QStringLiteral("Verified SHA-256: ") + plan.artifact.sha256, clock_),
        driverInstallerStdoutEntry(QStringLiteral("Installer script: ") + plan.scriptFile, clock_),
        driverInstallerStdoutEntry(
            QStringLiteral("Installer arguments: ") + plan.installerArguments.join(QLatin1Char(' ')), clock_),
    };
}

DriverInstallerLogEntry OnlineDriverInstallLogMapper::installFailed(const QString& errorText) const {
    return driverInstallerStderrEntry(QStringLiteral("Installer failed: ") + errorText, clock_);
}

}  // namespace zv
