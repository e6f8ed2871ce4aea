#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "zantrisdk/zantrisdk_providers.h"

namespace zv {

// The one gateway of the container, kept until the container is disposed.
inline const Provider<QuorbelDeviceDatasource> quorbelDeviceDatasourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<QuorbelDeviceDatasource> {
        c.read(zantriSdkProvider);  // binds the facade's back end to the plug-in host first
        return std::make_shared<QuorbelDeviceDatasourceImpl>();  // its destructor ends the log forwarding
    },
    "quorbelDeviceDatasourceProvider"};

}  // namespace zv
