#pragma once

#include <memory>

#include "features/camera_driver/domain/entities/driver_system_programs.h"
#include "features/camera_driver/domain/services/system_reboot_service.h"

namespace zv {

class CameraDriverDeveloperModeNotifier;

// "sudo -n reboot", else "systemctl reboot"; each command has a time limit after which it is left to
// end by itself.
class ProcessSystemRebootService final : public SystemRebootService {
public:
    static constexpr int kDefaultCommandTimeoutMs = 5000;
    // Borrows the programs, which the container keeps longer.
    explicit ProcessSystemRebootService(const DriverSystemPrograms& programs,
                                        int commandTimeoutMs = kDefaultCommandTimeoutMs)
        : programs_(programs), commandTimeoutMs_(commandTimeoutMs) {}
    QCoro::Task<> reboot() override;

private:
    const DriverSystemPrograms& programs_;
    int commandTimeoutMs_;
};

// The reboot of the current mode: nothing while developer mode is on, the real one otherwise.
class DeveloperModeSystemRebootService final : public SystemRebootService {
public:
    // Shares the developer-mode flag with the probes; owns both services.
    DeveloperModeSystemRebootService(const CameraDriverDeveloperModeNotifier& developerMode,
                                     std::unique_ptr<SystemRebootService> real)
        : developerMode_(developerMode), real_(std::move(real)) {}
    QCoro::Task<> reboot() override;

private:
    // shared: the flag is followed through a share of its provider.
    const CameraDriverDeveloperModeNotifier& developerMode_;  // outlives this service
    std::unique_ptr<SystemRebootService> real_;
    NoopSystemRebootService noop_;
};

}  // namespace zv
