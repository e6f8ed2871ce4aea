#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/camera_batch/domain/entities/camera_batch_state.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// preparing: being opened and read; ready: open as a batch session; deferred: held by the main
// preview (shown, not opened); failed: could not be prepared; disconnected: gone before a batch.
enum class MultiFirmwarePrepareStatus { preparing, ready, deferred, failed, disconnected };

// queued: selected for the running batch; blocked: cannot run (preparation failed, camera gone,
// planning error).
enum class MultiFirmwareTaskStatus { idle, queued, running, completed, failed, blocked };

// What a copy of a row changes; a field left empty keeps its value. A clear flag wins over a value
// given for the same field.
struct MultiFirmwareCameraRowChanges {
    std::optional<QString> deviceName{};
    std::optional<ZnCameraInterfaceType> interfaceType{};
    std::optional<MultiFirmwarePrepareStatus> prepareStatus{};
    std::optional<QString> currentUvcVersion{};
    std::optional<QString> currentSensorVersion{};
    std::optional<FirmwareVersion> selectedUvcTarget{};
    std::optional<FirmwareVersion> selectedSensorTarget{};
    std::optional<FirmwareArtifact> selectedUvcArtifact{};
    std::optional<FirmwareArtifact> selectedSensorArtifact{};
    std::optional<MultiFirmwareTaskStatus> taskStatus{};
    std::optional<int> progress{};
    std::optional<QString> statusMessage{};
    std::optional<QString> errorMessage{};
    bool clearSelectedUvcArtifact = false;
    bool clearSelectedSensorArtifact = false;
    bool clearErrorMessage = false;
};

// One camera of the batch firmware update, keyed by its device path.
struct MultiFirmwareCameraRow : CameraBatchRow<MultiFirmwarePrepareStatus, MultiFirmwareTaskStatus> {
    QString currentUvcVersion = QStringLiteral("N/A");
    QString currentSensorVersion = QStringLiteral("N/A");
    QList<FirmwareVersion> uvcVersions;
    QList<FirmwareVersion> sensorVersions;
    std::optional<FirmwareVersion> selectedUvcTarget{};
    std::optional<FirmwareVersion> selectedSensorTarget{};
    std::optional<FirmwareArtifact> selectedUvcArtifact{};
    std::optional<FirmwareArtifact> selectedSensorArtifact{};

    // The placeholder of a camera being opened.
    static MultiFirmwareCameraRow preparing(const QString& name, const QString& devicePath, int index);

    // The path, the index and the version lists never change by copying.
    MultiFirmwareCameraRow copyWith(const MultiFirmwareCameraRowChanges& changes) const;

    bool hasPendingUvcTask() const;
    bool hasPendingSensorTask() const;
    bool isUpdatable() const;
    bool isUpdateSelectable() const;
    bool canSelect() const;

    friend bool operator==(const MultiFirmwareCameraRow&, const MultiFirmwareCameraRow&) = default;
};

}  // namespace zv
