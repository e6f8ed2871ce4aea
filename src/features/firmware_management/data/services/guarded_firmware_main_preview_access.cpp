/*
 * Runs work exclusively under the main camera guard and remembers the run's ownership token
 * meanwhile. runExclusive puts the token in the shared slot, stopPreviewInTransaction passes it to
 * the stop hook, and the slot is emptied when the work ends, so a stop asked for outside a run
 * gives false.
 */
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"

#include <qcoro/qcorotask.h>

#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

GuardedFirmwareMainPreviewAccess::GuardedFirmwareMainPreviewAccess(MainCameraLifecycleGuard& guard)
    : guard_(guard), current_(std::make_shared<std::optional<MainCameraLifecycleOwnership>>()) {}

GuardedFirmwareMainPreviewAccess::~GuardedFirmwareMainPreviewAccess() = default;

namespace {

// Takes its arguments by value, so slot, token and work live in the coroutine frame across the
// wait.
QCoro::Task<void> holdRun(std::shared_ptr<std::optional<MainCameraLifecycleOwnership>> current,
                          MainCameraLifecycleOwnership token, std::function<QCoro::Task<void>()> work) {
    current->emplace(token);
    std::exception_ptr failure;
    try {
        auto task = work();
        co_await std::move(task);
    } catch (...) {
        // Kept instead of leaving at once: the slot must be emptied on failure too, or a later
        // stop would use a finished run's token.
        failure = std::current_exception();
    }
    current->reset();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<void> GuardedFirmwareMainPreviewAccess::runExclusive(std::function<QCoro::Task<void>()> work) {
    auto current = current_;
    auto run = guard_.runExclusive(
        [current, work](const MainCameraLifecycleOwnership& token) { return holdRun(current, token, work); });
    co_await std::move(run);
}

QCoro::Task<bool> GuardedFirmwareMainPreviewAccess::stopPreviewInTransaction(QString devicePath) {
    if (!stop_ || !current_->has_value()) co_return false;
    auto stop = stop_(**current_, devicePath);
    const bool stopped = co_await std::move(stop);
    co_return stopped;
}

bool GuardedFirmwareMainPreviewAccess::clearSelection() {
    if (!clear_) return false;
    clear_();
    return true;
}

}  // namespace zv
