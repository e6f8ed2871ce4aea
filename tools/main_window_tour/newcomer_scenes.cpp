#include "newcomer_scenes.h"

namespace zv::tour {

QList<Scene> newcomerScenes() {
    return {
        {QStringLiteral("newcomer"),
         QStringLiteral(
             "a newcomer's first hour in a fresh HOME without ~/Pictures, on the simulated FX3 boot "
             "loader (run with ZANTRISDK_SIM_CONFIG=.../recondition-fx3.json and one file for "
             "ZANTRISDK_SIM_USB_BUS_FILE and PLUGWATCH_DEVICES_FILE): the recondition tool with the "
             "pointer on its button at each instruction, the media folder picker, a snapshot into the "
             "new media folder, Brightness given 999 and \"abc\", the Export Profile dialog, the "
             "settings menu's theme selector, the Labs tab's batch table (developer mode rows too), zoom at "
             "1x "
             "and 2.2x, the bootdata dialog and the firmware update confirmation; each dialog closed "
             "with Escape, a picture at each step"),
         // Recondition: the FX3 boot loader becomes the HZA camera the rest of the scene uses.
         QStringLiteral(
             "tab:Tools;wait:500;shot:newcomer-01-first-start;"
             "click:reconditionToolButton;"
             "until:reconditionDeviceStatus=✓ Cypress FX3 USB BootLoader Device Found;"
             "hover:reconditionCircularButton;wait:300;shot:newcomer-02-recondition-found;"
             "click:reconditionSeriesSelector;wait:300;key:Down;key:Return;"
             "until:reconditionSeriesSelector=HZA;"
             "click:reconditionCircularButton;until:reconditionCircularButton=%;wait:300;"
             "shot:newcomer-03-recondition-writing;"
             "until:reconditionCircularButton=Please Remove Device And Reconnect;"
             "hover:reconditionCircularButton=Please Remove Device And Reconnect;wait:300;"
             "shot:newcomer-04-recondition-remove-device;"
             "click:reconditionCircularButton;until:reconditionCircularButton=Reconnecting...;"
             "until:reconditionCircularButton=Checking Sensor...;until:reconditionCircularButton=%;"
             "until:reconditionCircularButton=Update Success;"
             "hover:reconditionCircularButton=Update Success;wait:300;shot:newcomer-05-recondition-success;"
             "click:reconditionCircularButton;until:reconditionCircularButton=Device Required;"
             "key:Escape;wait:300;shot:newcomer-06-recondition-closed;") +
             // The media folder: ~/Pictures does not exist yet; the picker starts where it can.
             QStringLiteral(
                 "scroll:choose-media-directory;click:choose-media-directory;until:filePickerList;wait:300;"
                 "shot:newcomer-07-media-folder-picker;key:Escape;wait:300;") +
             // A snapshot of the reconditioned camera creates the media folder.
             QStringLiteral(
                 "select:/dev/video0;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
                 "until:fpsDisplayText=FPS: ;wait:2500;click:capture-button;"
                 "until:snackbar-text=Snapshot saved successfully!;saved:snapshot;"
                 "shot:newcomer-08-snapshot-saved;") +
             // Export Profile, a dialog that Escape closes like the others.
             QStringLiteral(
                 "wait:2500;scroll:exportProfileButton;click:exportProfileButton;until:exportProfileDialog;"
                 "wait:300;shot:newcomer-09-export-profile;key:Escape;wait:300;") +
             // Out-of-range and non-numeric values in a control.
             QStringLiteral(
                 "tab:Settings;click:workspace-panel-toggle:ospProfile;"
                 "click:workspace-panel-toggle:localProfile;click:workspace-panel-toggle:cameraFormat;"
                 "until:enabled_property_section;wait:1500;scroll:workspace-panel:propertyControls;"
                 "shot:newcomer-10-controls;click:control_mode_option_UVC;until:property_controls_uvc;"
                 "wait:1500;scroll:propertyControl[Brightness];"
                 "type:propertyControl[Brightness]>valueField=999;key:Return;wait:1000;"
                 "shot:newcomer-11-brightness-999;"
                 "type:propertyControl[Brightness]>valueField=abc;key:Return;wait:1000;"
                 "shot:newcomer-12-brightness-abc;") +
             // The settings menu and its theme selector, the current theme marked.
             QStringLiteral("click:appSettingsButton;until:appSettingsMenu;wait:300;"
                            "click:appSettingsEntry_colorTheme;until:themeSelectorOkButton;wait:300;"
                            "shot:newcomer-13-settings-menu;click:themeSelectorOkButton;wait:300;") +
             // The Labs tab's batch table, then with developer mode's demonstration rows.
             QStringLiteral("tab:Labs (beta);until:multiFirmwareRowCheckbox:/dev/video0;"
                            "until:multiFirmwareSelectionSummary=updatable;wait:800;shot:newcomer-14-labs;"
                            "developer:on;until:multiFirmwareRow:developer://multi-firmware/fake-1;wait:2500;"
                            "shot:newcomer-15-labs-developer;") +
             // Zoom at 1x and, three wheel notches in, 2.2x (once the stop button over the picture's
             // middle has hidden again; a wheel over it does not zoom).
             QStringLiteral(
                 "tab:Settings;until:fpsDisplayText=FPS: "
                 ";click:zoom-toggle;wait:3500;shot:newcomer-16-zoom-1x;"
                 "wheel:camera-preview-viewport=3;wait:800;shot:newcomer-17-zoom-2x;click:zoom-toggle;"
                 "wait:300;") +
             // The camera's bootdata (developer mode), closed with Escape.
             QStringLiteral(
                 "scroll:cameraInformationBootdataButton;click:cameraInformationBootdataButton;"
                 "until:cameraBootdataDialogText;wait:300;shot:newcomer-18-bootdata;key:Escape;wait:300;") +
             // A firmware update up to its confirmation, then back out with Escape twice.
             QStringLiteral(
                 "tab:Tools;scroll:firmwareRowUpdateButton_uvc;click:firmwareRowUpdateButton_uvc;"
                 "until:firmwareVersionList;pick:firmwareVersionList=4.1.0-beta (beta);"
                 "until:firmwareReleaseDate=2024-05-15;wait:300;shot:newcomer-19-firmware-versions;"
                 "click:firmwareUpdateToVersionButton;until:firmwareUpdateConfirmButton;wait:300;"
                 "shot:newcomer-20-firmware-confirmation;key:Escape;wait:300;"
                 "shot:newcomer-21-firmware-versions-again;key:Escape;wait:300;shot:newcomer-22-done")},
    };
}

}  // namespace zv::tour
