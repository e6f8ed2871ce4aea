#pragma once

#include <qcoro/qcorotask.h>

namespace zv {

// Restarts the machine after a driver installation.
class SystemRebootService {
public:
    virtual ~SystemRebootService() = default;
    // Completes when a reboot was started; fails with SystemRebootException.
    virtual QCoro::Task<> reboot() = 0;
};

// Developer mode: nothing is restarted.
class NoopSystemRebootService final : public SystemRebootService {
public:
    QCoro::Task<> reboot() override { co_return; }
};

}  // namespace zv
