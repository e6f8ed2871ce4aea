#include "app/presentation/screens/startup_warm_ups.h"

#include "core/di/provider_container.h"
#include "features/local_camera/di/providers/local_camera_stream_preference_providers.h"

namespace zv {

std::vector<SimulationProviderInitializer::WarmUp> startupWarmUps() {
    // The capture preferences bootstrap goes before this one and the simulation grid's
    // software-rendered frames after it, once those subsystems exist.
    return {
        [](ProviderContainer& c) { c.read(localCameraStreamPreferenceBootstrapProvider); },
    };
}

}  // namespace zv
