#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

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
inline const QString kPreparing = QStringLiteral("Preparing");
inline const QString kReady = QStringLiteral("Ready");
inline const QString kFailed = QStringLiteral("Failed");
inline const QString kDeferred = QStringLiteral("Preview will close before test");
inline const QString kDisconnected = QStringLiteral("Disconnected");
inline const QString kNoLongerAvailable = QStringLiteral("Camera is no longer available.");
inline const QString kQueued = QStringLiteral("Queued");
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
struct GmslMarginCameraRow {
    QString deviceName;
    QString devicePath;
    int index = 0;
    std::optional<ZnCameraInterfaceType> interfaceType;
    std::optional<GmslMarginCameraTarget> target;
    GmslMarginCameraPrepareStatus prepareStatus = GmslMarginCameraPrepareStatus::preparing;
    GmslMarginCameraTaskStatus taskStatus = GmslMarginCameraTaskStatus::idle;
    int progress = 0;
    std::optional<GmslMarginResult> result;
    // The result came from a simulated run (developer mode), not from the camera.
    bool isSimulatedResult = false;
    QString statusMessage;
    std::optional<QString> errorMessage;

    bool canSelect() const {
        return taskStatus != GmslMarginCameraTaskStatus::running && target && target->isGmslCamera &&
               (prepareStatus == GmslMarginCameraPrepareStatus::ready ||
                prepareStatus == GmslMarginCameraPrepareStatus::deferred);
    }

    friend bool operator==(const GmslMarginCameraRow&, const GmslMarginCameraRow&) = default;
};

struct GmslMarginBatchState {
    GmslMarginDiscoveryStatus discoveryStatus = GmslMarginDiscoveryStatus::idle;
    // Ordered by discovery index.
    QList<GmslMarginCameraRow> rows;
    QSet<QString> selectedDevicePaths;
    // Test runs per camera, 1..5.
    int iteration = 1;
    GmslMarginBatchStatus batchStatus = GmslMarginBatchStatus::idle;
    int completedTaskCount = 0;
    int totalTaskCount = 0;
    // The first camera of the last batch that produced a result.
    std::optional<QString> activeResultDevicePath;
    std::optional<QString> errorMessage;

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
    const GmslMarginCameraRow* row(const QString& devicePath) const {
        for (const auto& r : rows) {
            if (r.devicePath == devicePath) return &r;
        }
        return nullptr;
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
