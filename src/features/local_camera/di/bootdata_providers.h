#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/local_camera_bootdata_reader_impl.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"

namespace zv {

inline const Provider<LocalCameraBootdataReader> localCameraBootdataReaderProvider{
    [](ProviderContainer& c) -> std::shared_ptr<LocalCameraBootdataReader> {
        return std::make_shared<LocalCameraBootdataReaderImpl>(c.readShared(quorbelDeviceDatasourceProvider));
    },
    "localCameraBootdataReaderProvider"};

}  // namespace zv
