#pragma once

#include <qcoro/qcorotask.h>

#include "features/camera_driver/data/services/shell_installer_runner.h"

namespace zv {

class LaunchOnlineDriverInstaller {
public:
    explicit LaunchOnlineDriverInstaller(OnlineDriverInstallerLauncher& launcher) : launcher_(launcher) {}
    // The plan must stay alive until the task ends.
    QCoro::Task<> operator()(const DriverInstallPlan& plan, DriverInstallerLogCallback log) const {
        return launcher_.launch(plan, std::move(log));
    }

private:
    OnlineDriverInstallerLauncher& launcher_;
};

}  // namespace zv
