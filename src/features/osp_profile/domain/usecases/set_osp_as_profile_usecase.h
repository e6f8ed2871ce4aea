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

    SetOspAsProfileUseCase(std::shared_ptr<ProfileActivationRepository> activation,
                           std::shared_ptr<ProfileRepository> profiles, std::shared_ptr<EventBus> bus);

    QCoro::Task<void> call(OspProfileCameraContext context, QString name);

private:
    std::shared_ptr<ProfileActivationRepository> activation_;
    std::shared_ptr<ProfileRepository> profiles_;
    std::shared_ptr<EventBus> bus_;
};

}  // namespace zv
