/*
 * Wires the logo feature into the container: the notifier is built from the repository and the
 * validator, each read from the same container. Reading one provider is therefore enough to pull
 * in the others it needs.
 */
#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "features/branding/data/repositories/shared_preferences_logo_preferences_repository.h"
#include "features/branding/data/services/logo_file_validator.h"
#include "features/branding/presentation/providers/branding_notifier.h"

namespace zv {

// The lambda keeps a reference to the container and reads the preference store only when the
// repository first calls it, so the container must outlive the repository.
inline const Provider<LogoPreferencesRepository> logoPreferencesRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LogoPreferencesRepository> {
        return std::make_unique<SharedPreferencesLogoPreferencesRepository>(
            [&c]() -> PreferenceStore& { return c.read(preferenceStoreProvider); });
    },
    "logoPreferencesRepositoryProvider"};

inline const Provider<const LogoFileValidator> logoFileValidatorProvider{
    [](ProviderContainer&) { return std::make_unique<const LogoFileValidator>(); },
    "logoFileValidatorProvider"};

// Loads on first read (the first header logo on screen) and keeps the choice for the run.
inline const Provider<BrandingNotifier> brandingProvider{[](ProviderContainer& c) {
                                                             // The notifier stores both arguments as references,
                                                             // so they must stay alive as long as it does.
                                                             return std::make_unique<BrandingNotifier>(
                                                                 c.read(logoPreferencesRepositoryProvider),
                                                                 c.read(logoFileValidatorProvider));
                                                         },
                                                         "brandingProvider"};

}  // namespace zv
