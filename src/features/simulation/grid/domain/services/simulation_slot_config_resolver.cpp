/*
 * Produces the configuration to store in a slot from the user's choice of configuration type. The
 * default needs no loading, a host profile is looked up by camera name and index, and an on-sensor
 * profile is read through the activation repository. Loading is asynchronous, and errors reach the
 * awaiting caller as exceptions.
 */
#include "features/simulation/grid/domain/services/simulation_slot_config_resolver.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

// The camera and session are taken by value, so the coroutine keeps them alive while it is
// suspended.
QCoro::Task<SimulationSlotConfig> SimulationSlotConfigResolver::resolve(
    SimulationCamera camera, SimulationConfigType configType, std::optional<int> profileIndex,
    std::shared_ptr<const SimulationSlotSession> session) {
    std::optional<ProfileLocalSessionContext> localContext;
    // A null session or one of another kind fails the cast and leaves the context empty.
    if (const auto* local = dynamic_cast<const LocalSimulationSlotSession*>(session.get())) {
        localContext = local->toProfileLocalSessionContext();
    }
    SimulationSlotConfig config;
    config.configType = configType;
    switch (configType) {
        case SimulationConfigType::defaultConfig:
            co_return SimulationSlotConfig::defaultConfig();
        case SimulationConfigType::profile: {
            const QString key = simulationCameraName(*camera);
            auto loading = loadSelectedProfile(key, profileIndex);
            config.profile = co_await std::move(loading);
            config.profileIndex = profileIndex;
            co_return config;
        }
        case SimulationConfigType::ospProfile: {
            auto reading = activation_.loadOspProfile(camera, localContext);
            config.profile = co_await std::move(reading);
            co_return config;
        }
    }
    // Reached only if configType holds a value outside the enumerators.
    co_return SimulationSlotConfig::defaultConfig();
}

QCoro::Task<CompleteProfile> SimulationSlotConfigResolver::loadSelectedProfile(
    QString key, std::optional<int> profileIndex) {
    if (!profileIndex) throw StateError(QStringLiteral("A profile must be selected before assignment."));
    auto loading = profiles_.loadProfileCollection(key);
    const ProfileCollection collection = co_await std::move(loading);
    // The index is checked against the collection just loaded, so a profile removed since it was
    // chosen ends in the error below.
    const std::optional<Profile> profile = collection.getProfileAt(*profileIndex);
    if (!profile) throw StateError(QStringLiteral("Selected profile is no longer available."));
    if (profile->complete() == nullptr) {
        throw StateError(QStringLiteral("Selected profile is incomplete and cannot be used for simulation."));
    }
    // complete() returns a pointer, so the profile is copied into the result before the local it
    // was asked of goes away.
    co_return *profile->complete();
}

}  // namespace zv
