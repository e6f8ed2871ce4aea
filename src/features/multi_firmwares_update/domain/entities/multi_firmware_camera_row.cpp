/*
 * Builds and copies camera rows for the batch update, and derives from a row's state which updates
 * are pending and whether it can be picked. A task is pending when the interface supports it and
 * the chosen target differs from the current version; the selection rules combine that with the
 * preparation status. Rows are not changed in place: copyWith returns an altered copy.
 */
#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"

namespace zv {

namespace {

// Compares text, not version order: "1.2 " against "1.2" is no difference, but going from "1.10"
// to "1.9" is one. Without a target nothing differs.
bool differsFromTarget(const QString& current, const std::optional<FirmwareVersion>& target) {
    return target && current.trimmed() != target->version.trimmed();
}

}  // namespace

MultiFirmwareCameraRow MultiFirmwareCameraRow::preparing(const QString& name, const QString& devicePath,
                                                         int index) {
    return cameraBatchPreparingRow<MultiFirmwareCameraRow>(name, devicePath, index);
}

MultiFirmwareCameraRow MultiFirmwareCameraRow::copyWith(const MultiFirmwareCameraRowChanges& c) const {
    MultiFirmwareCameraRow row = *this;
    if (c.deviceName) row.deviceName = *c.deviceName;
    if (c.interfaceType) row.interfaceType = c.interfaceType;
    if (c.prepareStatus) row.prepareStatus = *c.prepareStatus;
    if (c.currentUvcVersion) row.currentUvcVersion = *c.currentUvcVersion;
    if (c.currentSensorVersion) row.currentSensorVersion = *c.currentSensorVersion;
    if (c.selectedUvcTarget) row.selectedUvcTarget = c.selectedUvcTarget;
    if (c.selectedSensorTarget) row.selectedSensorTarget = c.selectedSensorTarget;
    if (c.selectedUvcArtifact) row.selectedUvcArtifact = c.selectedUvcArtifact;
    if (c.selectedSensorArtifact) row.selectedSensorArtifact = c.selectedSensorArtifact;
    if (c.taskStatus) row.taskStatus = *c.taskStatus;
    if (c.progress) row.progress = *c.progress;
    if (c.statusMessage) row.statusMessage = *c.statusMessage;
    if (c.errorMessage) row.errorMessage = c.errorMessage;
    // An unset change means "keep", so emptying a field needs its own flag. The flags come last
    // and win over a value given in the same change.
    if (c.clearSelectedUvcArtifact) row.selectedUvcArtifact.reset();
    if (c.clearSelectedSensorArtifact) row.selectedSensorArtifact.reset();
    if (c.clearErrorMessage) row.errorMessage.reset();
    return row;
}

bool MultiFirmwareCameraRow::hasPendingUvcTask() const {
    return interfaceType == ZnCameraInterfaceType::usb &&
           differsFromTarget(currentUvcVersion, selectedUvcTarget);
}

bool MultiFirmwareCameraRow::hasPendingSensorTask() const {
    // A row whose interface is still unknown matches neither type and has no pending task.
    const bool hasSensor =
        interfaceType == ZnCameraInterfaceType::usb || interfaceType == ZnCameraInterfaceType::mipiCsi2;
    return hasSensor && differsFromTarget(currentSensorVersion, selectedSensorTarget);
}

bool MultiFirmwareCameraRow::isUpdatable() const {
    return prepareStatus == MultiFirmwarePrepareStatus::ready &&
           (hasPendingUvcTask() || hasPendingSensorTask());
}

bool MultiFirmwareCameraRow::isUpdateSelectable() const {
    // A deferred row qualifies without any version comparison.
    return isUpdatable() || prepareStatus == MultiFirmwarePrepareStatus::deferred;
}

bool MultiFirmwareCameraRow::canSelect() const {
    return prepareStatus == MultiFirmwarePrepareStatus::ready ||
           prepareStatus == MultiFirmwarePrepareStatus::deferred;
}

}  // namespace zv
