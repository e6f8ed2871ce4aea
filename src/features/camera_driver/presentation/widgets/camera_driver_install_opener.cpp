#include "features/camera_driver/presentation/widgets/camera_driver_installer_dialog.h"

namespace zv {

CameraDriverInstallOpener cameraDriverOnlineDialogOpener(ProviderContainer&) { return {}; }

}  // namespace zv
