#pragma once

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/usecases/base_mode_change_usecase.h"

namespace zv {

// Switches UVC white balance between manual (0) and automatic (1): the white balance keeps its value
// and takes the new mode as its flag, then white balance mode and white balance are re-read.
class SetUvcWhiteBalanceModeUseCase final : public BaseModeChangeUseCase {
public:
    SetUvcWhiteBalanceModeUseCase(PropertyRepository& repository, EventBus& eventBus);

    QCoro::Task<void> operator()(int mode, CameraPropertyControlTarget target) const;

private:
    static QCoro::Task<void> run(Context context, int mode, CameraPropertyControlTarget controlTarget);
};

}  // namespace zv
