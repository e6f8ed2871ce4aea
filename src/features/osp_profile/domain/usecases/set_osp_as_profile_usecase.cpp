/*
 * Reads the on-sensor profile from the camera, gives it the trimmed name and stores it in the
 * collection kept under the device key. The name decides between replacing a stored profile and
 * adding one, and the result becomes the default either way.
 */
#include "features/osp_profile/domain/usecases/set_osp_as_profile_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/os_profile/domain/events/profile_events.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"

namespace zv {

SetOspAsProfileUseCase::SetOspAsProfileUseCase(ProfileActivationRepository& activation,
                                               ProfileRepository& profiles, EventBus& bus)
    : activation_(activation), profiles_(profiles), bus_(bus) {}

QCoro::Task<void> SetOspAsProfileUseCase::call(OspProfileCameraContext context, QString name) {
    const QString trimmed = name.trimmed();
    const QString key = context.deviceKey;
    // A blank name is turned down before the camera or the store is touched.
    if (trimmed.isEmpty()) {
        bus_.publish(std::make_shared<OspProfileOperationFailedEvent>(
            key, OspProfileOperationFailedEvent::kSetAsProfile, kEmptyNameMessage));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto camera = std::make_shared<const ProfileCameraContext>(
            OspProfileCameraContextMapper::toProfileCameraContext(context));
        auto load = activation_.loadOspProfile(camera, std::nullopt);
        CompleteProfile profile = co_await std::move(load);
        profile.profileName = trimmed;
        auto collectionTask = profiles_.loadProfileCollection(key);
        const ProfileCollection existing = co_await std::move(collectionTask);
        qint64 found = -1;
        for (qint64 i = 0; i < existing.profiles.size(); ++i) {
            // The match is exact and case-sensitive, and the first hit wins: "  Lab " is trimmed
            // to "Lab" and replaces "Lab", but is added beside "lab".
            if (existing.profiles.at(i).profileName() == trimmed) {
                found = i;
                break;
            }
        }
        ProfileCollection stored;
        if (found < 0) {
            auto add = profiles_.addCompleteProfileAsDefault(key, profile);
            stored = co_await std::move(add);
        } else {
            // Two separate writes: if setting the default fails, the replaced profile stays stored
            // and the failed event is published.
            auto update = profiles_.updateProfile(key, found, Profile(profile));
            co_await std::move(update);
            auto setDefault = profiles_.setDefaultProfile(key, found);
            stored = co_await std::move(setDefault);
        }
        // The index comes from the collection the store returned, because found is still -1 after
        // an add.
        bus_.publish(std::make_shared<DefaultProfileChangedEvent>(key, stored.defaultProfileIndex, stored));
        bus_.publish(std::make_shared<OspProfileSetAsProfileEvent>(key));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) publishOspProfileFailure(bus_, key, OspProfileOperationFailedEvent::kSetAsProfile, failure);
}

}  // namespace zv
