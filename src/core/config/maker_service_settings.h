#pragma once

#include <memory>

#include <QString>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"

namespace zv {

// Base address of the maker's services (firmware catalogue, driver registry): the environment
// variable wins over the preference; without either, the maker's HTTPS address.
struct MakerServiceSettings {
    static constexpr const char* kPreferenceKey = "maker_service_base_url";
    static constexpr const char* kEnvironmentVariable = "ZV_MAKER_SERVICE_URL";
    static constexpr const char* kDefaultBaseUrl = "https://services.zantri-cameras.example";

    static QString baseUrl(const PreferenceStore& preferences);
};

inline const Provider<const QString> makerServiceBaseUrlProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const QString>(
            MakerServiceSettings::baseUrl(c.read(preferenceStoreProvider)));
    },
    "makerServiceBaseUrlProvider"};

}  // namespace zv
