#pragma once

#include <QList>
#include <QString>

#include "features/camera_driver/domain/entities/driver_install_plan.h"
#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"

namespace zv {

// The online driver dialog's own installer log lines.
class OnlineDriverInstallLogMapper {
public:
    explicit OnlineDriverInstallLogMapper(
        const DriverInstallerLogClock& clock = DriverInstallerLogClock::system())
        : clock_(clock) {}

    // Package, verified digest, script and arguments, on stdout.
    QList<DriverInstallerLogEntry> preparedPlan(const DriverInstallPlan& plan) const;
    // "Installer failed: " and the error's text, on stderr.
    DriverInstallerLogEntry installFailed(const QString& errorText) const;

private:
    const DriverInstallerLogClock& clock_;
};

}  // namespace zv
