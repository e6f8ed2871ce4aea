#pragma once

#include <functional>
#include <memory>

#include <QDateTime>

#include <qcoro/qcorotask.h>

namespace zv {

class DeviceRepository;
class EventBus;

// Runs one scan and publishes its result as DeviceScannedEvent. A scan failure is logged and
// publishes nothing. A call made while a scan is still running is skipped, so a ticker faster than
// a slow scan never stacks them.
class ScanForDeviceUseCase {
public:
    using Now = std::function<QDateTime()>;
    // Borrows the repository: it lives for the run.
    ScanForDeviceUseCase(DeviceRepository& repository, EventBus& bus, Now now = {});

    QCoro::Task<> operator()() const;
    bool isScanning() const { return *running_; }

private:
    static QCoro::Task<> run(DeviceRepository* repository, EventBus* bus, Now now,
                             std::shared_ptr<bool> running);

    DeviceRepository& repository_;
    EventBus* bus_;
    Now now_;
    // shared: a scan still running marks it until its end.
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

}  // namespace zv
