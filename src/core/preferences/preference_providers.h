#pragma once

#include "core/di/provider_container.h"
#include "core/preferences/preference_store.h"

namespace zv {

// The settings file's store, owned by the container for the whole run and lent by reference.
inline const Provider<PreferenceStore> preferenceStoreProvider{
    [](ProviderContainer&) -> std::unique_ptr<PreferenceStore> {
        return std::make_unique<SettingsPreferenceStore>();
    },
    "preferenceStoreProvider"};

}  // namespace zv
