/*
 * Compares the current versions of the selected, ready rows with their targets and turns each
 * difference into a task or an error. An error does not stop the planning: tasks of other cameras
 * are still collected, although the plan as a whole then counts as unusable. The scheduler policy
 * works on a finished task list and only reorders it.
 */
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"

namespace zv {

MultiFirmwareUpdatePlan MultiFirmwareUpdatePlanner::plan(const QList<MultiFirmwareCameraRow>& rows,
                                                         const QSet<QString>& selectedDevicePaths) const {
    MultiFirmwareUpdatePlan plan;
    for (const MultiFirmwareCameraRow& row : rows) {
        // A row skipped here or by the next check leaves neither task nor error, so a plan can be
        // usable and still have nothing to run.
        if (!selectedDevicePaths.contains(row.devicePath)) continue;
        if (row.prepareStatus != MultiFirmwarePrepareStatus::ready) continue;
        const bool usb = row.interfaceType == ZnCameraInterfaceType::usb;
        const bool mipi = row.interfaceType == ZnCameraInterfaceType::mipiCsi2;
        // An unread version is shown as "N/A" and differs from a real target, so such a camera is
        // planned for a flash.
        if (usb && row.selectedUvcTarget &&
            row.currentUvcVersion.trimmed() != row.selectedUvcTarget->version.trimmed()) {
            if (!row.selectedUvcArtifact) {
                plan.setError(row.devicePath, kMissingUvcArtifact);
            } else {
                plan.tasks << MultiFirmwareUpdateTask{row.devicePath,           FirmwareKind::uvc,
                                                      row.currentUvcVersion,    *row.selectedUvcTarget,
                                                      *row.selectedUvcArtifact, row.currentUvcVersion};
            }
        }
        // A row whose interface is neither USB nor MIPI CSI-2 gets no task of either kind.
        if ((usb || mipi) && row.selectedSensorTarget &&
            row.currentSensorVersion.trimmed() != row.selectedSensorTarget->version.trimmed()) {
            if (!row.selectedSensorArtifact) {
                // When both artifacts are missing, this message replaces the UVC one, because a
                // camera keeps a single error.
                plan.setError(row.devicePath, kMissingSensorArtifact);
            } else {
                // The values follow the struct's declaration order. The third and the last are
                // both strings and would swap unnoticed: the third is the sensor version, the last
                // the UVC version as it stood when planned.
                plan.tasks << MultiFirmwareUpdateTask{row.devicePath,
                                                      FirmwareKind::sensor,
                                                      row.currentSensorVersion,
                                                      *row.selectedSensorTarget,
                                                      *row.selectedSensorArtifact,
                                                      row.currentUvcVersion};
            }
        }
    }
    return plan;
}

// Two passes keep the given order within each kind: sensor A, UVC B, UVC C becomes UVC B, UVC C,
// sensor A.
QList<MultiFirmwareUpdateTask> MultiFirmwareUpdateSchedulerPolicy::orderTasksForCamera(
    const QList<MultiFirmwareUpdateTask>& tasks) const {
    QList<MultiFirmwareUpdateTask> ordered;
    for (const auto& task : tasks) {
        if (task.kind == FirmwareKind::uvc) ordered << task;
    }
    for (const auto& task : tasks) {
        if (task.kind == FirmwareKind::sensor) ordered << task;
    }
    return ordered;
}

}  // namespace zv
