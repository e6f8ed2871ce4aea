/*
 * Starts the demo installer by forwarding a request and a log callback to the launcher, whose task
 * is returned as it is.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include "features/camera_driver/data/services/online_driver_demo_installer_launcher.h"

namespace zv {

class LaunchOnlineDriverDemoInstaller {
public:
    explicit LaunchOnlineDriverDemoInstaller(const OnlineDriverDemoInstallerLauncher& launcher)
        : launcher_(launcher) {}
    QCoro::Task<> operator()(const OnlineDriverDemoInstallRequest& request,
                             DriverInstallerLogCallback log) const {
        // The request is passed on without a copy here, so keep it alive until the task ends.
        return launcher_.launch(request, std::move(log));
    }

private:
    const OnlineDriverDemoInstallerLauncher& launcher_;
};

}  // namespace zv
