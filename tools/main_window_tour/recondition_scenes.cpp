/*
 * Describes one scene that takes the recondition tool through a whole repair, from finding the
 * boot loader to closing the tool after success.
 */
#include "recondition_scenes.h"

namespace zv::tour {

QList<Scene> reconditionScenes() {
    // One button carries the whole flow and its text tells the stage, so each click on it must
    // follow a wait for the right text. The percent sign is waited for twice, once for the bridge
    // and once for the sensor; the wait for Checking Sensor... between them keeps the two progress
    // stages apart.
    return {
        {QStringLiteral("recondition"),
         QStringLiteral(
             "the recondition tool from Firmware Information on the simulated FX3 boot loader (run with "
             "ZANTRISDK_SIM_CONFIG=.../recondition-fx3.json and one file for ZANTRISDK_SIM_USB_BUS_FILE "
             "and PLUGWATCH_DEVICES_FILE): found, HZA chosen, the bridge written, unplug and continue, "
             "reconnection, the sensor written, success"),
         QStringLiteral(
             "tab:Tools;click:reconditionToolButton;"
             "until:reconditionDeviceStatus=✓ Cypress FX3 USB BootLoader Device Found;wait:400;"
             "shot:recondition-found;"
             "click:reconditionSeriesSelector;wait:300;key:Down;key:Return;"
             "until:reconditionSeriesSelector=HZA;shot:recondition-series;"
             "click:reconditionCircularButton;until:reconditionCircularButton=%;wait:300;"
             "shot:recondition-usb-updating;"
             "until:reconditionCircularButton=Please Remove Device And Reconnect;wait:300;"
             "shot:recondition-remove-device;"
             "click:reconditionCircularButton;until:reconditionCircularButton=Reconnecting...;wait:500;"
             "shot:recondition-reconnecting;"
             "until:reconditionCircularButton=Checking Sensor...;"
             "until:reconditionCircularButton=%;wait:300;shot:recondition-sensor-updating;"
             "until:reconditionCircularButton=Update Success;wait:300;shot:recondition-success;"
             "click:reconditionCircularButton;until:reconditionCircularButton=Device Required;"
             "click:reconditionCloseButton;wait:300;shot:recondition-closed")},
    };
}

}  // namespace zv::tour
