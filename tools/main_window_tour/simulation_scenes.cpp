#include "simulation_scenes.h"

namespace zv::tour {

QList<Scene> simulationScenes() {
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
    };
}

}  // namespace zv::tour
