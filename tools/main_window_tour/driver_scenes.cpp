#include "driver_scenes.h"

namespace zv::tour {

QList<Scene> driverScenes() {
    return {
        {QStringLiteral("camera-driver"),
         QStringLiteral(
             "the Labs tab's Camera Driver panel on a Jetson played by the board stand-ins: the installer "
             "dialog with the simulated registry's cards, the NVIDIA dialog \"Available\", Confirm, the live "
             "log, the reboot prompt over \"Installation Log\", Later, the log exported to the home folder, "
             "a reboot (the stand-in sudo refuses, systemctl accepts); then developer mode's Raspberry Pi 5 "
             "demonstration through the stand-in pwsh to its success and a reboot that does nothing"),
         QStringLiteral(
             "tab:Labs (beta);scroll:cameraDriverInstallerButton;wait:300;shot:driver-panel;"
             "click:cameraDriverInstallerButton;until:cameraDriverDetectedStatus=Supported;"
             "until:cameraDriverPlatformCards=NVIDIA Jetson developer kits;wait:300;shot:driver-installer;"
             "click:cameraDriverInstallButton;until:onlineDriverAvailabilityStatus=Available;wait:300;"
             "shot:driver-online;"
             "click:onlineDriverConfirmButton;until:driverInstallationLogView=[3/8];shot:driver-installing;"
             "until:driverRebootPromptRebootButton;until:driverInstallingTitle=Installation Log;wait:300;"
             "shot:driver-reboot-prompt;"
             "click:driverRebootPromptLaterButton;wait:300;click:driverInstallingExportButton;"
             "until:filePickerActionButton;click:filePickerActionButton;"
             "until:snackbar-text=Installer log exported;shot:driver-exported;"
             "click:driverInstallingRebootButton;click:driverRebootPromptRebootButton;wait:1500;"
             "click:driverInstallingCloseButton;wait:300;click:onlineDriverDialogCloseButton;wait:300;"
             "click:cameraDriverInstallerCloseButton;wait:300;"
             "developer:on;wait:500;scroll:cameraDriverInstallerButton;click:cameraDriverInstallerButton;"
             "until:cameraDriverDemoPlatformDropdown;click:cameraDriverDemoPlatformDropdown;"
             "click:themedDropdownItem_2;until:cameraDriverDetectionSummary=Raspberry Pi;"
             "click:cameraDriverInstallButton;until:onlineDriverProfileTitle=Raspberry Pi 5;"
             "until:onlineDriverAvailabilityStatus=Available;wait:300;shot:driver-demo-online;"
             "click:onlineDriverConfirmButton;until:driverRebootPromptRebootButton;"
             "until:driverInstallationLogView=Installer completed successfully;wait:300;"
             "shot:driver-demo-success;"
             "click:driverRebootPromptRebootButton;wait:800;click:driverInstallingCloseButton;wait:300;"
             "click:onlineDriverDialogCloseButton;wait:300;click:cameraDriverInstallerCloseButton;wait:300")},
        {QStringLiteral("camera-driver-refused"),
         QStringLiteral(
             "the NVIDIA driver install on the stand-in Jetson refused for want of a polkit agent (run with "
             "ZV_STUB_PKEXEC=no-agent): \"Installation failed\" with pkexec's line and the refusal"),
         QStringLiteral(
             "tab:Labs (beta);scroll:cameraDriverInstallerButton;click:cameraDriverInstallerButton;"
             "until:cameraDriverDetectedStatus=Supported;click:cameraDriverInstallButton;"
             "until:onlineDriverAvailabilityStatus=Available;click:onlineDriverConfirmButton;"
             "until:driverInstallingTitle=Installation Log;"
             "until:driverInstallationLogView=pkexec authentication was not available;"
             "until:driverInstallationStatusTitle=Installation failed;wait:300;shot:driver-refused;"
             "click:driverInstallingCloseButton;wait:300;click:onlineDriverDialogCloseButton;wait:300;"
             "click:cameraDriverInstallerCloseButton;wait:300")},
    };
}

}  // namespace zv::tour
