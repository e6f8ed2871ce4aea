#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera.h"
#include "zantrisdk/zn_types.h"

namespace zv {

struct LocalCameraSimulationPreparation {
    std::shared_ptr<const PreparedLocalCamera> camera;  // shared: an immutable record
    ZnCameraHandle handle;
};

// Opens and prepares a camera for one slot of the simulation grid, and hands it back.
class LocalCameraSimulationRepository {
public:
    virtual ~LocalCameraSimulationRepository() = default;
    // The handle belongs to the caller afterwards. Failures pass unchanged, after the handle was
    // closed and released.
    virtual QCoro::Task<LocalCameraSimulationPreparation> prepareForSimulation(const LocalCamera& camera,
                                                                               int discoveryIndex) = 0;
    // closeCamera then releaseHandle; never fails.
    virtual QCoro::Task<> releaseSimulationHandle(ZnCameraHandle handle) = 0;
};

}  // namespace zv
