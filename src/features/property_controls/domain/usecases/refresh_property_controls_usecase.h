#pragma once

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"

namespace zv {

class GetPropertyUseCase;

// Re-reads every property of the camera's property set at once. The notifiers learn the values
// from the events of the reads; a failed read is logged and does not stop the others.
class RefreshPropertyControlsUseCase {
public:
    explicit RefreshPropertyControlsUseCase(const GetPropertyUseCase& getProperty);

    // The number of properties read; 0 for a target that is not connected or offers no controls.
    // Never fails because a read failed.
    QCoro::Task<int> operator()(CameraPropertyControlTarget target) const;

private:
    const GetPropertyUseCase& getProperty_;
};

}  // namespace zv
