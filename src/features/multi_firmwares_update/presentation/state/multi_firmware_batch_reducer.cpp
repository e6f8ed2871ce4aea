#include "features/multi_firmwares_update/presentation/state/multi_firmware_batch_reducer.h"

#include <QStringList>

#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/camera_batch/domain/services/camera_batch_reducer.h"
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

namespace {

namespace mfTexts = multi_firmware_texts;
using MfRow = MultiFirmwareCameraRow;

bool multiFwRowSelectable(const MfRow& row) { return row.isUpdateSelectable(); }

// Where the firmware batch differs from the link-margin tool's: the first failed flash fails the
// batch at once, a gone or unpreparable camera is blocked, and a row that can no longer be updated
// leaves the selection while no batch runs.
const CameraBatchReducer<MultiFirmwaresUpdateState> kMfReducer({
    .startStatus = MultiFirmwareBatchStatus::planning,
    .gonePrepareStatus = MultiFirmwarePrepareStatus::disconnected,
    .unusableTaskStatus = MultiFirmwareTaskStatus::blocked,
    .taskFailure = CameraBatchTaskFailure::failsBatch,
    .selectable = &multiFwRowSelectable,
    .unselectingNeedsSelectable = false,
    .putDropsUnselectable = true,
});

struct MultiFirmwareApply {
    MultiFirmwaresUpdateState& s;

    void operator()(const CameraBatchEvent<MfRow>& e) { s = kMfReducer.reduce(std::move(s), e); }
    void operator()(const MultiFirmwareTargetChosen& e) {
        kMfReducer.changeRow(s, e.devicePath, [&](MfRow& r) {
            setMultiFirmwareTarget(r, e.kind, e.version);
            setMultiFirmwareArtifact(r, e.kind, std::nullopt);
            r.statusMessage = mfTexts::kLoadingArtifact;
        });
    }
    void operator()(const MultiFirmwareArtifactLoaded& e) {
        kMfReducer.changeRow(s, e.devicePath, [&](MfRow& r) {
            if (multiFirmwareTargetOf(r, e.kind) != e.version) return;
            setMultiFirmwareArtifact(r, e.kind, e.artifact);
            if (e.artifact) {
                r.statusMessage = camera_batch_texts::kReady;
            } else {
                r.statusMessage = e.kind == FirmwareKind::uvc ? mfTexts::kMissingUvcArtifact
                                                              : mfTexts::kMissingSensorArtifact;
            }
        });
    }
    void operator()(const MultiFirmwareTargetsRestored& e) {
        const MfRow* now = s.row(e.targets.devicePath);
        if (!now) return;
        // Only the targets are carried over; whatever else changed meanwhile stays.
        MfRow merged = *now;
        merged.selectedUvcTarget = e.targets.selectedUvcTarget;
        merged.selectedSensorTarget = e.targets.selectedSensorTarget;
        merged.selectedUvcArtifact = e.targets.selectedUvcArtifact;
        merged.selectedSensorArtifact = e.targets.selectedSensorArtifact;
        if (merged.uvcVersions == e.targets.uvcVersions &&
            merged.sensorVersions == e.targets.sensorVersions) {
            kMfReducer.putRow(s, std::move(merged));
        }
    }
    void operator()(const MultiFirmwareMainCameraDeferred& e) {
        if (e.read) {
            MultiFirmwareCameraRowChanges changes;
            changes.prepareStatus = MultiFirmwarePrepareStatus::deferred;
            changes.taskStatus = MultiFirmwareTaskStatus::idle;
            changes.progress = 0;
            changes.statusMessage = mfTexts::kDeferred;
            changes.clearErrorMessage = true;
            kMfReducer.putRow(s, e.read->copyWith(changes));
            return;
        }
        MfRow placeholder = CameraBatchReducer<MultiFirmwaresUpdateState>::preparingRow(e.device);
        placeholder.prepareStatus = MultiFirmwarePrepareStatus::deferred;
        placeholder.statusMessage = mfTexts::kDeferred;
        if (e.camera) {
            placeholder.deviceName = e.camera->deviceName;
            placeholder.interfaceType = e.camera->interfaceType;
            placeholder.statusMessage = mfTexts::kReadVersionsFailed;
            placeholder.errorMessage = e.readError;
        }
        kMfReducer.putRow(s, std::move(placeholder));
    }
    void operator()(const MultiFirmwarePlanRefused& e) {
        QStringList messages;
        for (const auto& [path, message] : e.errors) {
            messages << message;
            kMfReducer.changeRow(s, path, [&](MfRow& r) {
                r.taskStatus = MultiFirmwareTaskStatus::blocked;
                r.statusMessage = message;
                r.errorMessage = message;
            });
        }
        s = kMfReducer.reduce(std::move(s), CameraBatchRejected{messages.join(QLatin1Char('\n'))});
    }
    void operator()(const MultiFirmwareUvcResetFailed& e) {
        // The reason as a user reads it (without the program's own "Exception:"), then the way out
        // the single update's dialog gives.
        QString reason = compactUserEventReason(e.reason);
        if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
        kMfReducer.changeRow(s, e.devicePath, [&](MfRow& r) {
            r.errorMessage =
                mfTexts::kUvcResetFailedPrefix + reason + QLatin1Char(' ') + kUvcResetFailedWayOut;
        });
    }
    void operator()(const MultiFirmwareCameraReread& e) {
        const MfRow* current = s.row(e.devicePath);
        if (!current) return;
        if (!e.fresh) {
            kMfReducer.changeRow(s, e.devicePath, [&](MfRow& r) {
                r.prepareStatus = MultiFirmwarePrepareStatus::failed;
                r.currentUvcVersion = QStringLiteral("N/A");
                r.currentSensorVersion = QStringLiteral("N/A");
                r.errorMessage = e.error;
            });
            return;
        }
        // What the camera runs now, keeping the batch's outcome.
        MfRow row = *e.fresh;
        row.index = current->index;
        row.taskStatus = current->taskStatus;
        row.progress = current->progress;
        row.statusMessage = current->statusMessage;
        row.errorMessage = current->errorMessage;
        kMfReducer.putRow(s, std::move(row));
    }
};

}  // namespace

MultiFirmwaresUpdateState reduceMultiFirmwareBatch(MultiFirmwaresUpdateState state,
                                                   const MultiFirmwareStateEvent& event) {
    std::visit(MultiFirmwareApply{state}, event);
    return state;
}

const std::optional<FirmwareVersion>& multiFirmwareTargetOf(const MultiFirmwareCameraRow& row,
                                                            FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? row.selectedUvcTarget : row.selectedSensorTarget;
}

const QList<FirmwareVersion>& multiFirmwareVersionsOf(const MultiFirmwareCameraRow& row, FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? row.uvcVersions : row.sensorVersions;
}

void setMultiFirmwareTarget(MultiFirmwareCameraRow& row, FirmwareKind kind,
                            std::optional<FirmwareVersion> target) {
    (kind == FirmwareKind::uvc ? row.selectedUvcTarget : row.selectedSensorTarget) = std::move(target);
}

void setMultiFirmwareArtifact(MultiFirmwareCameraRow& row, FirmwareKind kind,
                              std::optional<FirmwareArtifact> artifact) {
    (kind == FirmwareKind::uvc ? row.selectedUvcArtifact : row.selectedSensorArtifact) = std::move(artifact);
}

}  // namespace zv
