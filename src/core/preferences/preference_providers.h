#pragma once

#include "core/di/provider_container.h"
#include "core/preferences/preference_store.h"

namespace zv {

// shared: features still hold the store as a share; it lives for the whole run.
inline const Provider<PreferenceStore> preferenceStoreProvider{
    [](ProviderContainer&) { return std::make_shared<SettingsPreferenceStore>(); },
    "preferenceStoreProvider"};

}  // namespace zv
