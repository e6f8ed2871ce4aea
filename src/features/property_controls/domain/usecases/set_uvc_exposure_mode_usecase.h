#pragma once

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/usecases/base_mode_change_usecase.h"

namespace zv {

// Switches UVC exposure between manual (0) and automatic (1): exposure and gain keep their values
// and take the new mode as their flag, then exposure mode, exposure and gain are re-read.
class SetUvcExposureModeUseCase final : public BaseModeChangeUseCase {
public:
    SetUvcExposureModeUseCase(PropertyRepository& repository, EventBus& eventBus);

    QCoro::Task<void> operator()(int mode, CameraPropertyControlTarget target) const;

private:
    static QCoro::Task<void> run(Context context, int mode, CameraPropertyControlTarget controlTarget);
};

}  // namespace zv
