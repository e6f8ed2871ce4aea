#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

// The main preview through the main camera lifecycle guard. The preview's in-transaction stop and
// the camera selection's clearing are hooks the application wires once those exist.
class GuardedFirmwareMainPreviewAccess final : public FirmwareMainPreviewAccess {
public:
    // Stops the main preview of a device inside the run of the token; false when the device is not
    // the main preview's.
    using InTransactionStop =
        std::function<QCoro::Task<bool>(MainCameraLifecycleOwnership, QString devicePath)>;
    using SelectionClearer = std::function<void()>;

    // Borrows the guard: it lives for the run.
    explicit GuardedFirmwareMainPreviewAccess(MainCameraLifecycleGuard& guard);
    ~GuardedFirmwareMainPreviewAccess() override;

    void setInTransactionStop(InTransactionStop stop) { stop_ = std::move(stop); }
    void setSelectionClearer(SelectionClearer clear) { clear_ = std::move(clear); }

    QCoro::Task<void> runExclusive(std::function<QCoro::Task<void>()> work) override;
    QCoro::Task<bool> stopPreviewInTransaction(QString devicePath) override;
    bool clearSelection() override;

private:
    MainCameraLifecycleGuard& guard_;
    // shared: the exclusive run's coroutine sets and clears it.
    std::shared_ptr<std::optional<MainCameraLifecycleOwnership>> current_;
    InTransactionStop stop_;
    SelectionClearer clear_;
};

}  // namespace zv
