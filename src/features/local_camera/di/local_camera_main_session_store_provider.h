#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

// The one main session of the container, initially none. The main camera selection writes it.
inline const Provider<LocalCameraMainSessionStore> localCameraMainSessionStoreProvider{
    [](ProviderContainer&) { return std::make_shared<LocalCameraMainSessionStore>(); },
    "localCameraMainSessionStoreProvider"};

}  // namespace zv
