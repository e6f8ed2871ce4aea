/*
 * Hands device lists one at a time to the tool's callback. take fills a single waiting slot,
 * startIfIdle launches drain when none runs, and drain keeps applying until the slot is empty or
 * mayApply_ says no. A list held back that way stays in the slot until startIfIdle is called
 * again.
 */
#include "features/camera_batch/presentation/providers/camera_batch_device_sync.h"

#include <exception>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

CameraBatchDeviceSync::CameraBatchDeviceSync(QString tag, QString failureLog, std::function<bool()> mayApply,
                                             Apply apply)
    : tag_(std::move(tag)),
      failureLog_(std::move(failureLog)),
      mayApply_(std::move(mayApply)),
      apply_(std::move(apply)) {}

void CameraBatchDeviceSync::take(QList<QuorbelDiscoveredDevice> devices, bool refresh) {
    waiting_ = std::move(devices);
    if (refresh) refreshWaiting_ = true;
    startIfIdle();
}

void CameraBatchDeviceSync::startIfIdle() {
    if (running_ || !waiting_ || !mayApply_()) return;
    drain(QPointer<CameraBatchDeviceSync>(this));
}

QCoro::Task<> CameraBatchDeviceSync::drain(QPointer<CameraBatchDeviceSync> self) {
    self->running_ = true;
    // Logged even when the tool has gone meanwhile.
    const QString tag = self->tag_;
    const QString failureLog = self->failureLog_;
    std::exception_ptr failure;
    try {
        while (self && self->waiting_ && self->mayApply_()) {
            // Emptied before the await, so a list taken while this one is being applied lands in
            // the slot and gets the loop's next turn.
            QList<QuorbelDiscoveredDevice> devices = *std::exchange(self->waiting_, std::nullopt);
            const bool refresh = std::exchange(self->refreshWaiting_, false);
            auto apply = self->apply_(std::move(devices), refresh);
            co_await std::move(apply);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) devLogError(failureLog, tag, errorText(failure));
    if (!self) co_return;
    self->running_ = false;
    // Needs running_ cleared first. After a failure, this gives a list that arrived meanwhile its
    // turn; the failed one is not retried.
    self->startIfIdle();
}

}  // namespace zv
