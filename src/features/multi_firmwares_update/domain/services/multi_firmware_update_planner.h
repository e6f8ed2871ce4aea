#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_update_plan.h"

namespace zv {

// Turns the selected, ready rows into flash tasks: per camera at most one UVC task (USB only) and
// one sensor task (USB or MIPI CSI-2), UVC first. A target equal to the current version (trimmed)
// gives nothing; a target without its artifact gives an error for the camera.
class MultiFirmwareUpdatePlanner {
public:
    static inline const QString kMissingUvcArtifact = QStringLiteral("Missing UVC firmware artifact.");
    static inline const QString kMissingSensorArtifact = QStringLiteral("Missing Sensor firmware artifact.");

    MultiFirmwareUpdatePlan plan(const QList<MultiFirmwareCameraRow>& rows,
                                 const QSet<QString>& selectedDevicePaths) const;
};

// The order in which one camera's tasks run: its UVC tasks, then its sensor tasks, each kind in
// the given order.
class MultiFirmwareUpdateSchedulerPolicy {
public:
    QList<MultiFirmwareUpdateTask> orderTasksForCamera(const QList<MultiFirmwareUpdateTask>& tasks) const;
};

}  // namespace zv
