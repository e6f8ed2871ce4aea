#pragma once

#include <memory>

#include <QString>

#include "core/di/provider_container.h"

namespace zv {

// The application's version as built (the ZV_APP_VERSION cache value of the build).
QString builtAppVersion();

// Tests put another version in its place.
inline const Provider<const QString> appVersionProvider{
    [](ProviderContainer&) { return std::make_unique<const QString>(builtAppVersion()); },
    "appVersionProvider"};

}  // namespace zv
