#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/route_config_assets.h"
#include "features/local_camera/domain/usecases/set_yaml_routes_usecase.h"
#include "zantrisdk/zantrisdk_providers.h"

namespace zv {

// On the run's one camera SDK facade, the same the SDK gateway uses.
inline const Provider<SetYamlRoutesUseCase> setYamlRoutesUseCaseProvider{
    [](ProviderContainer& c) { return std::make_unique<SetYamlRoutesUseCase>(c.read(zantriSdkProvider)); },
    "setYamlRoutesUseCaseProvider"};

// Where the route dialog lists and reads its example files; tests point it elsewhere.
inline const Provider<RouteConfigAssets> routeConfigAssetsProvider{
    [](ProviderContainer&) { return std::make_unique<RouteConfigAssets>(RouteConfigAssets::installed()); },
    "routeConfigAssetsProvider"};

}  // namespace zv
