/*
 * Converts a detection result into the values the installer dialog shows, and renders the dialog's
 * state as a short text.
 */
#include "features/camera_driver/presentation/state/camera_driver_installer_state.h"

namespace zv {

CameraDriverInstallerViewModel CameraDriverInstallerViewModel::fromDetection(
    const CameraDriverDetectionResult& result) {
    CameraDriverInstallerViewModel vm;
    vm.target = result.target;
    // Every target other than unsupported allows installing; the labels play no part in it.
    vm.canInstall = result.target != CameraDriverPlatformTarget::unsupported;
    vm.platform = result.platformLabel;
    vm.kernel = result.kernelLabel;
    vm.arch = result.architectureLabel;
    vm.status = result.statusLabel();
    vm.message = result.message;
    vm.model = result.modelLabel;
    vm.release = result.releaseLabel;
    return vm;
}

QString cameraDriverInstallerStateText(const CameraDriverInstallerState& state) {
    if (const auto* loaded = std::get_if<CameraDriverInstallerLoaded>(&state)) {
        // Passing both values in one arg() call replaces them in a single pass, so a "%2" inside
        // the platform text stays as it is.
        return QStringLiteral("CameraDriverInstallerLoaded(platform: %1, status: %2)")
            .arg(loaded->viewModel.platform, loaded->viewModel.status);
    }
    if (const auto* error = std::get_if<CameraDriverInstallerError>(&state))
        return QStringLiteral("CameraDriverInstallerError(message: %1)").arg(error->message());
    // Loading is the only alternative left.
    return QStringLiteral("CameraDriverInstallerLoading()");
}

}  // namespace zv
