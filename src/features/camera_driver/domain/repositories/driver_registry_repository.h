#pragma once

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_resolution.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"

namespace zv {

class DriverRegistryRepository {
public:
    virtual ~DriverRegistryRepository() = default;
    virtual QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) = 0;
    // Resolved for the selection's family; a selection that cannot be sent fails before any request.
    virtual QCoro::Task<DriverResolution> resolveInstallation(DriverEnvironment environment,
                                                              DriverResolutionSelection selection) = 0;
};

}  // namespace zv
