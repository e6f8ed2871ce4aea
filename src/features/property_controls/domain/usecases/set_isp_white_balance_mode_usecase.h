#pragma once

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/usecases/base_mode_change_usecase.h"

namespace zv {

// Switches the ISP white balance mode and re-reads the white balance temperature.
class SetIspWhiteBalanceModeUseCase final : public BaseModeChangeUseCase {
public:
    SetIspWhiteBalanceModeUseCase(PropertyRepository& repository, EventBus& eventBus);

    QCoro::Task<void> operator()(int mode, CameraPropertyControlTarget target) const;

private:
    static QCoro::Task<void> run(Context context, int mode, CameraPropertyControlTarget controlTarget);
};

}  // namespace zv
