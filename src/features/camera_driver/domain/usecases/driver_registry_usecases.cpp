/*
 * Forwards catalog loads and installation resolutions to the registry repository. Neither operator
 * is a coroutine: the repository's task is returned directly, so its result or failure reaches the
 * awaiting caller unchanged.
 */
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"

#include <qcoro/qcorotask.h>

namespace zv {

QCoro::Task<DriverCatalog> LoadDriverCatalog::operator()(OnlineDriverFamily family) const {
    return repository_.loadCatalog(family);
}

QCoro::Task<DriverResolution> ResolveDriverInstallation::operator()(
    DriverEnvironment environment, DriverResolutionSelection selection) const {
    return repository_.resolveInstallation(std::move(environment), std::move(selection));
}

}  // namespace zv
