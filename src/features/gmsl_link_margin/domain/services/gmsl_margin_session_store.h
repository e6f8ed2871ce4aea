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

using GmslMarginSessionHandleResolver =
    CameraBatchSessionHandleResolver<GmslMarginCameraHandleResolver, GmslMarginSessionStore>;

}  // namespace zv
