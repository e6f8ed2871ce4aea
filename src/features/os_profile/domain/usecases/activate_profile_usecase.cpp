/*
 * Runs a stored profile on a camera: it loads the collection, checks the chosen profile, applies
 * its stream format, pushes its values and, if the format step asks for it, refreshes the shown
 * properties. activate raises a failure to its caller, while call and activateForOspSave publish
 * it and give an empty result. The work is done by free coroutines that hold copies and pointers
 * to the services, so the use case may go away while they run but the services may not. saveAsOsp
 * has the camera keep the profile it runs, so it belongs after a successful activation.
 */
#include "features/os_profile/domain/usecases/activate_profile_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/os_profile/domain/entities/profile_error.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

// Only a complete profile passes. A minimal one with known gaps is refused with the list of its
// missing fields, anything else as not activatable. The profile is returned as a copy, so it does
// not depend on the collection.
CompleteProfile findActivatableProfile(const ProfileCollection& collection, qint64 index) {
    const std::optional<Profile> profile = collection.getProfileAt(index);
    if (!profile) throw ProfileError::invalidIndex(index, collection.profiles.size());
    if (const CompleteProfile* complete = profile->complete()) return *complete;
    const MinimalProfile* minimal = profile->minimal();
    if (minimal && !minimal->missingFields.isEmpty()) {
        throw ProfileError::missingRequiredFields(index, minimal->missingFields);
    }
    throw ProfileError::notActivatable(index);
}

// What an activation needs, copied into it so that it never depends on the use case; all whole-run,
// they outlive it.
struct ActivationParts {
    ProfileRepository* profiles;
    ProfileActivationRepository* activation;
    ProfileActivationEffects* effects;
    ApplyProfileFormatUseCase* applyFormat;
    EventBus* bus;
};

QCoro::Task<ProfileActivationResult> runActivation(ActivationParts parts, ProfileCameraContext context,
                                                   qint64 index, bool emitEvents,
                                                   ActivateProfileUseCase::PreviewStep startPreview,
                                                   ActivateProfileUseCase::PreviewStep stopPreview) {
    const QString key = context.deviceKey;
    std::exception_ptr failure;
    std::optional<ProfileActivationResult> result;
    try {
        auto load = parts.profiles->loadProfileCollection(key);
        const ProfileCollection collection = co_await std::move(load);
        // Checked before the format step and the push, so a wrong index or an incomplete profile
        // leaves the preview and the camera untouched.
        const CompleteProfile profile = findActivatableProfile(collection, index);
        const ProfileCameraContext updated = ProfileActivationEffects::buildUpdatedContext(context, profile);
        // Gets the context from before the change, whose current format is not yet the profile's.
        auto format = parts.applyFormat->call(context, profile, startPreview, stopPreview);
        const ProfileFormatApplicationResult applied = co_await std::move(format);
        // Shared ownership keeps this copy of the context alive for as long as the repository's
        // operation holds it.
        auto camera = std::make_shared<const ProfileCameraContext>(context);
        // No open handle is lent here, so the repository has to find one itself.
        auto push = parts.activation->activateProfile(camera, profile, std::nullopt);
        // Values the camera did not take are no failure: they travel in the result and the
        // activation still succeeds.
        UntakenProfileProperties untaken = co_await std::move(push);
        // Must come after the push, or the panel would be given the values from before the
        // profile. It takes the updated context because that one has the control mode to read in.
        if (applied.refreshProperties) {
            auto refresh = parts.effects->refreshProfileProperties(updated);
            co_await std::move(refresh);
        }
        // Holds both contexts, the one the activation began with and the updated one, so a caller
        // can take over the new format.
        result =
            ProfileActivationResult{context, profile, updated, applied.previewRestarted, std::move(untaken)};
        if (emitEvents) {
            parts.bus->publish(std::make_shared<ProfileActivatedEvent>(key, index, collection, *result));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on either failure or result is set: an exception anywhere above, even from
    // publishing the success, lands in failure.
    if (failure) {
        if (emitEvents) {
            publishProfileFailure(*parts.bus, key, ActivateProfileUseCase::kActivateOperation, failure);
        }
        // Raises the original exception, so a caller of activate can still catch it by its type.
        std::rethrow_exception(failure);
    }
    co_return *result;
}

// Turns a failure into an empty result. Each failure is announced once: with events on,
// runActivation has published it as the activate operation; with events off, it is published here
// under the operation name for the on-sensor save.
QCoro::Task<std::optional<ProfileActivationResult>> activateOrNothing(
    ActivationParts parts, ProfileCameraContext context, qint64 index, bool emitEvents,
    ActivateProfileUseCase::PreviewStep startPreview, ActivateProfileUseCase::PreviewStep stopPreview) {
    // Copied before the context is moved into the run, since the handler below still needs the
    // key.
    const QString key = context.deviceKey;
    std::optional<ProfileActivationResult> result;
    try {
        auto run = runActivation(parts, std::move(context), index, emitEvents, std::move(startPreview),
                                 std::move(stopPreview));
        result = co_await std::move(run);
    } catch (...) {
        // With events the failure has been announced already.
        if (!emitEvents) {
            publishProfileFailure(*parts.bus, key, ActivateProfileUseCase::kActivateForOspOperation,
                                  std::current_exception());
        }
    }
    co_return result;
}

QCoro::Task<void> runSaveAsOsp(ProfileActivationRepository* activation, EventBus* bus,
                               ProfileCameraContext context) {
    // The context is moved into the save, so the key for a failure event is taken first.
    const QString key = context.deviceKey;
    std::exception_ptr failure;
    try {
        auto save = activation->saveOspProfile(std::move(context));
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only a failure is published; a successful save shows just in the task ending without an
        // exception.
        publishProfileFailure(*bus, key, ActivateProfileUseCase::kSaveOspOperation, failure);
        std::rethrow_exception(failure);
    }
}

}  // namespace

ActivateProfileUseCase::ActivateProfileUseCase(ProfileRepository& profiles,
                                               ProfileActivationRepository& activation,
                                               ProfileActivationEffects& effects,
                                               ApplyProfileFormatUseCase& applyFormat, EventBus& bus)
    : profiles_(profiles), activation_(activation), effects_(effects), applyFormat_(applyFormat), bus_(bus) {}

QCoro::Task<ProfileActivationResult> ActivateProfileUseCase::activate(ProfileCameraContext context,
                                                                      qint64 index, bool emitEvents,
                                                                      PreviewStep startPreview,
                                                                      PreviewStep stopPreview) {
    // The services go in as pointers and the rest by value, so the coroutine's frame holds no
    // reference to this object.
    return runActivation({&profiles_, &activation_, &effects_, &applyFormat_, &bus_}, std::move(context),
                         index, emitEvents, std::move(startPreview), std::move(stopPreview));
}

QCoro::Task<std::optional<ProfileActivationResult>> ActivateProfileUseCase::call(ProfileCameraContext context,
                                                                                 qint64 index,
                                                                                 PreviewStep startPreview,
                                                                                 PreviewStep stopPreview) {
    return activateOrNothing({&profiles_, &activation_, &effects_, &applyFormat_, &bus_}, std::move(context),
                             index, true, std::move(startPreview), std::move(stopPreview));
}

// Publishes no ProfileActivatedEvent, so listeners do not see this activation as one of its own;
// the caller must check for an empty result before it goes on to saveAsOsp.
QCoro::Task<std::optional<ProfileActivationResult>> ActivateProfileUseCase::activateForOspSave(
    ProfileCameraContext context, qint64 index, PreviewStep startPreview, PreviewStep stopPreview) {
    return activateOrNothing({&profiles_, &activation_, &effects_, &applyFormat_, &bus_}, std::move(context),
                             index, false, std::move(startPreview), std::move(stopPreview));
}

QCoro::Task<void> ActivateProfileUseCase::saveAsOsp(ProfileCameraContext context) {
    return runSaveAsOsp(&activation_, &bus_, std::move(context));
}

}  // namespace zv
