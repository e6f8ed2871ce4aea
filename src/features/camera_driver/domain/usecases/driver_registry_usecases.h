/*
 * Gives callers two small function objects over one driver registry repository, one that loads a
 * family's catalog and one that resolves an installation for an environment and a selection. Both
 * hold the repository by reference and keep no other state.
 */
#pragma once

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/repositories/driver_registry_repository.h"

namespace zv {

// The family's catalog, for the online driver dialog and the supported-platform cards.
class LoadDriverCatalog {
public:
    explicit LoadDriverCatalog(DriverRegistryRepository& repository) : repository_(repository) {}
    QCoro::Task<DriverCatalog> operator()(OnlineDriverFamily family) const;

private:
    // Borrowed, so the repository must outlive this object.
    DriverRegistryRepository& repository_;
};

class ResolveDriverInstallation {
public:
    explicit ResolveDriverInstallation(DriverRegistryRepository& repository) : repository_(repository) {}
    QCoro::Task<DriverResolution> operator()(DriverEnvironment environment,
                                             DriverResolutionSelection selection) const;

private:
    DriverRegistryRepository& repository_;
};

}  // namespace zv
