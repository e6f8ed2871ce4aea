#pragma once

#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile_activation_result.h"
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"

namespace zv {

class EventBus;
class ProfileActivationEffects;
class ProfileActivationRepository;
class ProfileRepository;

// Runs a stored profile on the camera: its format first, then its image settings, then a re-read
// of the properties. The result names the values the camera did not take. Nothing done before a
// failure is undone.
class ActivateProfileUseCase {
public:
    using PreviewStep = ApplyProfileFormatUseCase::PreviewStep;

    static inline const QString kActivateOperation = QStringLiteral("activate profile");
    static inline const QString kActivateForOspOperation = QStringLiteral("activate profile for OSP save");
    static inline const QString kSaveOspOperation = QStringLiteral("save osp profile");

    ActivateProfileUseCase(ProfileRepository& profiles, ProfileActivationRepository& activation,
                           ProfileActivationEffects& effects, ApplyProfileFormatUseCase& applyFormat,
                           EventBus& bus);

    // With events, a failure is announced under "activate profile" before it is raised.
    QCoro::Task<ProfileActivationResult> activate(ProfileCameraContext context, qint64 index, bool emitEvents,
                                                  PreviewStep startPreview, PreviewStep stopPreview);
    // Nothing after a failure, which has then been announced.
    QCoro::Task<std::optional<ProfileActivationResult>> call(ProfileCameraContext context, qint64 index,
                                                             PreviewStep startPreview,
                                                             PreviewStep stopPreview);
    // Without the activation's own events; a failure is announced under "activate profile for OSP save".
    QCoro::Task<std::optional<ProfileActivationResult>> activateForOspSave(ProfileCameraContext context,
                                                                           qint64 index,
                                                                           PreviewStep startPreview,
                                                                           PreviewStep stopPreview);
    // A failure is announced under "save osp profile" and raised again.
    QCoro::Task<void> saveAsOsp(ProfileCameraContext context);

private:
    ProfileRepository& profiles_;
    ProfileActivationRepository& activation_;
    ProfileActivationEffects& effects_;
    ApplyProfileFormatUseCase& applyFormat_;
    EventBus& bus_;
};

}  // namespace zv
