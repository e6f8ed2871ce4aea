#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/local_camera_bootdata_reader_impl.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"

namespace zv {

// Shared until the camera bootdata dialog's notifier borrows it by reference.
inline const Provider<LocalCameraBootdataReader> localCameraBootdataReaderProvider{
    [](ProviderContainer& c) -> std::shared_ptr<LocalCameraBootdataReader> {
        return std::make_shared<LocalCameraBootdataReaderImpl>(c.read(quorbelDeviceDatasourceProvider));
    },
    "localCameraBootdataReaderProvider"};

}  // namespace zv
