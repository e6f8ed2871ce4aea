#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "features/camera_batch/domain/services/camera_batch_session_store.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The cameras the tool holds open. The only record of those cameras: a camera missing here is not
// open for the tool.
class GmslMarginSessionStore : public CameraBatchSessionStore<GmslMarginSessionBundle> {};

// Finds the open handle of a prepared camera.
class GmslMarginCameraHandleResolver {
public:
    virtual ~GmslMarginCameraHandleResolver() = default;
    virtual std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const = 0;
};

class GmslMarginSessionHandleResolver final : public GmslMarginCameraHandleResolver {
public:
    explicit GmslMarginSessionHandleResolver(std::shared_ptr<const GmslMarginSessionStore> store)
        : store_(std::move(store)) {}
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override {
        return store_->getHandle(devicePath);
    }

private:
    std::shared_ptr<const GmslMarginSessionStore> store_;
};

}  // namespace zv
