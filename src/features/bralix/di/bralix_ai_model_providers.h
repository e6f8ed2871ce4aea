/*
 * Wires up what the AI model features need: the stored preferences with the notifier built on
 * them, and two use cases over the shared repository. Each factory reads its dependencies from the
 * container, so everyone who reads a provider here works with the same preferences and the same
 * repository.
 */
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

// The implementation is handed a function instead of the store itself, so building the preferences
// does not read preferenceStoreProvider; that read happens when the function is called. The lambda
// keeps a reference to the container, not a copy.
inline const Provider<BralixAiModelPreferences> bralixAiModelPreferencesProvider{
    [](ProviderContainer& c) -> std::unique_ptr<BralixAiModelPreferences> {
        // The container outlives every provider it holds.
        return std::make_unique<BralixAiModelPreferencesImpl>(
            [&c] { return &c.read(preferenceStoreProvider); });
    },
    "bralixAiModelPreferencesProvider"};

// shared: the AI model application and the preview's stream commands (camera_preview) still hold
// it by shared_ptr.
inline const Provider<BralixLoadAiModelOnStreamingNotifier> bralixLoadAiModelOnStreamingProvider{
    [](ProviderContainer& c) {
        return std::make_shared<BralixLoadAiModelOnStreamingNotifier>(
            c.read(bralixAiModelPreferencesProvider));
    },
    "bralixLoadAiModelOnStreamingProvider"};

inline const Provider<GetBralixModelsUseCase> getBralixModelsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<GetBralixModelsUseCase>(c.read(bralixRepositoryProvider));
    },
    "getBralixModelsUseCaseProvider"};

inline const Provider<LoadBralixModelUseCase> loadBralixModelUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<LoadBralixModelUseCase>(c.read(bralixRepositoryProvider));
    },
    "loadBralixModelUseCaseProvider"};

}  // namespace zv
