#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"

namespace zv {

class PropertyBulkResetService;
class RefreshPropertyControlsUseCase;
class ResetPropertyUseCase;

// The panel's "Default": an ISP camera is reset in one call and then re-read; a UVC camera has
// each property of its set reset in turn (exposure and white balance back to automatic), going on
// past single failures and reporting them together.
class ResetPropertyControlsUseCase {
public:
    ResetPropertyControlsUseCase(std::shared_ptr<const ResetPropertyUseCase> resetProperty,
                                 std::shared_ptr<const RefreshPropertyControlsUseCase> refresh,
                                 std::shared_ptr<PropertyBulkResetService> bulkReset);

    // The number of properties reset (UVC) or re-read (ISP).
    QCoro::Task<int> operator()(CameraPropertyControlTarget target) const;

private:
    std::shared_ptr<const ResetPropertyUseCase> resetProperty_;
    std::shared_ptr<const RefreshPropertyControlsUseCase> refresh_;
    std::shared_ptr<PropertyBulkResetService> bulkReset_;
};

}  // namespace zv
