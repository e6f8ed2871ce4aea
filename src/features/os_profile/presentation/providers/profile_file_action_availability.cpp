/*
 * Decides from the main camera's state which profile file actions are available and which camera
 * an export would be for. Both answers are pure functions of that state. Each has a notifier that
 * computes it once when built and again from every new state it is told of, so neither keeps a
 * reference to its source.
 */
#include "features/os_profile/presentation/providers/profile_file_action_availability.h"

#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

namespace {

// An empty camera type compares unequal to local, so no separate test is needed. The session is
// tested before isOpen is read from it.
bool holdsOpenLocalSession(const MainCameraState& state) {
    return state.cameraType == CameraType::local && state.localCamera && state.session &&
           state.session->isOpen;
}

}  // namespace

ProfileFileActionAvailability ProfileFileActionAvailability::of(const MainCameraState& state) {
    const bool usable = holdsOpenLocalSession(state);
    // Both actions hang on the same condition, so they become available and unavailable together.
    return {usable, usable};
}

// Unlike the availability above, this also requires the selected status.
std::optional<ProfileExportCamera> ProfileExportCamera::of(const MainCameraState& state) {
    if (state.status != MainCameraSelectionStatus::selected) return std::nullopt;
    if (state.cameraType == CameraType::local) {
        if (!holdsOpenLocalSession(state)) return std::nullopt;
        // The flag can be a constant true, since a camera without an open session has already been
        // turned away.
        return ProfileExportCamera{state.localCamera->name(), true};
    }
    if (state.cameraType == CameraType::bralix && state.bralix) {
        // This camera is returned even before it is initialized, with the flag false, so a caller
        // must look at the flag and not just at whether there is a result.
        return ProfileExportCamera{state.bralix->deviceName(), state.bralix->initialized()};
    }
    return std::nullopt;
}

ProfileFileActionAvailabilityNotifier::ProfileFileActionAvailabilityNotifier(
    StateNotifier<MainCameraState>& mainCamera)
    : StateNotifier(ProfileFileActionAvailability::of(mainCamera.state())) {
    // Works on the state handed over, as there is no second source to read.
    mainCamera.listen(this, [this](const MainCameraState&, const MainCameraState& next) {
        setState(ProfileFileActionAvailability::of(next));
    });
}

ProfileExportCameraNotifier::ProfileExportCameraNotifier(StateNotifier<MainCameraState>& mainCamera)
    : StateNotifier(ProfileExportCamera::of(mainCamera.state())) {
    mainCamera.listen(this, [this](const MainCameraState&, const MainCameraState& next) {
        setState(ProfileExportCamera::of(next));
    });
}

const Provider<ProfileFileActionAvailabilityNotifier> profileFileActionAvailabilityProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ProfileFileActionAvailabilityNotifier>(
            c.read(cameraInformationNotifierProvider));
    },
    "profileFileActionAvailabilityProvider"};

// Listens to the same camera notifier as the provider above, so both answers follow one state.
const Provider<ProfileExportCameraNotifier> profileExportCameraProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ProfileExportCameraNotifier>(c.read(cameraInformationNotifierProvider));
    },
    "profileExportCameraProvider"};

}  // namespace zv
