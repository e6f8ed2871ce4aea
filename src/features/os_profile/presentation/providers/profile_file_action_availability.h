#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

// Whether the File panel's profile actions may run: only for a local main camera whose main
// session is open.
struct ProfileFileActionAvailability {
    bool canImport = false;
    bool canExport = false;

    static ProfileFileActionAvailability of(const MainCameraState& state);
    friend bool operator==(const ProfileFileActionAvailability&,
                           const ProfileFileActionAvailability&) = default;
};

// The camera the export dialog offers profiles of; none without a usable main camera. A local
// camera counts once its main session is open and always supports the on-sensor profile; a network
// camera supports it once its record is initialized.
struct ProfileExportCamera {
    QString deviceKey{};
    bool supportsOsp = false;

    static std::optional<ProfileExportCamera> of(const MainCameraState& state);
    friend bool operator==(const ProfileExportCamera&, const ProfileExportCamera&) = default;
};

class ProfileFileActionAvailabilityNotifier : public StateNotifier<ProfileFileActionAvailability> {
public:
    explicit ProfileFileActionAvailabilityNotifier(StateNotifier<MainCameraState>& mainCamera);
};

class ProfileExportCameraNotifier : public StateNotifier<std::optional<ProfileExportCamera>> {
public:
    explicit ProfileExportCameraNotifier(StateNotifier<MainCameraState>& mainCamera);
};

// Both follow cameraInformationNotifierProvider; owned by the container for the life of the application.
extern const Provider<ProfileFileActionAvailabilityNotifier> profileFileActionAvailabilityProvider;
extern const Provider<ProfileExportCameraNotifier> profileExportCameraProvider;

}  // namespace zv
