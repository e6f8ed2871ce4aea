#pragma once

#include "core/di/provider_container.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

// The one main session of the container, initially none.
extern const Provider<LocalCameraMainSessionStore> localCameraMainSessionStoreProvider;

// The factory; creating it registers the exit clean-up that releases the stored session, and
// disposing it withdraws that registration.
extern const Provider<LocalCameraMainSessionFactory> localCameraMainSessionFactoryProvider;

}  // namespace zv
