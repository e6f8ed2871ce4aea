#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"
#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

namespace zv {

class EventBus;
class ProfileActivationEffects;
class ProfileActivationRepository;

// What one on-sensor profile activation did.
struct OspProfileActivationResult {
    OspProfileCameraContext context{};
    CompleteProfile profile{};
    // The context with the profile's format as current.
    OspProfileCameraContext updatedContext{};
    bool previewRestarted = false;
    // The values of the profile the camera did not take; empty when it took the profile whole.
    UntakenProfileProperties untakenProperties{};

    friend bool operator==(const OspProfileActivationResult&, const OspProfileActivationResult&) = default;
};

// Reads the on-sensor profile from the camera and runs it: format first (stopping and restarting the
// preview through the given steps), then the settings, then a re-read of the properties.
class ActivateOspProfileUseCase {
public:
    using PreviewStep = ApplyProfileFormatUseCase::PreviewStep;

    ActivateOspProfileUseCase(ProfileActivationRepository& activation, ApplyProfileFormatUseCase& applyFormat,
                              ProfileActivationEffects& effects, EventBus& bus);

    // Announces the outcome; a failure is announced as "activate osp profile", then raised.
    QCoro::Task<OspProfileActivationResult> activate(OspProfileCameraContext context,
                                                     PreviewStep startPreview, PreviewStep stopPreview);
    // activate, with the failure dropped after its announcement.
    QCoro::Task<void> call(OspProfileCameraContext context, PreviewStep startPreview,
                           PreviewStep stopPreview);

private:
    ProfileActivationRepository& activation_;
    ApplyProfileFormatUseCase& applyFormat_;
    ProfileActivationEffects& effects_;
    EventBus& bus_;
};

}  // namespace zv
