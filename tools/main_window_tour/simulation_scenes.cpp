/*
 * Builds the scenes that drive the Simulation tab's grid of slots: filling it, streaming, changing
 * the layout, meeting faults and applying a profile. Each scene is a name, a description and one
 * string of steps, and each ends with quit, so it also exercises closing the window. The steps
 * address slots and list entries by index, counted from 0, while the descriptions and messages
 * count slots from 1. The indexes fit the simulator configuration named in each description, so a
 * scene run with another configuration would meet other cameras at the same places.
 */
#include "simulation_scenes.h"

namespace zv::tour {

namespace {

// Both network cameras streaming, then the 2 x 2 layout: their pictures start again once at their new
// size, and their frame rates dip while they do, so each badge warns for a moment. Held for a minute
// after that, neither picture may start again, whatever the badges show.
Scene simulationTwoByTwoHoldScene() {
    // The cameras go into slots 1 and 2, which exist in both layouts, so the change to 2 x 2
    // resizes their pictures without moving them. Right after the layout click the old pictures
    // may still count as playing, so waiting for bralix-rtsp-playing alone could pass too early;
    // the two logged steps, one for each slot index, come first and tie the wait to the new
    // textures. The hold is then three waits of 20000 ms, 60 s in all, with a shot after each, so
    // a picture that starts again can be placed within a third of the minute.
    return {
        QStringLiteral("simulation-2x2-hold"),
        QStringLiteral("both Bralix cameras streaming, then the 2 x 2 layout held for 60 s (run with "
                       "ZANTRISDK_SIM_CONFIG=.../simulation-grid.json): their pictures start again once at "
                       "the new size, then never again, whatever their frame-rate badges show; the close "
                       "leaves nothing open"),
        QStringLiteral(
            "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;"
            "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;"
            "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_8;"
            "until:themedDropdownItem_8=127.0.0.2;click:themedDropdownItem_8;wait:1500;"
            "click:availableCamerasConfirmButton;until:simulationSlotClearButton_0;wait:300;"
            "click:simulationEmptySlotButton_1;until:availableCamerasCameraDropdown;"
            "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_9;"
            "until:themedDropdownItem_9=127.0.0.3;click:themedDropdownItem_9;wait:1500;"
            "click:availableCamerasConfirmButton;until:simulationSlotClearButton_1;wait:300;"
            "click:simulationStreamAllButton;until:simulationSlotTexture_0;until:simulationSlotTexture_1;"
            "until:bralix-rtsp-playing;gone:bralix-rtsp-starting;wait:3000;shot:simulation-2x2-hold-2x4;"
            // the new size: each picture starts again once, 200 ms after its last size change, and
            // reserves its texture anew; the hold begins once both did and play
            "click:simulationLayoutButton_simulation4;logged:texture for simulation-bralix-rtsp-0;"
            "logged:texture for simulation-bralix-rtsp-1;until:bralix-rtsp-playing;"
            "gone:bralix-rtsp-starting;wait:3000;shot:simulation-2x2-hold-start;"
            "wait:20000;shot:simulation-2x2-hold-20s;wait:20000;shot:simulation-2x2-hold-40s;"
            "wait:20000;shot:simulation-2x2-hold-60s;"
            "quit")};
}

}  // namespace

QList<Scene> simulationScenes() {
    // In simulation-grid, one chosen camera plus five matching ones fill indexes 0 to 5, so
    // simulationSlotClearButton_5 shows that all six arrived, and 6 and 7 are left for the Bralix
    // cameras. In simulation-layout-change, cameras at 0, 6 and 7 become 0, 1 and 2 in the
    // four-slot layout and stay there on the way back; a camera then added at 4 moves to 3. In
    // simulation-faults, slot 4 is filled but not yet streaming when the peers stop, so its
    // failure is awaited only after Stream All, while slot 3 fails at once.
    return {
        {QStringLiteral("simulation-grid"),
         QStringLiteral(
             "the Simulation tab as a new user tries it (run with "
             "ZANTRISDK_SIM_CONFIG=.../simulation-grid.json): the empty grid; slot 1's dialog with "
             "HZA-AR0144-C-52716, Default and the five matching cameras added; the two Bralix cameras into "
             "slots 7 and 8; Stream All with every picture moving; slot 3's info hidden; Stop All; the "
             "close leaves nothing open"),
         QStringLiteral(
             "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;shot:simulation-empty-grid;"
             "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;wait:300;"
             "shot:simulation-add-dialog;"
             "click:availableCamerasConfirmButton;until:availableCamerasErrorText=Please select a camera;"
             "wait:200;shot:simulation-no-camera-chosen;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_0=HZA-AR0144-C-52716;wait:300;"
             "shot:simulation-camera-list;"
             "click:themedDropdownItem_0;until:availableCamerasMatchingDescription=Add 5 unassigned matching "
             "cameras to available slots.;wait:300;shot:simulation-camera-chosen;"
             "click:availableCamerasMatchingCheckbox;wait:200;shot:simulation-matching-chosen;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_5;wait:800;"
             "shot:simulation-six-slots;"
             "click:simulationEmptySlotButton_6;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_8;"
             "until:themedDropdownItem_8=127.0.0.2;click:themedDropdownItem_8;wait:300;"
             "until:availableCamerasConfirmButton;wait:1500;shot:simulation-bralix-chosen;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_6;"
             "click:simulationEmptySlotButton_7;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_9;"
             "until:themedDropdownItem_9=127.0.0.3;click:themedDropdownItem_9;wait:1500;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_7;wait:800;"
             "shot:simulation-eight-slots;"
             "click:simulationStreamAllButton;wait:300;shot:simulation-stream-all-busy;"
             "until:simulationSlotTexture_0;until:simulationSlotTexture_5;until:simulationSlotTexture_6;"
             "until:simulationSlotTexture_7;wait:4000;shot:simulation-streaming;wait:1000;"
             "shot:simulation-streaming-later;"
             "click:simulationSlotInfoToggle_2;wait:500;shot:simulation-slot-3-info-hidden;"
             "click:simulationStopAllButton;wait:2500;shot:simulation-stopped;"
             "quit")},
        {QStringLiteral("simulation-layout-change"),
         QStringLiteral(
             "the layout changed while cameras stream (run with "
             "ZANTRISDK_SIM_CONFIG=.../simulation-grid.json): HZA-AR0144-C-52716 in slot 1 and the two "
             "Bralix cameras in slots 7 and 8 streaming; 2 x 2 moves the Bralix cameras into slots 2 and "
             "3, where they stream on with live pictures and frame rates, without Stream All; back to "
             "2 x 4, nothing moves and everything streams on; HZA-AR0144-C-8047D streaming in slot 5, "
             "then 2 x 2 again: it streams on in slot 4; the close leaves nothing open"),
         QStringLiteral(
             "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;"
             "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_0=HZA-AR0144-C-52716;"
             "click:themedDropdownItem_0;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_0;wait:300;"
             "click:simulationEmptySlotButton_6;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_8;"
             "until:themedDropdownItem_8=127.0.0.2;click:themedDropdownItem_8;wait:1500;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_6;wait:300;"
             "click:simulationEmptySlotButton_7;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_9;"
             "until:themedDropdownItem_9=127.0.0.3;click:themedDropdownItem_9;wait:1500;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_7;wait:300;"
             "click:simulationStreamAllButton;until:simulationSlotTexture_0;until:simulationSlotTexture_6;"
             "until:simulationSlotTexture_7;wait:4000;shot:simulation-layout-2x4-streaming;"
             "click:simulationLayoutButton_simulation4;until:simulationSlotTexture_1;"
             "until:simulationSlotTexture_2;wait:4000;shot:simulation-layout-2x2-streaming;wait:1000;"
             "shot:simulation-layout-2x2-streaming-later;"
             "click:simulationLayoutButton_simulation8;wait:2500;shot:simulation-layout-back-to-2x4;"
             // a local camera that moves: its stream starts again under its new slot
             "click:simulationEmptySlotButton_4;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_1=HZA-AR0144-C-8047D;"
             "click:themedDropdownItem_1;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_4;wait:300;click:simulationStreamAllButton;"
             "until:simulationSlotTexture_4;wait:3000;shot:simulation-layout-slot-5-streaming;"
             "click:simulationLayoutButton_simulation4;until:simulationSlotTexture_3;wait:3000;"
             "shot:simulation-layout-slot-5-moved-to-4;"
             "quit")},
        {QStringLiteral("simulation-faults"),
         QStringLiteral(
             "what a camera engineer meets when things fail in the Simulation tab (run with "
             "ZANTRISDK_SIM_CONFIG=.../simulation-faults.json): Stream All on the empty grid says what to "
             "do; "
             "the boot-loader camera refused for slot 2 with the way out; two local cameras and the Bralix "
             "camera 127.0.0.2 streaming; the Bralix cameras switched off: slot 3 says it has no picture, "
             "Stop All cannot stop it, and Stream All fails slots 3 and 4 with their reasons in the slot and "
             "the bar; the cameras switched on again and Stream All brings both back; slot 3's Bralix "
             "camera replaced by a local one; the 2 x 2 layout"),
         QStringLiteral(
             "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;"
             "click:simulationStreamAllButton;wait:700;shot:simulation-faults-empty-stream-all;wait:3500;"
             // slot 1: a working camera
             "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_0=HZA-AR0144-C-52716;"
             "click:themedDropdownItem_0;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_0;wait:300;"
             // slot 2: the boot-loader camera is refused, with the way out
             "click:simulationEmptySlotButton_1;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_1=UnknownBoot;"
             "click:themedDropdownItem_1;wait:1500;click:availableCamerasConfirmButton;"
             "until:availableCamerasErrorText=UnknownBoot is in its boot loader and cannot stream: repair it "
             "with the Recondition Tool (Tools tab, Firmware Information).;wait:300;"
             "shot:simulation-faults-boot-loader-refused;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_2;until:themedDropdownItem_2="
             "HZA-AR0144-C-8047D;"
             "click:themedDropdownItem_2;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_1;wait:300;"
             // slot 3: a Bralix camera
             "click:simulationEmptySlotButton_2;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_4;until:themedDropdownItem_4="
             "127.0.0.2;"
             "click:themedDropdownItem_4;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_2;wait:300;"
             "click:simulationStreamAllButton;until:simulationSlotTexture_0;until:simulationSlotTexture_1;"
             "until:simulationSlotTexture_2;wait:4500;shot:simulation-faults-streaming;"
             // slot 4: the other Bralix camera, then both are switched off
             "click:simulationEmptySlotButton_3;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_5;until:themedDropdownItem_5="
             "127.0.0.3;"
             "click:themedDropdownItem_5;wait:1500;click:availableCamerasConfirmButton;"
             "until:simulationSlotClearButton_3;wait:300;"
             "peers:stop;until:simulationSlotFailure_2;wait:300;shot:simulation-faults-no-picture;"
             "click:simulationStopAllButton;wait:2500;shot:simulation-faults-stop-all-camera-off;"
             "click:simulationStreamAllButton;until:simulationSlotFailure_3;wait:800;"
             "shot:simulation-faults-stream-all-failed;wait:3500;"
             // the cameras switched on again: Stream All brings slots 3 and 4 back
             "peers:start;wait:500;click:simulationStreamAllButton;until:simulationSlotTexture_2;"
             "until:simulationSlotTexture_3;wait:4500;shot:simulation-faults-cameras-back;"
             // slot 3: its Bralix camera replaced by a local one
             "click:simulationSlotEditButton_2;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_3;until:themedDropdownItem_3="
             "HZA-AR0144-C-1C3A2;"
             "click:themedDropdownItem_3;wait:1500;shot:simulation-faults-reassign-dialog;"
             "click:availableCamerasConfirmButton;until:simulationSlotInfo_2;wait:6000;"
             "shot:simulation-faults-reassigned;"
             "click:simulationLayoutButton_simulation4;wait:2500;shot:simulation-faults-2x2;"
             "quit")},
        simulationTwoByTwoHoldScene(),
        {QStringLiteral("simulation-profile-no-controls"),
         QStringLiteral(
             "a slot's profile asking values of a camera without image controls (run with "
             "ZANTRISDK_SIM_CONFIG=.../simulation-grid.json): the profile \"GridFar\" (Saturation 100000) "
             "imported for HZA-AR0144-C-52716, chosen for slot 1 and streamed with Stream All: an amber "
             "snack bar names the slot and each value as a control the camera lacks; the slot streams"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;fixture:tour-grid-far-profile.json;"
             "tab:Tools;until:importProfileButton;scroll:importProfileButton;click:importProfileButton;"
             "until:filePickerList;pick:filePickerList=tour-grid-far-profile.json;"
             "click:filePickerActionButton;until:snackbar-text=Profile \"GridFar\" imported successfully;"
             "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;"
             "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;"
             "click:availableCamerasCameraDropdown;until:themedDropdownItem_0=HZA-AR0144-C-52716;"
             "click:themedDropdownItem_0;wait:1500;click:availableCamerasConfigRadio_profile;"
             "click:availableCamerasProfileDropdown;until:themedDropdownItem_0=GridFar;"
             "click:themedDropdownItem_0;wait:300;shot:simulation-profile-chosen;"
             "click:availableCamerasConfirmButton;until:simulationSlotClearButton_0;wait:300;"
             "click:simulationStreamAllButton;until:simulationSlotTexture_0;"
             "until:snackbar-text=Slot 1: profile \"GridFar\" activated, but the camera did not take every "
             "value:;until:snackbar-text=Saturation: 100000 asked, the camera has no such control;wait:500;"
             "shot:simulation-profile-no-controls-warning;"
             "quit")},
    };
}

}  // namespace zv::tour
