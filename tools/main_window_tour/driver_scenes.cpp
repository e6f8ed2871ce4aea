#include "driver_scenes.h"

namespace zv::tour {

namespace {

// Opens the NVIDIA dialog on the stand-in Jetson from the Labs tab.
const char* const kOpenNvidiaDialog =
    "tab:Labs (beta);scroll:cameraDriverInstallerButton;click:cameraDriverInstallerButton;"
    "until:cameraDriverDetectedStatus=Supported;click:cameraDriverInstallButton;"
    "until:onlineDriverAvailabilityStatus=Available;";

// Closes the installing, online and installer dialogs.
const char* const kCloseDriverDialogs =
    "click:driverInstallingCloseButton;wait:300;click:onlineDriverDialogCloseButton;wait:300;"
    "click:cameraDriverInstallerCloseButton;wait:300";

}  // namespace

// The scenes are joined from the shared pieces and their own literals. The pieces are plain char
// pointers, hence QString::fromLatin1 around them, and they must stay within Latin-1 text. The
// camera-driver scene spells out its own opening instead of using the shared one, because it takes
// shots of the panel and the installer dialog on the way. Within a scene the online dialog stays
// open between attempts: only the installing dialog is closed, and Confirm is clicked again. An
// added attempt therefore has to close the installing dialog before it touches the dropdowns or
// Confirm.
QList<Scene> driverScenes() {
    // In camera-driver-faults each fault is undone before the next, so that each failure has one
    // cause: module item 0 replaces the linked package before SYNC=fail, SYNC is cleared before
    // pkexec is hidden, and pkexec is shown again before the slow download. Item numbers count
    // from 0 and two ordinary options come first, so items 10 and 11 are the ninth and tenth test
    // options; an option added ahead of them shifts both. In the demonstrations, platform item 2
    // alone leads to Raspberry Pi 5, and board family item 1 then turns it into Raspberry Pi 4.
    return {
        {QStringLiteral("camera-driver"),
         QStringLiteral(
             "the Labs tab's Camera Driver panel on a Jetson played by the board stand-ins: the installer "
             "dialog with the board's model and L4T release and the simulated registry's cards, the NVIDIA "
             "dialog \"Available\", Confirm, the live log, the reboot prompt over \"Installation Log\", "
             "Later, "
             "the log exported to the home folder (the bar names the file), a reboot (the stand-in sudo "
             "refuses, systemctl accepts); then developer mode's Raspberry Pi 5 demonstration through the "
             "stand-in pwsh, said to be one from the start, to its end without a reboot"),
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
             "until:snackbar-text=Installer log exported: "
             "nvidia_online_driver_installer_;shot:driver-exported;"
             "click:driverInstallingRebootButton;click:driverRebootPromptRebootButton;wait:1500;"
             "click:driverInstallingCloseButton;wait:300;click:onlineDriverDialogCloseButton;wait:300;"
             "click:cameraDriverInstallerCloseButton;wait:300;"
             "developer:on;wait:500;scroll:cameraDriverInstallerButton;click:cameraDriverInstallerButton;"
             "until:cameraDriverDemoPlatformDropdown;click:cameraDriverDemoPlatformDropdown;"
             "click:themedDropdownItem_2;until:cameraDriverDetectionSummary=Raspberry Pi;"
             "click:cameraDriverInstallButton;until:onlineDriverProfileTitle=Raspberry Pi 5;"
             "until:onlineDriverAvailabilityStatus=Available;until:onlineDriverDemonstrationNotice;wait:300;"
             "shot:driver-demo-online;"
             "click:onlineDriverConfirmButton;until:driverInstallingTitle=Demonstration Log;"
             "until:driverInstallationLogView=no driver was installed;wait:300;shot:driver-demo-success;"
             "click:driverInstallingCloseButton;wait:300;"
             "click:onlineDriverDialogCloseButton;wait:300;click:cameraDriverInstallerCloseButton;wait:300")},
        {QStringLiteral("camera-driver-refused"),
         QStringLiteral(
             "the NVIDIA driver install on the stand-in Jetson, not run by root: first for want of a polkit "
             "agent (pkexec's line, the refusal, one \"Installer failed\" line, start an agent or run the "
             "command by hand), then with the password "
             "prompt dismissed (pkexec's lines once, what to do next and where the kept package is)"),
         QString::fromLatin1(kOpenNvidiaDialog) +
             QStringLiteral(
                 "stub:PKEXEC=no-agent;click:onlineDriverConfirmButton;"
                 "until:driverInstallingTitle=Installation Log;"
                 "until:driverInstallationLogView=pkexec authentication was not available;"
                 "until:driverInstallationStatusTitle=Installation failed;"
                 "until:driverInstallationLogView=start a polkit authentication agent;wait:300;"
                 "shot:driver-refused;"
                 "click:driverInstallingCloseButton;wait:300;"
                 "stub:PKEXEC=dismissed;click:onlineDriverConfirmButton;"
                 "until:driverInstallingTitle=Installation Log;"
                 "until:driverInstallationLogView=until this dialog closes;wait:300;shot:driver-dismissed;"
                 "stub:PKEXEC=;") +
             QString::fromLatin1(kCloseDriverDialogs)},
        {QStringLiteral("camera-driver-faults"),
         QStringLiteral(
             "driver installs on the stand-in Jetson that must not pass for successes: a package whose "
             "install.sh is a link, a sync that fails, pkexec missing; a slow package download left with "
             "Cancel (\"Installation cancelled\"); then developer mode's demonstration on a Raspberry Pi 4 "
             "chosen beside \"Demo "
             "platform\", said to be a demonstration from the start to its end, with no reboot"),
         QString::fromLatin1(kOpenNvidiaDialog) +
             QStringLiteral(
                 // The Jetson AGX Orin's test options follow its two ordinary ones.
                 "click:onlineDriverModelDropdown;click:themedDropdownItem_1;"
                 "until:onlineDriverAvailabilityStatus=Available;"
                 "click:onlineDriverCameraModuleDropdown;scroll:themedDropdownItem_10;click:"
                 "themedDropdownItem_10;"
                 "until:onlineDriverAvailabilityStatus=Available;click:onlineDriverConfirmButton;"
                 "until:driverInstallingTitle=Installation Log;"
                 "until:driverInstallationLogView=has no installer to run;wait:300;shot:driver-fault-linked;"
                 "click:driverInstallingCloseButton;wait:300;"
                 "stub:SYNC=fail;click:onlineDriverCameraModuleDropdown;click:themedDropdownItem_0;"
                 "until:onlineDriverAvailabilityStatus=Available;click:onlineDriverConfirmButton;"
                 "until:driverInstallingTitle=Installation Log;"
                 "until:driverInstallationLogView=may not be on disk;wait:300;shot:driver-fault-sync;"
                 "click:driverInstallingCloseButton;wait:300;stub:SYNC=;"
                 "stub:hide=pkexec;click:onlineDriverConfirmButton;until:driverInstallingTitle=Installation "
                 "Log;"
                 "until:driverInstallationLogView=pkexec is not installed or cannot be run;wait:300;"
                 "shot:driver-fault-no-pkexec;click:driverInstallingCloseButton;wait:300;stub:show=pkexec;"
                 "click:onlineDriverCameraModuleDropdown;scroll:themedDropdownItem_11;click:"
                 "themedDropdownItem_11;"
                 "until:onlineDriverAvailabilityStatus=Available;click:onlineDriverConfirmButton;"
                 "until:driverInstallingCancelButton;wait:300;shot:driver-download-cancellable;"
                 "click:driverInstallingCancelButton;until:driverInstallingTitle=Installation Log;"
                 "until:driverInstallationStatusTitle=Installation cancelled;"
                 "until:driverInstallationLogView=nothing was installed;wait:300;"
                 "shot:driver-download-cancelled;") +
             QString::fromLatin1(kCloseDriverDialogs) +
             QStringLiteral(
                 ";developer:on;wait:500;scroll:cameraDriverInstallerButton;click:"
                 "cameraDriverInstallerButton;"
                 "until:cameraDriverDemoPlatformDropdown;click:cameraDriverDemoPlatformDropdown;"
                 "click:themedDropdownItem_2;until:cameraDriverDemoBoardFamilyDropdown;"
                 "click:cameraDriverDemoBoardFamilyDropdown;click:themedDropdownItem_1;"
                 "until:cameraDriverDetectionSummary=Raspberry Pi 4;wait:300;shot:driver-demo-pi4-installer;"
                 "click:cameraDriverInstallButton;until:onlineDriverProfileTitle=Raspberry Pi 4;"
                 "until:onlineDriverAvailabilityStatus=Available;wait:300;shot:driver-demo-pi4-online;"
                 "click:onlineDriverConfirmButton;until:driverInstallingTitle=Demonstration Log;"
                 "until:driverInstallationLogView=rpi15;wait:300;shot:driver-demo-pi4-finished;") +
             QString::fromLatin1(kCloseDriverDialogs)},
    };
}

}  // namespace zv::tour
