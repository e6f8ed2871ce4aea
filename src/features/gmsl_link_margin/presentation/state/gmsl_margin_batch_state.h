#pragma once

#include <optional>

#include <QString>

#include "features/camera_batch/domain/entities/camera_batch_state.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"
#include "zantrisdk/zn_types.h"

namespace zv {

enum class GmslMarginDiscoveryStatus { idle, preparing, ready };
// Screens rank batch states by this order.
enum class GmslMarginBatchStatus { idle, preparing, running, completed, failed };
// firmwareUpdating: the firmware batch is flashing the camera; the tool leaves it alone.
enum class GmslMarginCameraPrepareStatus { preparing, ready, deferred, failed, firmwareUpdating };
enum class GmslMarginCameraTaskStatus { idle, queued, running, completed, failed };

namespace gmsl_margin_row_texts {
inline const QString kDeferred = QStringLiteral("Preview will close before test");
inline const QString kRunning = QStringLiteral("Running");
inline const QString kPass = QStringLiteral("PASS");
inline const QString kFail = QStringLiteral("FAIL");
inline const QString kSimulatedSuffix = QStringLiteral(" (simulated)");
inline const QString kFirmwareUpdating = QStringLiteral("Firmware update in progress");
inline const QString kSelectAtLeastOne = QStringLiteral("Select at least one GMSL camera.");
inline const QString kNoReadyCamera = QStringLiteral("No selected camera is ready to test.");
}  // namespace gmsl_margin_row_texts

// One discovered camera in the tool. Name, path, index, interface type and target stay as the
// row was put in place; the rest follows preparation and the test.
struct GmslMarginCameraRow : CameraBatchRow<GmslMarginCameraPrepareStatus, GmslMarginCameraTaskStatus> {
    std::optional<GmslMarginCameraTarget> target;
    std::optional<GmslMarginResult> result;
    // The result came from a simulated run (developer mode), not from the camera.
    bool isSimulatedResult = false;

    bool canSelect() const {
        return taskStatus != GmslMarginCameraTaskStatus::running && target && target->isGmslCamera &&
               (prepareStatus == GmslMarginCameraPrepareStatus::ready ||
                prepareStatus == GmslMarginCameraPrepareStatus::deferred);
    }

    friend bool operator==(const GmslMarginCameraRow&, const GmslMarginCameraRow&) = default;
};

struct GmslMarginBatchState
    : CameraBatchState<GmslMarginCameraRow, GmslMarginDiscoveryStatus, GmslMarginBatchStatus> {
    // Test runs per camera, 1..5.
    int iteration = 1;
    // The first camera of the last batch that produced a result.
    std::optional<QString> activeResultDevicePath;

    // While true the user operations do nothing and discovery changes wait.
    bool isBatchActive() const {
        return discoveryStatus == GmslMarginDiscoveryStatus::preparing ||
               batchStatus == GmslMarginBatchStatus::preparing ||
               batchStatus == GmslMarginBatchStatus::running;
    }
    bool hasSelectedRunnableRows() const {
        for (const auto& row : rows) {
            if (selectedDevicePaths.contains(row.devicePath) && row.canSelect()) return true;
        }
        return false;
    }
    bool hasSelectableRows() const {
        for (const auto& row : rows) {
            if (row.canSelect()) return true;
        }
        return false;
    }

    friend bool operator==(const GmslMarginBatchState&, const GmslMarginBatchState&) = default;
};

// The figures the activity log reports at the end of a batch.
struct GmslMarginActivitySummary {
    int cameraCount = 0;
    int failedCount = 0;
    int passedCount = 0;

    static GmslMarginActivitySummary fromState(const GmslMarginBatchState& state);
    friend bool operator==(const GmslMarginActivitySummary&, const GmslMarginActivitySummary&) = default;
};

}  // namespace zv
