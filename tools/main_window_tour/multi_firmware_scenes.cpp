#include "multi_firmware_scenes.h"

namespace zv::tour {

QList<Scene> multiFirmwareScenes() {
    return {
        {QStringLiteral("multi-firmware"),
         QStringLiteral(
             "Multi-Firmware Update in the Labs tab: two simulated USB cameras flashed for real from the "
             "catalogue (their versions change), then developer mode on: eight rows with the "
             "demonstration cameras, all selected and updated in test mode"),
         QStringLiteral(
             "tab:Labs (beta);until:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=updatable;wait:500;shot:multi-firmware-ready;"
             "scroll:multiFirmwareRowCheckbox:/dev/video0;click:multiFirmwareRowCheckbox:/dev/video0;"
             "scroll:multiFirmwareRowCheckbox:/dev/video6;click:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=2 "
             "selected;scroll:multiFirmwareUpdateButton;shot:multi-firmware-selected;"
             "click:multiFirmwareUpdateButton;until:multiFirmwareProgressLabel=Updating;wait:700;"
             "shot:multi-firmware-running;"
             "wait:4000;shot:multi-firmware-running-later;"
             "wait:8000;until:multiFirmwareProgressLabel=Completed;wait:1500;scroll:"
             "multiFirmwareUpdateButton;"
             "shot:multi-firmware-completed;"
             "developer:on;until:multiFirmwareRow:developer://multi-firmware/fake-1;"
             "wait:2500;shot:multi-firmware-developer;"
             "scroll:multiFirmwareSelectAllCheckbox;click:multiFirmwareSelectAllCheckbox;wait:500;"
             "scroll:multiFirmwareUpdateButton;shot:multi-firmware-developer-selected;"
             "click:multiFirmwareUpdateButton;until:multiFirmwareProgressLabel=Updating;wait:800;"
             "shot:multi-firmware-test-mode-running;"
             "until:multiFirmwareProgressLabel=Completed;wait:500;shot:multi-firmware-test-mode-completed")},
    };
}

}  // namespace zv::tour
