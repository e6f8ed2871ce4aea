#pragma once

#include <qcoro/qcorofwd.h>

#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// Reads and writes the on-sensor profile flag of the selected main camera.
class OspProfileRepository {
public:
    virtual ~OspProfileRepository() = default;

    virtual QCoro::Task<ZnOspProfileFlag> getOspProfileFlag(OspProfileCameraContext context) = 0;
    virtual QCoro::Task<void> setOspProfileFlag(OspProfileCameraContext context, ZnOspProfileFlag flag) = 0;
};

}  // namespace zv
