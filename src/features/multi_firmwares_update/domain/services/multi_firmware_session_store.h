#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "features/camera_batch/domain/services/camera_batch_session_store.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_session_bundle.h"

namespace zv {

class LocalCameraMainSessionStore;

// The cameras the batch holds open.
class MultiFirmwareSessionStore : public CameraBatchSessionStore<MultiFirmwareSessionBundle> {};

// A camera's handle from the batch's own sessions.
using MultiFirmwareCameraHandleResolver =
    CameraBatchSessionHandleResolver<FirmwareCameraHandleResolver, MultiFirmwareSessionStore>;

// The first of its resolvers that knows a handle for the path.
class CompositeFirmwareCameraHandleResolver final : public FirmwareCameraHandleResolver {
public:
    // Borrows the resolvers: they live for the run.
    explicit CompositeFirmwareCameraHandleResolver(QList<const FirmwareCameraHandleResolver*> resolvers)
        : resolvers_(std::move(resolvers)) {}
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override;

private:
    QList<const FirmwareCameraHandleResolver*> resolvers_;
};

// Keeps the batch away from the camera the main preview holds.
class MultiFirmwareCameraAvailabilityGuard {
public:
    virtual ~MultiFirmwareCameraAvailabilityGuard() = default;
    virtual bool isOwnedByMainSession(const QString& devicePath) const = 0;
    // The main preview camera's context when it is the camera at the path; otherwise nothing.
    virtual std::optional<FirmwareLocalCameraContext> mainSessionCameraContext(
        const QString& devicePath) const = 0;
};

class MainSessionMultiFirmwareCameraAvailabilityGuard final : public MultiFirmwareCameraAvailabilityGuard {
public:
    explicit MainSessionMultiFirmwareCameraAvailabilityGuard(const LocalCameraMainSessionStore& store)
        : store_(store) {}
    bool isOwnedByMainSession(const QString& devicePath) const override;
    std::optional<FirmwareLocalCameraContext> mainSessionCameraContext(
        const QString& devicePath) const override;

private:
    const LocalCameraMainSessionStore& store_;
};

}  // namespace zv
