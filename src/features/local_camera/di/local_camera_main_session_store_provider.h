#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

// The one main session of the container, initially none. The main camera selection writes it.
// Shared until the preview, profile, firmware, overlay and property features borrow it by reference.
inline const Provider<LocalCameraMainSessionStore> localCameraMainSessionStoreProvider{
    [](ProviderContainer&) { return std::make_shared<LocalCameraMainSessionStore>(); },
    "localCameraMainSessionStoreProvider"};

}  // namespace zv
