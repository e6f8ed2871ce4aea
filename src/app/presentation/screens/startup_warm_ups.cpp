#include "app/presentation/screens/startup_warm_ups.h"

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"

namespace zv {

std::vector<SimulationProviderInitializer::WarmUp> startupWarmUps() {
    return {
        // Stored snapshot format and recording codec reach the media plug-ins.
        [](ProviderContainer& c) { c.read(capturePreferencesBootstrapProvider); },
        [](ProviderContainer& c) { c.read(localCameraStreamPreferenceBootstrapProvider); },
        // The simulation grid's slots hand their software-rendered frames to it from their first frame.
        [](ProviderContainer& c) { c.read(simulationSoftwareRenderingFramesProvider); },
        // Firmware downloads an earlier run was cut off in (killed, crashed) left private folders with
        // whole images behind; no update of this run has begun yet.
        [](ProviderContainer& c) { c.read(firmwareDownloadPathResolverProvider).removeLeftoverDownloads(); },
    };
}

}  // namespace zv
