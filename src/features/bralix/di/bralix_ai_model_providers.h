#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "features/bralix/data/preferences/bralix_ai_model_preferences_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/usecases/get_bralix_models_usecase.h"
#include "features/bralix/domain/usecases/load_bralix_model_usecase.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"

namespace zv {

inline const Provider<BralixAiModelPreferences> bralixAiModelPreferencesProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixAiModelPreferences> {
        // The container outlives every provider it holds.
        return std::make_shared<BralixAiModelPreferencesImpl>(
            [&c] { return c.readShared(preferenceStoreProvider); });
    },
    "bralixAiModelPreferencesProvider"};

inline const Provider<BralixLoadAiModelOnStreamingNotifier> bralixLoadAiModelOnStreamingProvider{
    [](ProviderContainer& c) {
        return std::make_shared<BralixLoadAiModelOnStreamingNotifier>(
            c.readShared(bralixAiModelPreferencesProvider));
    },
    "bralixLoadAiModelOnStreamingProvider"};

inline const Provider<GetBralixModelsUseCase> getBralixModelsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<GetBralixModelsUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "getBralixModelsUseCaseProvider"};

inline const Provider<LoadBralixModelUseCase> loadBralixModelUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<LoadBralixModelUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "loadBralixModelUseCaseProvider"};

}  // namespace zv
