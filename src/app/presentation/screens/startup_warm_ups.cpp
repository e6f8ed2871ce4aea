#include "app/presentation/screens/startup_warm_ups.h"

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"

namespace zv {

std::vector<SimulationProviderInitializer::WarmUp> startupWarmUps() {
    // The simulation grid's software-rendered frames go after these, once that subsystem exists.
    return {
        // Stored snapshot format and recording codec reach the media plug-ins.
        [](ProviderContainer& c) { c.read(capturePreferencesBootstrapProvider); },
        [](ProviderContainer& c) { c.read(localCameraStreamPreferenceBootstrapProvider); },
    };
}

}  // namespace zv
