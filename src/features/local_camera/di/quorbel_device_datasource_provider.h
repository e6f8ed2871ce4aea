#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "zantrisdk/zantrisdk_providers.h"

namespace zv {

// The one gateway of the container, owned by it until it is disposed; everyone else borrows it. A
// camera lease ended later goes on with the gateway's handle-ending calls, which need the facade only.
inline const Provider<QuorbelDeviceDatasource> quorbelDeviceDatasourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<QuorbelDeviceDatasource> {
        c.read(zantriSdkProvider);  // binds the facade's back end to the plug-in host first
        return std::make_unique<QuorbelDeviceDatasourceImpl>();  // its destructor ends the log forwarding
    },
    "quorbelDeviceDatasourceProvider"};

}  // namespace zv
