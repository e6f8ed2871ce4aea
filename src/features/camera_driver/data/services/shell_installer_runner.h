#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/entities/driver_install_plan.h"
#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"
#include "features/camera_driver/domain/entities/driver_system_programs.h"
#include "features/camera_driver/domain/services/shell_installer_command.h"

namespace zv {

// Logged as stderr and carried by the failure when pkexec cannot ask for the password.
QString pkexecUnavailableMessage();

// Runs an installer script as root through pkexec, streaming its output into the log, and flushes
// the file systems when it succeeds.
class ShellInstallerRunner {
public:
    // Borrows the programs and the clock, which the container keeps longer.
    explicit ShellInstallerRunner(const DriverSystemPrograms& programs,
                                  const DriverInstallerLogClock& clock = DriverInstallerLogClock::system());
    // An installer still running is left to finish; only a note goes to the app log.
    ~ShellInstallerRunner();
    ShellInstallerRunner(const ShellInstallerRunner&) = delete;
    ShellInstallerRunner& operator=(const ShellInstallerRunner&) = delete;

    // Completes when the script exited with 0 (and the flush ran); fails with a ProcessException
    // otherwise, ArgumentError for an argument holding NUL and StateError for a script that is no
    // longer the prepared one. The log callback must stay valid until the task ends.
    QCoro::Task<> launch(ShellInstallerLaunchRequest request, DriverInstallerLogCallback log);

    int runningInstallers() const { return *running_; }

private:
    const DriverSystemPrograms& programs_;
    const DriverInstallerLogClock& clock_;
    // Shared with the launches, which outlive the runner when the window closes mid-install.
    // shared: a running installer may end after the runner and still counts itself out here.
    std::shared_ptr<int> running_;
};

// Runs a prepared install plan's installer with the plan's contract.
class OnlineDriverInstallerLauncher {
public:
    explicit OnlineDriverInstallerLauncher(ShellInstallerRunner& runner) : runner_(runner) {}
    // The plan must stay alive until the task ends: it owns the folder the script runs in.
    QCoro::Task<> launch(const DriverInstallPlan& plan, DriverInstallerLogCallback log);

private:
    ShellInstallerRunner& runner_;
};

}  // namespace zv
