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
    ScanForDeviceUseCase(std::shared_ptr<DeviceRepository> repository, EventBus& bus, Now now = {});

    QCoro::Task<> operator()() const;
    bool isScanning() const { return *running_; }

private:
    static QCoro::Task<> run(std::shared_ptr<DeviceRepository> repository, EventBus* bus, Now now,
                             std::shared_ptr<bool> running);

    std::shared_ptr<DeviceRepository> repository_;
    EventBus* bus_;
    Now now_;
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

}  // namespace zv
