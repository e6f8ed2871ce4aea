#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

class LocalCameraMainSessionStore;

// Finds the open SDK handle of a device.
class FirmwareCameraHandleResolver {
public:
    virtual ~FirmwareCameraHandleResolver() = default;
    virtual std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const = 0;
};

// Only the main preview session's camera: its handle when its device path is the asked one.
class MainFirmwareCameraHandleResolver final : public FirmwareCameraHandleResolver {
public:
    explicit MainFirmwareCameraHandleResolver(const LocalCameraMainSessionStore& store) : store_(store) {}
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override;

private:
    const LocalCameraMainSessionStore& store_;
};

}  // namespace zv
