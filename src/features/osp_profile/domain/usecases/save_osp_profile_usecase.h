#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

namespace zv {

class EventBus;
class OspProfileRepository;

// Tells the camera to store its current settings as its on-sensor profile. Never throws: a failure
// is announced as "save osp profile" and answered false. The saved event is the caller's, once it
// has checked the stream is still the one it wrote to.
class SaveOspProfileUseCase {
public:
    SaveOspProfileUseCase(OspProfileRepository& repository, EventBus& bus);

    QCoro::Task<bool> call(OspProfileCameraContext context);

private:
    OspProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
