#pragma once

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
    ResetPropertyControlsUseCase(const ResetPropertyUseCase& resetProperty,
                                 const RefreshPropertyControlsUseCase& refresh,
                                 PropertyBulkResetService& bulkReset);

    // The number of properties reset (UVC) or re-read (ISP).
    QCoro::Task<int> operator()(CameraPropertyControlTarget target) const;

private:
    const ResetPropertyUseCase& resetProperty_;
    const RefreshPropertyControlsUseCase& refresh_;
    PropertyBulkResetService& bulkReset_;
};

}  // namespace zv
