#pragma once

#include <variant>

#include <QList>
#include <QString>

#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

// What happens to a batch tool's state, for the reducer (camera_batch_reducer.h). Rows are named
// by device path; an event for a path without a row changes nothing of that row.

// Rows put in place of the rows of their paths, or added; the rows stay in discovery order.
template <class Row>
struct CameraBatchRowsPut {
    QList<Row> rows;
};
// Rows gone from the device list (or refreshed): their rows and workers go, and their selection
// unless kept.
struct CameraBatchRowsRemoved {
    QList<QString> devicePaths;
    bool keepSelection = false;
};
// Cameras being opened: their placeholder rows.
struct CameraBatchCamerasPreparing {
    QList<QuorbelDiscoveredDevice> devices;
};
// A camera that could not be prepared: its row shows why and cannot be used.
struct CameraBatchPreparationFailed {
    QuorbelDiscoveredDevice device;
    QString error;
};
// A camera gone when a batch was about to take it.
struct CameraBatchCameraGone {
    QString devicePath;
};
struct CameraBatchDiscoveryStarted {};
// Idle without rows, else ready.
struct CameraBatchDiscoveryEnded {};

// Selection, which does nothing while the batch is active.
struct CameraBatchRowSelected {
    QString devicePath;
    bool selected = false;
};
struct CameraBatchAllSelected {};
struct CameraBatchSelectionCleared {};
// Paths the selection loses whatever their rows allow.
struct CameraBatchSelectionDropped {
    QList<QString> devicePaths;
};

// A batch not started: the reason is shown, the batch status stays.
struct CameraBatchRefused {
    QString reason;
};
struct CameraBatchStarted {};
// A started batch that found nothing to run: idle, with the reason.
struct CameraBatchRejected {
    QString reason;
};
// The cameras the batch runs, and its number of tasks.
struct CameraBatchQueued {
    QList<QString> devicePaths;
    int taskCount = 0;
};
struct CameraBatchTaskStarted {
    QString devicePath;
    QString status;
};
struct CameraBatchTaskMessage {
    QString devicePath;
    QString message;
};
struct CameraBatchTaskProgress {
    QString devicePath;
    int progress = 0;
};
struct CameraBatchTaskCompleted {
    QString devicePath;
    QString status;
};
struct CameraBatchTaskFailed {
    QString devicePath;
    QString error;
};
// The run is over: completed, or failed when a task failed.
struct CameraBatchFinished {};
// An error escaped the batch.
struct CameraBatchFailed {
    QString reason;
};

template <class Row>
using CameraBatchEvent =
    std::variant<CameraBatchRowsPut<Row>, CameraBatchRowsRemoved, CameraBatchCamerasPreparing,
                 CameraBatchPreparationFailed, CameraBatchCameraGone, CameraBatchDiscoveryStarted,
                 CameraBatchDiscoveryEnded, CameraBatchRowSelected, CameraBatchAllSelected,
                 CameraBatchSelectionCleared, CameraBatchSelectionDropped, CameraBatchRefused,
                 CameraBatchStarted, CameraBatchRejected, CameraBatchQueued, CameraBatchTaskStarted,
                 CameraBatchTaskMessage, CameraBatchTaskProgress, CameraBatchTaskCompleted,
                 CameraBatchTaskFailed, CameraBatchFinished, CameraBatchFailed>;

}  // namespace zv
