#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"

namespace zv {

// One single-camera firmware update: exactly one of artifact and local file names the image.
struct FirmwareUpdateRequest {
    FirmwareLocalCameraContext camera;
    FirmwareKind kind = FirmwareKind::uvc;
    std::optional<FirmwareArtifact> artifact;
    std::optional<QString> localFile;
    std::optional<QString> uvcFirmwareVersion;
    bool isTestMode = false;

    // "local:<path>", "artifact:<name>" or "artifact:unknown", for logs.
    QString sourceDescription() const;

    friend bool operator==(const FirmwareUpdateRequest&, const FirmwareUpdateRequest&) = default;
};

struct FirmwareUpdatePreparingEvent {
    QString message;
    friend bool operator==(const FirmwareUpdatePreparingEvent&,
                           const FirmwareUpdatePreparingEvent&) = default;
};

// A catalogue artifact is being fetched; total is -1 while unknown.
struct FirmwareUpdateDownloadingEvent {
    qint64 received = 0;
    qint64 total = -1;
    friend bool operator==(const FirmwareUpdateDownloadingEvent&,
                           const FirmwareUpdateDownloadingEvent&) = default;
};

// As the SDK reports it; consumers clamp it to 0..100.
struct FirmwareUpdatingEvent {
    int progress = 0;
    friend bool operator==(const FirmwareUpdatingEvent&, const FirmwareUpdatingEvent&) = default;
};

// What to do when a firmware was written but the USB bridge reset after it failed: only a replug
// restarts the bridge into the new firmware. Said wherever such an update's outcome is shown.
inline const QString kUvcResetFailedWayOut =
    QStringLiteral("Unplug the camera and plug it in again to start the new firmware, then select it again.");

struct FirmwareUpdateCompletedEvent {
    // The flash went through but the USB bridge reset after it failed (the camera runs its old
    // bridge state and was not closed by the reset): the failure's text. Empty otherwise.
    QString uvcResetFailure;
    friend bool operator==(const FirmwareUpdateCompletedEvent&,
                           const FirmwareUpdateCompletedEvent&) = default;
};

using FirmwareUpdateEvent = std::variant<FirmwareUpdatePreparingEvent, FirmwareUpdateDownloadingEvent,
                                         FirmwareUpdatingEvent, FirmwareUpdateCompletedEvent>;

// "Preparing(...)", "Downloading(r/t)", "Updating(n)", "Completed" (with the reset failure when there is
// one): for logs and test failures.
QString describeFirmwareUpdateEvent(const FirmwareUpdateEvent& event);

}  // namespace zv
