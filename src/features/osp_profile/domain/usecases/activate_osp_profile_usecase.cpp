/*
 * Brings a camera onto its on-sensor profile: loads the profile, applies its format, pushes its
 * values, refreshes the properties if needed, then announces the result. An exception at one step
 * skips those after it, is published as a failure event and leaves activate() unchanged. call()
 * runs the same sequence for callers that want neither a result nor an exception.
 */
#include "features/osp_profile/domain/usecases/activate_osp_profile_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"

namespace zv {

ActivateOspProfileUseCase::ActivateOspProfileUseCase(ProfileActivationRepository& activation,
                                                     ApplyProfileFormatUseCase& applyFormat,
                                                     ProfileActivationEffects& effects, EventBus& bus)
    : activation_(activation), applyFormat_(applyFormat), effects_(effects), bus_(bus) {}

QCoro::Task<OspProfileActivationResult> ActivateOspProfileUseCase::activate(OspProfileCameraContext context,
                                                                            PreviewStep startPreview,
                                                                            PreviewStep stopPreview) {
    const QString key = context.deviceKey;
    std::exception_ptr failure;
    std::optional<OspProfileActivationResult> result;
    try {
        const ProfileCameraContext mapped = OspProfileCameraContextMapper::toProfileCameraContext(context);
        // Load and push share this one snapshot, which still holds the format from before the
        // activation.
        auto camera = std::make_shared<const ProfileCameraContext>(mapped);
        auto load = activation_.loadOspProfile(camera, std::nullopt);
        const CompleteProfile profile = co_await std::move(load);
        // Differs from the original only in its current format; the original stays untouched
        // because the result returns both.
        OspProfileCameraContext updated = context;
        updated.currentFormat = profile.cameraProfile;
        auto format = applyFormat_.call(mapped, profile, startPreview, stopPreview);
        const ProfileFormatApplicationResult applied = co_await std::move(format);
        auto push = activation_.activateProfile(camera, profile, std::nullopt);
        UntakenProfileProperties untaken = co_await std::move(push);
        // Done only when applying the format asked for it, and with a context mapped afresh: the
        // earlier one still names the old format.
        if (applied.refreshProperties) {
            const ProfileCameraContext refreshed =
                OspProfileCameraContextMapper::toProfileCameraContext(updated);
            auto refresh = effects_.refreshProfileProperties(refreshed);
            co_await std::move(refresh);
        }
        // The event copies the untaken values before the result below moves them away; in the
        // reverse order listeners could be told that the camera took everything.
        bus_.publish(std::make_shared<OspProfileActivatedEvent>(key, profile.profileName,
                                                                context.displayName(), untaken));
        result = OspProfileActivationResult{context, profile, updated, applied.previewRestarted,
                                            std::move(untaken)};
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishOspProfileFailure(bus_, key, OspProfileOperationFailedEvent::kActivate, failure);
        // Rethrown from the stored pointer, so the caller gets the original type after listeners
        // have been told.
        std::rethrow_exception(failure);
    }
    // Always filled here: the try block either reached the assignment or left a failure that was
    // rethrown above.
    co_return *result;
}

QCoro::Task<void> ActivateOspProfileUseCase::call(OspProfileCameraContext context, PreviewStep startPreview,
                                                  PreviewStep stopPreview) {
    // Swallowing is limited to what activate() throws, and it publishes the failure before
    // rethrowing; a caller learns the outcome from the event bus alone.
    try {
        auto run = activate(std::move(context), std::move(startPreview), std::move(stopPreview));
        co_await std::move(run);
    } catch (...) {
        // Announced already.
    }
}

}  // namespace zv
