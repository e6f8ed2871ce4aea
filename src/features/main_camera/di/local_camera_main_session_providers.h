#pragma once

#include "core/di/provider_container.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"

namespace zv {

// The factory; creating it registers the exit clean-up that releases the stored session, and
// disposing it withdraws that registration.
extern const Provider<LocalCameraMainSessionFactory> localCameraMainSessionFactoryProvider;

}  // namespace zv
