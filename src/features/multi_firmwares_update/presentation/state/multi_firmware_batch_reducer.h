#pragma once

#include <optional>
#include <variant>

#include <QList>
#include <QPair>
#include <QString>

#include "features/camera_batch/domain/events/camera_batch_events.h"
#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/multi_firmwares_update/presentation/state/multi_firmwares_update_state.h"

namespace zv {

// A target version chosen; its file is being looked up.
struct MultiFirmwareTargetChosen {
    QString devicePath;
    FirmwareKind kind = FirmwareKind::uvc;
    FirmwareVersion version;
};
// The file of a chosen target, or none; ignored when another target was chosen meanwhile.
struct MultiFirmwareArtifactLoaded {
    QString devicePath;
    FirmwareKind kind = FirmwareKind::uvc;
    FirmwareVersion version;
    std::optional<FirmwareArtifact> artifact;
};
// The targets (and their files) a camera had before it was read again; taken over only while the
// offered versions are still those they were chosen from.
struct MultiFirmwareTargetsRestored {
    MultiFirmwareCameraRow targets;
};
// The main preview's camera, shown and not opened: with the row read through the main session,
// or a placeholder (with the camera's name and the reading's error when there is a camera).
struct MultiFirmwareMainCameraDeferred {
    QuorbelDiscoveredDevice device;
    std::optional<FirmwareLocalCameraContext> camera;
    std::optional<MultiFirmwareCameraRow> read;
    QString readError;
};
// The plan found cameras it cannot update: device path and message, in order.
struct MultiFirmwarePlanRefused {
    QList<QPair<QString, QString>> errors;
};
// What a camera runs after the batch: its fresh row keeps the batch's outcome; without one, the
// reading's error.
struct MultiFirmwareCameraReread {
    QString devicePath;
    std::optional<MultiFirmwareCameraRow> fresh;
    QString error;
};

// A completed sensor task whose USB bridge reset failed: the row keeps its completion and says so
// (its error), since the camera was not restarted into its new firmware.
struct MultiFirmwareUvcResetFailed {
    QString devicePath;
    QString reason;
};

using MultiFirmwareStateEvent =
    std::variant<CameraBatchEvent<MultiFirmwareCameraRow>, MultiFirmwareTargetChosen,
                 MultiFirmwareArtifactLoaded, MultiFirmwareTargetsRestored, MultiFirmwareMainCameraDeferred,
                 MultiFirmwarePlanRefused, MultiFirmwareCameraReread, MultiFirmwareUvcResetFailed>;

// The batch's state after one event (see CameraBatchReducer).
MultiFirmwaresUpdateState reduceMultiFirmwareBatch(MultiFirmwaresUpdateState state,
                                                   const MultiFirmwareStateEvent& event);

// The target and file of a kind.
const std::optional<FirmwareVersion>& multiFirmwareTargetOf(const MultiFirmwareCameraRow& row,
                                                            FirmwareKind kind);
const QList<FirmwareVersion>& multiFirmwareVersionsOf(const MultiFirmwareCameraRow& row, FirmwareKind kind);
void setMultiFirmwareTarget(MultiFirmwareCameraRow& row, FirmwareKind kind,
                            std::optional<FirmwareVersion> target);
void setMultiFirmwareArtifact(MultiFirmwareCameraRow& row, FirmwareKind kind,
                              std::optional<FirmwareArtifact> artifact);

}  // namespace zv
