#pragma once

#include <memory>

#include <QUrl>

#include "core/di/provider_container.h"

namespace zv {

// Opens an address in the system's external application (the browser for web pages).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when no application could take the address.
    virtual bool launch(const QUrl& url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

inline const Provider<UrlLauncher> urlLauncherProvider{
    [](ProviderContainer&) -> std::unique_ptr<UrlLauncher> { return std::make_unique<DesktopUrlLauncher>(); },
    "urlLauncherProvider"};

}  // namespace zv
