#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

namespace camera_batch_texts {
inline const QString kPreparing = QStringLiteral("Preparing");
inline const QString kReady = QStringLiteral("Ready");
inline const QString kFailed = QStringLiteral("Failed");
inline const QString kQueued = QStringLiteral("Queued");
inline const QString kDisconnected = QStringLiteral("Disconnected");
inline const QString kNoLongerAvailable = QStringLiteral("Camera is no longer available.");
}  // namespace camera_batch_texts

// What one camera's task is doing right now. A missing entry counts as (path, no message, 0, idle).
struct CameraBatchWorkerState {
    QString devicePath;
    std::optional<QString> message{};
    int progress = 0;
    bool isActive = false;

    friend bool operator==(const CameraBatchWorkerState&, const CameraBatchWorkerState&) = default;
};

// One camera of a batch tool, keyed by its device path: the fields every tool's row has. A tool's
// row adds its own fields and names its statuses with enums of its own; those have at least the
// members the reducer uses (prepare: preparing, failed; task: idle, queued, running, completed,
// failed).
template <class PrepareStatus, class TaskStatus>
struct CameraBatchRow {
    using Prepare = PrepareStatus;
    using Task = TaskStatus;

    QString deviceName;
    QString devicePath;
    int index = 0;  // discovery index; rows are sorted by it
    std::optional<ZnCameraInterfaceType> interfaceType{};
    PrepareStatus prepareStatus = PrepareStatus::preparing;
    TaskStatus taskStatus = TaskStatus::idle;
    int progress = 0;
    QString statusMessage;
    std::optional<QString> errorMessage{};

    friend bool operator==(const CameraBatchRow&, const CameraBatchRow&) = default;
};

// The placeholder row of a camera being opened.
template <class Row>
Row cameraBatchPreparingRow(const QString& name, const QString& devicePath, int index) {
    Row row;
    row.deviceName = name;
    row.devicePath = devicePath;
    row.index = index;
    row.prepareStatus = Row::Prepare::preparing;
    row.statusMessage = camera_batch_texts::kPreparing;
    return row;
}

// The state of a batch tool: its rows, the user's selection, the batch and its workers. The
// discovery status has the members idle, preparing and ready; the batch status idle, running,
// completed and failed, and one the tool starts a batch with.
template <class RowType, class DiscoveryStatusType, class BatchStatusType>
struct CameraBatchState {
    using Row = RowType;
    using DiscoveryStatus = DiscoveryStatusType;
    using BatchStatus = BatchStatusType;

    DiscoveryStatus discoveryStatus = DiscoveryStatus::idle;
    // Sorted by discovery index.
    QList<Row> rows;
    QSet<QString> selectedDevicePaths;
    BatchStatus batchStatus = BatchStatus::idle;
    QMap<QString, CameraBatchWorkerState> activeWorkers;
    int completedTaskCount = 0;
    int totalTaskCount = 0;
    // Tasks of the running (or last) batch that failed.
    int failedTaskCount = 0;
    std::optional<QString> errorMessage{};

    const Row* row(const QString& devicePath) const {
        for (const auto& r : rows) {
            if (r.devicePath == devicePath) return &r;
        }
        return nullptr;
    }
    CameraBatchWorkerState worker(const QString& devicePath) const {
        return activeWorkers.value(devicePath, CameraBatchWorkerState{devicePath});
    }

    friend bool operator==(const CameraBatchState&, const CameraBatchState&) = default;
};

}  // namespace zv
