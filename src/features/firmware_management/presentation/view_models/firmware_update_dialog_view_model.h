#pragma once

#include <optional>

#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/firmware_management/presentation/providers/firmware_update_notifier.h"

namespace zv {

enum class FirmwareUpdateDialogIcon { information, progress, check, cross, warning };

// What the confirmation asks: the camera, the kind and "from → to". Flashing the version the camera
// already runs is asked as a reinstall.
struct FirmwareUpdateConfirmation {
    QString message;
    QString detail;
    QString primaryLabel;
    bool isReinstall = false;

    // currentVersion: the camera's version of this kind ("N/A" when it could not be read).
    static FirmwareUpdateConfirmation describe(const QString& cameraName, FirmwareKind kind,
                                               const std::optional<QString>& currentVersion,
                                               const std::optional<FirmwareArtifact>& artifact,
                                               const std::optional<QString>& localFilePath);
    friend bool operator==(const FirmwareUpdateConfirmation&, const FirmwareUpdateConfirmation&) = default;
};

// What the update dialog shows for a state.
struct FirmwareUpdateDialogViewModel {
    FirmwareUpdateDialogIcon icon = FirmwareUpdateDialogIcon::information;
    // The progress ring's filling, 0..1; below 0 it turns without a value.
    double ringValue = -1;
    QString title;
    QString message;
    QString detail;          // the confirmation's camera and versions; empty otherwise
    QString primaryLabel;    // empty: no button
    QString secondaryLabel;  // empty: no button
    bool mayClose = true;
    bool showsTestModeSwitch = false;
    // Closing the dialog clears the main camera selection.
    bool clearsSelectionOnClose = false;
    // The outcome needs the user's hand (an image written but not started): the title is drawn in the
    // warning colour.
    bool warns = false;

    static FirmwareUpdateDialogViewModel fromState(
        bool developerMode, FirmwareKind kind, const FirmwareUpdateState& state,
        const std::optional<FirmwareUpdateConfirmation>& confirmation = std::nullopt);
    friend bool operator==(const FirmwareUpdateDialogViewModel&,
                           const FirmwareUpdateDialogViewModel&) = default;
};

}  // namespace zv
