#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

namespace zv {

class EventBus;
class ProfileActivationRepository;
class ProfileRepository;

// Copies the on-sensor profile into the host store under a name, as the camera's default profile:
// a profile of exactly that name is replaced in place, otherwise the copy is appended. Never
// throws; ends in the default-changed and copied events, or one failed event.
class SetOspAsProfileUseCase {
public:
    static inline const QString kEmptyNameMessage = QStringLiteral("Profile name cannot be empty");

    SetOspAsProfileUseCase(ProfileActivationRepository& activation, ProfileRepository& profiles,
                           EventBus& bus);

    QCoro::Task<void> call(OspProfileCameraContext context, QString name);

private:
    ProfileActivationRepository& activation_;
    ProfileRepository& profiles_;
    EventBus& bus_;
};

}  // namespace zv
