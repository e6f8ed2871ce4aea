#pragma once

#include <memory>

#include <QString>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"

namespace zv {

// Base address of the maker's download service (the application version document). The
// environment variable wins over the preference; either one set to an empty text turns the version
// check off (no request at all); with neither, the maker's HTTPS address.
struct DownloadServiceSettings {
    static constexpr const char* kPreferenceKey = "app_download_base_url";
    static constexpr const char* kEnvironmentVariable = "ZV_DOWNLOAD_SERVICE_URL";
    static constexpr const char* kDefaultBaseUrl = "https://downloads.zantri-cameras.example";

    // Trimmed; empty when the check is turned off.
    static QString baseUrl(const PreferenceStore& preferences);
};

inline const Provider<const QString> appDownloadBaseUrlProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const QString>(
            DownloadServiceSettings::baseUrl(c.read(preferenceStoreProvider)));
    },
    "appDownloadBaseUrlProvider"};

}  // namespace zv
