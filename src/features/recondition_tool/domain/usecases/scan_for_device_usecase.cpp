/*
 * Runs a device scan as a coroutine and publishes what it found, one scan at a time. The call
 * operator checks a shared flag, then hands the work to a static coroutine holding its own copies
 * of the pointers, clock and flag. The flag stays set until that coroutine ends, and calls made
 * meanwhile get back an already finished task.
 */
#include "features/recondition_tool/domain/usecases/scan_for_device_usecase.h"

#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/repositories/device_repository.h"

namespace zv {

namespace {
const QString kDeviceScanTag = QStringLiteral("DeviceScan");

// Clears the running mark however the scan ends.
struct RunningMark {
    std::shared_ptr<bool> flag;
    explicit RunningMark(std::shared_ptr<bool> f) : flag(std::move(f)) { *flag = true; }
    ~RunningMark() { *flag = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};
}  // namespace

ScanForDeviceUseCase::ScanForDeviceUseCase(DeviceRepository& repository, EventBus& bus, Now now)
    : repository_(repository), bus_(&bus), now_(std::move(now)) {
    if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
}

QCoro::Task<> ScanForDeviceUseCase::operator()() const {
    if (*running_) {
        devLog(QStringLiteral("ScanForDeviceUseCase: scan already running, skipped"), kDeviceScanTag);
        return []() -> QCoro::Task<> { co_return; }();
    }
    // No this pointer goes into run(), so a suspended scan does not depend on the use case object.
    // QCoro tasks start eagerly, so the flag is already set when this call returns.
    return run(&repository_, bus_, now_, running_);
}

QCoro::Task<> ScanForDeviceUseCase::run(DeviceRepository* repository, EventBus* bus, Now now,
                                        std::shared_ptr<bool> running) {
    RunningMark mark(std::move(running));
    std::optional<DetectedDevice> device;
    try {
        auto scan = repository->scan();
        device = co_await std::move(scan);
    } catch (const ReconditionToolException& e) {
        devLogWarning(QStringLiteral("ScanForDeviceUseCase: scan failed"), kDeviceScanTag,
                      LogData{{QStringLiteral("error"), e.message()}});
        co_return;
    }
    // An empty device is published too: it means the scan worked and found nothing, unlike the
    // failure above.
    bus->publish(std::make_shared<DeviceScannedEvent>(device, now()));
}

}  // namespace zv
