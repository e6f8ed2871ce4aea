#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "features/camera_batch/domain/entities/camera_batch_state.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"

namespace zv {

enum class MultiFirmwareDiscoveryStatus { idle, preparing, ready };
enum class MultiFirmwareBatchStatus { idle, planning, running, completed, failed };
// The screen names a target column by slot.
enum class MultiFirmwareTargetSlot { uvc, sensor };

namespace multi_firmware_texts {
inline const QString kDeferred = QStringLiteral("Preview will close before update");
inline const QString kReadVersionsFailed = QStringLiteral("Failed to read versions");
inline const QString kLoadingArtifact = QStringLiteral("Loading artifact");
inline const QString kMissingUvcArtifact = QStringLiteral("Missing UVC artifact");
inline const QString kMissingSensorArtifact = QStringLiteral("Missing Sensor artifact");
inline const QString kNoPendingTasks = QStringLiteral("No pending firmware tasks.");
inline const QString kBatchFailed = QStringLiteral("Firmware batch update failed.");
// Simulated flashes must never read as real ones.
inline const QString kTestModeSuffix = QStringLiteral(" (test mode)");
// Before the reset's reason and the way out, on a completed sensor task: the firmware was written,
// but the bridge did not restart into it. Short, so that the rest fits the status cell.
inline const QString kUvcResetFailedPrefix = QStringLiteral("UVC reset failed: ");
}  // namespace multi_firmware_texts

// What one camera's task is doing right now.
using MultiFirmwareCameraWorkerState = CameraBatchWorkerState;

struct MultiFirmwaresUpdateState
    : CameraBatchState<MultiFirmwareCameraRow, MultiFirmwareDiscoveryStatus, MultiFirmwareBatchStatus> {
    bool isBatchActive() const {
        return batchStatus == MultiFirmwareBatchStatus::planning ||
               batchStatus == MultiFirmwareBatchStatus::running;
    }
    // Some selected row is updatable or held by the main preview.
    bool hasSelectedPendingTasks() const {
        for (const auto& row : rows) {
            if (!selectedDevicePaths.contains(row.devicePath)) continue;
            if (row.isUpdatable() || row.prepareStatus == MultiFirmwarePrepareStatus::deferred) return true;
        }
        return false;
    }
    // Rows whose task completed although a step after its flash failed (the bridge reset, reading the
    // camera again); each row's error says which.
    QList<const MultiFirmwareCameraRow*> failedSteps() const {
        QList<const MultiFirmwareCameraRow*> failed;
        for (const auto& row : rows) {
            if (row.taskStatus == MultiFirmwareTaskStatus::completed && row.errorMessage) failed.append(&row);
        }
        return failed;
    }

    friend bool operator==(const MultiFirmwaresUpdateState&, const MultiFirmwaresUpdateState&) = default;
};

}  // namespace zv
