#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/data/repositories/local_camera_stream_preference_repository_impl.h"
#include "features/local_camera/domain/entities/preferred_stream_format.h"

namespace zv {

// Loading until the stored value is read; then the value, or the error of a failed load.
struct LocalCameraStreamPreferenceState {
    bool isLoading = true;
    std::optional<PreferredStreamFormat> value;
    std::optional<QString> error;

    friend bool operator==(const LocalCameraStreamPreferenceState&,
                           const LocalCameraStreamPreferenceState&) = default;
};

// Holds the preferred stream format for the run; the options dialog changes it.
class LocalCameraStreamPreferenceNotifier : public StateNotifier<LocalCameraStreamPreferenceState> {
public:
    // Starts loading the stored value at once.
    explicit LocalCameraStreamPreferenceNotifier(LocalCameraStreamPreferenceRepository& repository);

    // The first value (waits for the load); rethrows a failed load.
    QCoro::Task<PreferredStreamFormat> future();
    // True once stored; false when the store refused, and the value held stays.
    QCoro::Task<bool> setPreferredFormat(PreferredStreamFormat format);

private:
    QCoro::Task<> build();

    LocalCameraStreamPreferenceRepository& repository_;
    std::exception_ptr loadError_;
};

// Completes when the preference has its first value; start-up forces it so the value is read early.
class LocalCameraStreamPreferenceBootstrap {
public:
    explicit LocalCameraStreamPreferenceBootstrap(LocalCameraStreamPreferenceNotifier& notifier)
        : notifier_(notifier) {}
    QCoro::Task<> ready();

private:
    LocalCameraStreamPreferenceNotifier& notifier_;
};

inline const Provider<LocalCameraStreamPreferenceRepository> localCameraStreamPreferenceRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalCameraStreamPreferenceRepository> {
        // The container outlives every provider it holds.
        return std::make_unique<LocalCameraStreamPreferenceRepositoryImpl>(
            [&c]() -> PreferenceStore& { return c.read(preferenceStoreProvider); });
    },
    "localCameraStreamPreferenceRepositoryProvider"};

inline const Provider<LocalCameraStreamPreferenceNotifier> localCameraStreamPreferenceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<LocalCameraStreamPreferenceNotifier>(
            c.read(localCameraStreamPreferenceRepositoryProvider));
    },
    "localCameraStreamPreferenceProvider"};

inline const Provider<LocalCameraStreamPreferenceBootstrap> localCameraStreamPreferenceBootstrapProvider{
    [](ProviderContainer& c) {
        return std::make_unique<LocalCameraStreamPreferenceBootstrap>(
            c.read(localCameraStreamPreferenceProvider));
    },
    "localCameraStreamPreferenceBootstrapProvider"};

}  // namespace zv
