#pragma once

#include "core/di/provider_container.h"
#include "core/preferences/preference_store.h"

namespace zv {

inline const Provider<PreferenceStore> preferenceStoreProvider{
    [](ProviderContainer&) { return std::make_shared<SettingsPreferenceStore>(); },
    "preferenceStoreProvider"};

}  // namespace zv
