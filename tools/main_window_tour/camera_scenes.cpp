/*
 * Builds the tour's scenes for selecting a camera, previewing it and updating its firmware. A
 * scene is plain data: a name, a description and one string of steps separated by semicolons, so
 * nothing here touches a camera itself. Steps depend on the ones before them, and an "until" step
 * holds the script back until the named element shows the given text. Scenes that begin by waiting
 * for UVC 2.1.4 need a simulated camera that has not been through "firmware-update", which leaves
 * it at 2.2.0. Two scenes share a helper because they differ only in how the run ends.
 */
#include "camera_scenes.h"

namespace zv::tour {

namespace {

// An update of the simulated USB camera to a catalogue version, ended by `end` while its image
// downloads. The end comes once the dialog shows the download's percentage, and the catalogue
// trickles the 4 KiB image in 64-byte pieces 470 ms apart (about half a minute): even on a busy
// machine the download is still under way when the end comes.
Scene firmwareUpdateEndedWhileDownloading(const QString& name, const QString& description,
                                          const QString& shot, const QString& end) {
    // The two release-notes waits guard the choice of version: the first shows that the list has
    // loaded, the second that the notes now belong to 2.2.0, before the update button is clicked.
    // The wait for "%" is stricter than the title wait before it, as the title alone does not show
    // that progress has been reported. shot and end are spliced in as they are, giving for example
    // "shot:update-close-downloading;quit". So shot is a bare picture name, while end must be a
    // complete step, and a semicolon in either would start a further step.
    Scene scene{
        name, description,
        QStringLiteral("tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
                       "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
                       "pick:firmwareVersionList=2.2.0;until:firmwareReleaseNotes=Faster start;"
                       "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
                       "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Downloading firmware;"
                       "until:firmwareUpdateMessage=%;shot:") +
            shot + QLatin1Char(';') + end};
    // The file named here must be the image of the version picked in the steps, 2.2.0. If only one
    // of the two is changed, the delay applies to a file that is not being downloaded, and the
    // update may finish before the end step arrives. The time works out as 4096 / 64 = 64 pieces,
    // and 64 * 470 ms = 30,080 ms. Half the delay would leave about 15 s for the percentage to
    // appear, the picture to be taken and the end step to run.
    scene.catalogueFaults =
        QStringLiteral(R"({"path": "/files/HZC-AR0234-C_uvc_2.2.0.img", "trickle_ms": 470})");
    // Only scenes from this helper set catalogueFaults in this list; the others are written as
    // name, description and steps alone, and so leave the catalogue at its normal speed.
    return scene;
}

}  // namespace

// Picture names are distinct across the whole list, so keep new ones unique too. After a
// successful update the scenes wait for the version list to go and for the panel to ask for a
// camera, then pause 2500 ms before selecting /dev/video0 again, because the camera restarts and
// its earlier selection is gone. Only that new selection can show the new version, 2.2.0 for UVC
// or 1.1.0 for the sensor. "firmware" closes its version list before turning developer mode on and
// opens it afresh for the second picture. "preview" moves the pointer over the viewport before it
// clicks the button to stop.
QList<Scene> cameraScenes() {
    return {
        {QStringLiteral("select"),
         QStringLiteral(
             "the simulated USB camera, then the first simulated Bralix camera (\"Encoder Config\" "
             "shows), then a camera without streaming formats (an error and a red snack bar)"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;"
             "until:workspace-panel-header:cameraFormat=Streaming Format;shot:select-usb;"
             "select:127.0.0.2;until:workspace-panel-header:cameraFormat=Encoder Config;shot:select-bralix;"
             "select:/dev/video10;until:snackbar-text=No streaming formats were found;"
             "shot:select-unknown-boot")},
        {QStringLiteral("firmware"),
         QStringLiteral(
             "Firmware Information of the simulated USB camera, its UVC version list, Save As of a "
             "version, and the list in developer mode (beta first)"),
         QStringLiteral(
             "tab:Tools;select:/dev/video0;"
             "until:firmwareRowVersion_uvc=2.1.4;until:firmwareRowVersion_sensor=1.0.9;shot:firmware-panel;"
             "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
             "pick:firmwareVersionList=2.2.0;until:firmwareReleaseNotes=Faster start;shot:firmware-versions;"
             "click:firmwareSaveAsLink;until:filePickerFileNameField;shot:firmware-save-as;"
             "click:filePickerActionButton;until:firmwareSaveAsProgress=%;shot:firmware-save-as-progress;"
             "until:snackbar-text=Firmware downloaded successfully;shot:firmware-saved;"
             "click:firmwareListDialogCloseButton;developer:on;"
             "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
             "shot:firmware-versions-developer;click:firmwareListDialogCloseButton")},
        {QStringLiteral("firmware-update"),
         QStringLiteral(
             "an update of the simulated USB camera to a catalogue version: confirmation, download and "
             "flash progress, the result, the cleared selection and the new version after selecting "
             "the camera again"),
         QStringLiteral(
             "tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
             "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
             "pick:firmwareVersionList=2.2.0;until:firmwareReleaseNotes=Faster start;"
             "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
             "shot:update-confirm;"
             "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Downloading firmware;"
             "shot:update-downloading;"
             "until:firmwareUpdateTitle=Updating UVC Firmware;shot:update-flashing;"
             "until:firmwareUpdateTitle=Congrats!;shot:update-done;"
             "click:firmwareUpdateOkButton;gone:firmwareListDialog;"
             "until:firmwareInformationMessage=please select a camera;"
             "shot:update-selection-cleared;"
             "wait:2500;select:/dev/video0;until:firmwareRowVersion_uvc=2.2.0 (latest);"
             "shot:update-new-version")},
        {QStringLiteral("firmware-update-cancel"),
         QStringLiteral(
             "an update of the simulated USB camera to a catalogue version cancelled while it downloads: "
             "Cancel under the download's progress closes the dialog, and the camera keeps its version"),
         QStringLiteral(
             "tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
             "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
             "pick:firmwareVersionList=2.2.0;until:firmwareReleaseNotes=Faster start;"
             "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
             "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Downloading firmware;"
             "shot:update-cancel-downloading;click:firmwareUpdateCancelButton;wait:1500;"
             "shot:update-cancelled;click:firmwareListDialogCloseButton;"
             "until:firmwareRowVersion_uvc=2.1.4;shot:update-cancelled-version")},
        {QStringLiteral("firmware-update-reset-failed"),
         QStringLiteral(
             "a sensor update of the simulated USB camera whose USB bridge reset after the flash fails (run "
             "with ZANTRISDK_SIM_CONFIG=.../reset-uvc-fails.json): the dialog says the image was written, "
             "why the reset failed and to plug the camera in again, in orange and without \"Congrats\""),
         QStringLiteral(
             "tab:Tools;select:/dev/video0;until:firmwareRowVersion_sensor=1.0.9;"
             "click:firmwareRowUpdateButton_sensor;pick:firmwareVersionList=1.1.0;"
             "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
             "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Firmware written, reset failed;"
             "shot:update-reset-failed;click:firmwareUpdateOkButton;gone:firmwareListDialog;"
             "until:firmwareInformationMessage=please select a camera")},
        {QStringLiteral("firmware-update-sensor"),
         QStringLiteral(
             "a sensor update of the simulated USB camera to a catalogue version that succeeds: after OK "
             "the version list closes with the update dialog (the camera restarts and is let go), the "
             "panel asks to select the camera, and selected again it shows the new version"),
         QStringLiteral(
             "tab:Tools;select:/dev/video0;until:firmwareRowVersion_sensor=1.0.9;"
             "click:firmwareRowUpdateButton_sensor;pick:firmwareVersionList=1.1.0;"
             "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
             "shot:sensor-update-confirm;click:firmwareUpdateConfirmButton;"
             "until:firmwareUpdateTitle=Congrats!;shot:sensor-update-done;click:firmwareUpdateOkButton;"
             "gone:firmwareListDialog;until:firmwareInformationMessage=please select a camera;"
             "shot:sensor-update-list-closed;wait:2500;select:/dev/video0;"
             "until:firmwareRowVersion_sensor=1.1.0;shot:sensor-update-new-version")},
        firmwareUpdateEndedWhileDownloading(
            QStringLiteral("firmware-update-close-download"),
            QStringLiteral(
                "an update of the simulated USB camera, the window closed with the title bar's close while "
                "its firmware downloads: no camera stays open and no download folder stays"),
            QStringLiteral("update-close-downloading"), QStringLiteral("quit")),
        firmwareUpdateEndedWhileDownloading(
            QStringLiteral("firmware-update-sigterm-download"),
            QStringLiteral(
                "the same update stopped by SIGTERM, as a service manager stops the program, while "
                "its firmware downloads"),
            QStringLiteral("update-sigterm-downloading"), QStringLiteral("signal:TERM")),
        {QStringLiteral("preview"),
         QStringLiteral(
             "the live preview of the simulated USB camera: play, the moving picture and its frame rate, "
             "then stop"),
         QStringLiteral("tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:fpsDisplayText=FPS: ;wait:2500;shot:preview-streaming;"
                        "hover:camera-preview-viewport=Stop;click:camera-preview-play-stop;until:camera-"
                        "preview-play-stop=Play;wait:500;"
                        "shot:preview-stopped")},
    };
}

}  // namespace zv::tour
