#pragma once

#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/presentation/providers/firmware_update_notifier.h"

namespace zv {

enum class FirmwareUpdateDialogIcon { information, progress, check, cross };

// What the update dialog shows for a state.
struct FirmwareUpdateDialogViewModel {
    FirmwareUpdateDialogIcon icon = FirmwareUpdateDialogIcon::information;
    // The progress ring's filling, 0..1; below 0 it turns without a value.
    double ringValue = -1;
    QString title;
    QString message;
    QString primaryLabel;    // empty: no button
    QString secondaryLabel;  // empty: no button
    bool mayClose = true;
    bool showsTestModeSwitch = false;
    // Closing the dialog clears the main camera selection.
    bool clearsSelectionOnClose = false;

    static FirmwareUpdateDialogViewModel fromState(bool developerMode, FirmwareKind kind,
                                                   const FirmwareUpdateState& state);
    friend bool operator==(const FirmwareUpdateDialogViewModel&,
                           const FirmwareUpdateDialogViewModel&) = default;
};

}  // namespace zv
