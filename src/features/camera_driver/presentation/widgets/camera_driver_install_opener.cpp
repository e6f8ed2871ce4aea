/*
 * Supplies the installer dialog's default opener, a function that shows the NVIDIA or Raspberry Pi
 * online dialog for the target it is given and does nothing for an unsupported one.
 */
#include <qcoro/qcorotask.h>

#include "features/camera_driver/presentation/widgets/camera_driver_installer_dialog.h"
#include "features/camera_driver/presentation/widgets/online_camera_driver_dialog.h"

namespace zv {

CameraDriverInstallOpener cameraDriverOnlineDialogOpener(ProviderContainer& container) {
    // Captured as a pointer, so the container must outlive every copy of the returned function.
    ProviderContainer* c = &container;
    return [c](CameraDriverPlatformTarget target, QWidget* context) {
        // Not awaited: the online dialog lives on its own over the installer dialog.
        switch (target) {
            case CameraDriverPlatformTarget::nvidia:
                (void)OnlineNvidiaDriverDialog::show(*c, context);
                break;
            case CameraDriverPlatformTarget::raspberryPi:
                (void)OnlineRaspberryPiDriverDialog::show(*c, context);
                break;
            case CameraDriverPlatformTarget::unsupported:
                break;
        }
    };
}

}  // namespace zv
