#pragma once

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/usecases/base_mode_change_usecase.h"

namespace zv {

// Switches the ISP exposure mode (0 manual, 1 automatic, 2 automatic gain). Manual keeps the exposure
// and gain the automatic control had reached.
class SetIspExposureModeUseCase final : public BaseModeChangeUseCase {
public:
    SetIspExposureModeUseCase(PropertyRepository& repository, EventBus& eventBus);

    QCoro::Task<void> operator()(int mode, CameraPropertyControlTarget target) const;

    // The modes ZnAeModeStatus carries.
    static bool isExposureMode(int mode);

private:
    static QCoro::Task<void> run(Context context, int mode, CameraPropertyControlTarget controlTarget);
};

}  // namespace zv
