/*
 * Declares the repository that opens a camera for simulation and later takes its handle back. It
 * works through a device gateway and a preference repository that it does not own, and looks up
 * the main camera anew at each preparation. Between a successful prepareForSimulation and
 * releaseSimulationHandle the handle belongs to the caller.
 */
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_simulation_details_dto.h"
#include "features/local_camera/domain/repositories/local_camera_simulation_repository.h"
#include "features/local_camera/domain/repositories/local_camera_stream_preference_repository.h"
#include "features/local_camera/domain/services/local_camera_format_selector.h"

namespace zv {

class LocalCameraSimulationRepositoryImpl final : public LocalCameraSimulationRepository {
public:
    // The current main camera, read at the moment of the call; none when there is none.
    using MainCameraFunction = std::function<std::shared_ptr<const PreparedLocalCamera>()>;

    // The gateway and preferences are kept as references, so both must outlive this object and its
    // pending tasks.
    LocalCameraSimulationRepositoryImpl(QuorbelDeviceDatasource& gateway,
                                        LocalCameraStreamPreferenceRepository& preferences,
                                        MainCameraFunction mainCamera,
                                        LocalCameraFormatSelector selector = {});

    QCoro::Task<LocalCameraSimulationPreparation> prepareForSimulation(const LocalCamera& camera,
                                                                       int discoveryIndex) override;
    QCoro::Task<> releaseSimulationHandle(ZnCameraHandle handle) override;

private:
    // Takes its texts by value, so they live in the coroutine across its waits. The handle must
    // already be open, and ending it on failure is left to the caller.
    QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> prepare(QString fallbackName, QString devicePath,
                                                                    ZnCameraHandle handle);

    QuorbelDeviceDatasource& gateway_;
    LocalCameraStreamPreferenceRepository& preferences_;
    // May be empty, which counts as having no main camera.
    MainCameraFunction mainCamera_;
    LocalCameraFormatSelector selector_;
};

}  // namespace zv
