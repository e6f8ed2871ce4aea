#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"
#include "features/camera_driver/domain/entities/online_driver_demo_install_request.h"

namespace zv {

struct OnlineDriverDemoScript {
    QString asset;     // below the asset root
    QString copyName;  // the copy's name after its time stamp
};

// The family's demonstration script.
OnlineDriverDemoScript onlineDriverDemoScriptOf(OnlineDriverFamily family);
// The script's parameters, each flag and value its own argument.
QStringList onlineDriverDemoScriptParameters(const OnlineDriverDemoInstallRequest& request);

// Developer mode: runs a PowerShell script that only prints what an installer would do, as the
// user, with its output in the installer log. Nothing on the system changes.
class OnlineDriverDemoInstallerLauncher {
public:
    // assetRoot holds "assets/"; the interpreter is found through the search path.
    explicit OnlineDriverDemoInstallerLauncher(
        QString assetRoot, QString interpreter = QStringLiteral("pwsh"),
        const DriverInstallerLogClock& clock = DriverInstallerLogClock::system())
        : assetRoot_(std::move(assetRoot)), interpreter_(std::move(interpreter)), clock_(clock) {}

    // Completes when the script exited with 0; fails with a ProcessException otherwise, or with a
    // FileSystemException when its copy cannot be made. The copy's folder is removed when the run
    // ends. The request and the log callback must stay valid until the task ends.
    QCoro::Task<> launch(const OnlineDriverDemoInstallRequest& request, DriverInstallerLogCallback log) const;

    // Copies source into a new private folder below the system's temporary folder, created there
    // exclusively as "<epoch ms>_<copyName>"; answers the copy's path.
    static QString copyScript(const QString& source, const QString& copyName);

private:
    QString assetRoot_;
    QString interpreter_;
    const DriverInstallerLogClock& clock_;
};

}  // namespace zv
