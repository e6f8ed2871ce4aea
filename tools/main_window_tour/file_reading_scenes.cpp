#include "file_reading_scenes.h"

namespace zv::tour {

namespace {

// The custom update of the sample image, picked from the home folder in the open version list, up to
// the question before it starts.
const QString kCustomUvcUpdate = QStringLiteral(
    "fixture:tour-uvc.img;click:firmwareCustomUpdateButton;until:filePickerList;"
    "pick:filePickerList=tour-uvc.img;click:filePickerActionButton;until:firmwareUpdateTitle=Are you sure?;"
    "wait:300;");

}  // namespace

QList<Scene> fileReadingScenes() {
    // A picked image swapped for a pipe before the update starts is refused naming what it is; one
    // swapped after it was checked, while the update stops the stream, changes nothing: the camera
    // is given a copy of what was checked.
    Scene customImage{
        QStringLiteral("firmware-custom-image-swapped"),
        QStringLiteral(
            "a custom UVC image picked for the simulated USB camera and swapped for a named pipe: before "
            "the update starts it is refused naming what it is; after it was checked, while the update "
            "stops the stream, the camera is given the checked image and the update ends in Congrats"),
        QStringLiteral(
            "tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
            "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;") +
            kCustomUvcUpdate +
            QStringLiteral(
                "shot:custom-image-01-confirm;swap:fifo=tour-uvc.img;click:firmwareUpdateConfirmButton;"
                "until:firmwareUpdateMessage=it is a named pipe (FIFO), not a regular file;wait:300;"
                "shot:custom-image-02-refused;click:firmwareUpdateCancelButton;gone:firmwareUpdateDialog;") +
            kCustomUvcUpdate +
            QStringLiteral("firmware:swap-before-flash=tour-uvc.img;click:firmwareUpdateConfirmButton;"
                           "until:firmwareUpdateTitle=Congrats!;wait:300;shot:custom-image-03-flashed;"
                           "click:firmwareUpdateOkButton;gone:firmwareListDialog;"
                           "until:firmwareInformationMessage=please select a camera;wait:2500;"
                           "select:/dev/video0;until:firmwareRowVersion_uvc=2.3.0;"
                           "shot:custom-image-04-new-version")};

    // The media folder turned into a file and a link that leads round in a loop before a snapshot, then
    // a folder again; then a raw snapshot whose file is deleted before the window hears of it.
    Scene snapshots{
        QStringLiteral("snapshot-faults"),
        QStringLiteral(
            "snapshots of the streaming simulated USB camera: the media folder a file, then a link loop, "
            "each said in red (and once in the log); a folder again, saved; with RAW chosen in Options, "
            "a raw snapshot whose file is deleted as it is saved is reported lost and leaves no "
            "description behind; the next one is saved with its description"),
        QStringLiteral(
            "tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
            "hover:camera-preview-viewport=Stop;until:fpsDisplayText=FPS: ;wait:1500;"
            "swap:file=Pictures;click:capture-button;until:snackbar-text=Not a directory;wait:300;"
            "shot:snapshot-faults-01-folder-a-file;wait:2500;"
            "swap:loop=Pictures;click:capture-button;until:snackbar-text=Too many levels of symbolic links;"
            "wait:300;shot:snapshot-faults-02-folder-a-loop;wait:2500;"
            "swap:folder=Pictures;click:capture-button;until:snackbar-text=Snapshot saved successfully!;"
            "saved:snapshot;wait:2500;"
            "scroll:optionsButton;click:optionsButton;until:optionsImageFormatDropdown;"
            "click:optionsImageFormatDropdown;until:themedDropdownItem_3=RAW;click:themedDropdownItem_3;"
            "until:optionsImageFormatDropdown=RAW;click:optionsOkButton;wait:500;"
            "snapshot:delete-file;click:capture-button;"
            "until:snackbar-text=The snapshot was lost;wait:300;shot:snapshot-faults-03-raw-lost;wait:2500;"
            "click:capture-button;until:snackbar-text=Snapshot saved successfully!;wait:300;"
            "shot:snapshot-faults-04-raw-saved")};

    // A folder where the cache keeps the TI sensor image of the HZA camera, left by something else
    // before the start: the recondition goes on with the built-in images and succeeds.
    Scene reconditionCache{
        QStringLiteral("recondition-cache-folder"),
        QStringLiteral(
            "the recondition tool on the simulated FX3 boot loader (run as the recondition scene) with a "
            "folder where the firmware cache keeps the HZA camera's TI sensor image: the built-in images "
            "are flashed instead, the log naming the folder and why it cannot be used, and the tool "
            "ends in Update Success"),
        QStringLiteral("tab:Tools;click:reconditionToolButton;"
                       "until:reconditionDeviceStatus=✓ Cypress FX3 USB BootLoader Device Found;wait:400;"
                       "click:reconditionSeriesSelector;wait:300;key:Down;key:Return;"
                       "until:reconditionSeriesSelector=HZA;click:reconditionCircularButton;"
                       "until:reconditionCircularButton=Please Remove Device And Reconnect;wait:300;"
                       "click:reconditionCircularButton;until:reconditionCircularButton=Checking Sensor...;"
                       "until:reconditionCircularButton=%;wait:300;shot:recondition-cache-folder-01-sensor;"
                       "until:reconditionCircularButton=Update "
                       "Success;wait:300;shot:recondition-cache-folder-02-success;"
                       "click:reconditionCircularButton;until:reconditionCircularButton=Device Required;"
                       "click:reconditionCloseButton;wait:300")};
    reconditionCache.beforeStart = QStringLiteral(
        "swap:folder=.local/share/ZantriViewer/firmware/recondition/sensor/stable/HZA-AR0144-C/TI/"
        "HZA-AR0144-C_sensor_2.0.3_TI.bin");
    // A named pipe where the firmware downloads are kept, put there before the start: an update to a
    // catalogue version fails at once, the dialog naming the folder and what stands there, and the
    // camera keeps its version.
    Scene firmwareFolder{
        QStringLiteral("firmware-folder-not-a-folder"),
        QStringLiteral("a named pipe at ~/.local/share/ZantriViewer/firmware, put there before the start: "
                       "an update of the simulated USB camera to a catalogue version fails saying the "
                       "firmware folder cannot be created because a named pipe stands there"),
        QStringLiteral(
            "tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
            "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
            "pick:firmwareVersionList=2.2.0;until:firmwareReleaseNotes=Faster start;"
            "click:firmwareUpdateToVersionButton;until:firmwareUpdateTitle=Are you sure?;"
            "click:firmwareUpdateConfirmButton;"
            "until:firmwareUpdateMessage=it is a named pipe (FIFO), not a folder;wait:300;"
            "shot:firmware-folder-01-refused;click:firmwareUpdateCancelButton;gone:firmwareUpdateDialog;"
            "click:firmwareListDialogCloseButton;until:firmwareRowVersion_uvc=2.1.4;"
            "shot:firmware-folder-02-version-kept")};
    firmwareFolder.beforeStart = QStringLiteral("swap:fifo=.local/share/ZantriViewer/firmware");
    return {customImage, snapshots, reconditionCache, firmwareFolder};
}

}  // namespace zv::tour
