#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"

#include <QSet>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_initial_version.h"
#include "zantrisdk/zn_types.h"

namespace zv {

namespace {

using MfvPrepare = MultiFirmwarePrepareStatus;
using MfvTask = MultiFirmwareTaskStatus;

bool isBusy(const MultiFirmwaresUpdateState& state) { return state.isBatchActive(); }

QString taskStatusText(MultiFirmwareTaskStatus status) {
    switch (status) {
        case MfvTask::idle:
            return QStringLiteral("Ready");
        case MfvTask::queued:
            return QStringLiteral("Queued");
        case MfvTask::running:
            return QStringLiteral("Updating");
        case MfvTask::completed:
            return QStringLiteral("Completed");
        case MfvTask::failed:
            return QStringLiteral("Failed");
        case MfvTask::blocked:
            return QStringLiteral("Blocked");
    }
    return {};
}

bool noUpdateNeeded(const MultiFirmwareCameraRow& row) {
    return row.prepareStatus == MfvPrepare::ready && !row.isUpdatable() && row.taskStatus == MfvTask::idle;
}

}  // namespace

QColor multiFirmwareStatusToneColor(MultiFirmwareStatusTone tone) {
    switch (tone) {
        case MultiFirmwareStatusTone::success:
            return QColor(0x3F, 0xA2, 0x52);
        case MultiFirmwareStatusTone::warning:
            return QColor(0xF5, 0x63, 0x23);
        case MultiFirmwareStatusTone::failure:
            return QColor(0xB3, 0x29, 0x22);
        case MultiFirmwareStatusTone::disabled:
            return QColor(0x55, 0x60, 0x69);
        case MultiFirmwareStatusTone::noUpdateNeeded:
            return QColor(0xB5, 0xCC, 0xD8);
    }
    return {};
}

QColor multiFirmwareProgressToneColor(MultiFirmwareProgressTone tone, const QColor& themeButtonColor) {
    switch (tone) {
        case MultiFirmwareProgressTone::idle:
        case MultiFirmwareProgressTone::completed:
            return QColor(0x3F, 0xA2, 0x52);
        case MultiFirmwareProgressTone::running:
            return themeButtonColor;
        case MultiFirmwareProgressTone::completedWithFailures:
            return multiFirmwareStatusToneColor(MultiFirmwareStatusTone::warning);
        case MultiFirmwareProgressTone::failed:
            return QColor(0xB3, 0x29, 0x22);
    }
    return {};
}

// ---- toolbar ----

MultiFirmwareToolbarViewModel MultiFirmwareToolbarViewModel::fromState(
    const MultiFirmwaresUpdateState& state) {
    MultiFirmwareToolbarViewModel vm;
    vm.busy = isBusy(state);
    QSet<QString> selectable;
    for (const auto& row : state.rows) {
        if (row.isUpdateSelectable()) selectable.insert(row.devicePath);
    }
    vm.updatableCount = static_cast<int>(selectable.size());
    for (const QString& path : state.selectedDevicePaths) {
        if (selectable.contains(path)) ++vm.selectedCount;
    }
    vm.selectAllAllowed = !vm.busy && vm.updatableCount > 0;
    vm.clearAllowed = !vm.busy && !state.selectedDevicePaths.isEmpty();
    vm.startAllowed = state.discoveryStatus != MultiFirmwareDiscoveryStatus::preparing && !vm.busy &&
                      state.hasSelectedPendingTasks();
    return vm;
}

MultiFirmwareSelectionValue MultiFirmwareToolbarViewModel::selectionValue() const {
    if (selectedCount < 1) return MultiFirmwareSelectionValue::unchecked;
    if (updatableCount < 1 || selectedCount < updatableCount) return MultiFirmwareSelectionValue::mixed;
    return MultiFirmwareSelectionValue::checked;
}

bool MultiFirmwareToolbarViewModel::shouldClearSelection() const {
    if (updatableCount > 0 && selectedCount >= updatableCount) return true;
    if (selectAllAllowed) return false;
    return clearAllowed;
}

QString MultiFirmwareToolbarViewModel::primaryActionLabel() const {
    if (busy) return QStringLiteral("Updating...");
    if (selectedCount > 0) return QStringLiteral("Update Selected (%1)").arg(selectedCount);
    return QStringLiteral("Update Selected");
}

QString MultiFirmwareToolbarViewModel::primaryActionSemanticLabel() const {
    if (busy) return QStringLiteral("Multi firmware update in progress");
    return primaryActionLabel() + QStringLiteral(". ") + QString::number(selectedCount) +
           QStringLiteral(" updatable devices selected.");
}

// ---- overall progress ----

MultiFirmwareProgressViewModel MultiFirmwareProgressViewModel::fromState(
    const MultiFirmwaresUpdateState& state) {
    MultiFirmwareProgressViewModel vm;
    const int done = state.completedTaskCount;
    const int total = state.totalTaskCount;
    vm.fraction = total > 0 ? static_cast<double>(done) / total : 0.0;
    switch (state.batchStatus) {
        case MultiFirmwareBatchStatus::idle:
            vm.label = QStringLiteral("Idle");
            vm.tone = MultiFirmwareProgressTone::idle;
            break;
        case MultiFirmwareBatchStatus::planning:
            vm.label = QStringLiteral("Planning update");
            vm.tone = MultiFirmwareProgressTone::running;
            break;
        case MultiFirmwareBatchStatus::running:
            vm.label = QStringLiteral("Updating %1 of %2").arg(done).arg(total);
            vm.tone = MultiFirmwareProgressTone::running;
            break;
        case MultiFirmwareBatchStatus::completed: {
            // A completed task whose row carries an error: its flash went through, a step after it
            // did not (the row says which).
            const int failedSteps = static_cast<int>(state.failedSteps().size());
            if (failedSteps == 0) {
                vm.label = QStringLiteral("Completed");
                vm.tone = MultiFirmwareProgressTone::completed;
            } else {
                vm.label = QStringLiteral("Completed, %1 %2 failed")
                               .arg(failedSteps)
                               .arg(failedSteps == 1 ? QStringLiteral("step") : QStringLiteral("steps"));
                vm.tone = MultiFirmwareProgressTone::completedWithFailures;
            }
            break;
        }
        case MultiFirmwareBatchStatus::failed: {
            int failed = 0;
            for (const auto& row : state.rows) failed += row.taskStatus == MfvTask::failed ? 1 : 0;
            vm.label =
                failed >= 1 ? QStringLiteral("%1 failed").arg(failed) : QStringLiteral("Update failed");
            vm.tone = MultiFirmwareProgressTone::failed;
            break;
        }
    }
    return vm;
}

// ---- versions ----

std::optional<int> multiFirmwareLatestIndex(const QList<FirmwareVersion>& versions) {
    const std::optional<FirmwareVersion> latest = selectInitialFirmwareVersion(versions);
    if (!latest) return std::nullopt;
    const auto index = versions.indexOf(*latest);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

QString multiFirmwareVersionLabel(const FirmwareVersion& version, const QList<FirmwareVersion>& offered) {
    QString label = version.version;
    const std::optional<int> latest = multiFirmwareLatestIndex(offered);
    if (latest && offered.at(*latest) == version) label += QStringLiteral(" (latest)");
    if (version.channel != FirmwareChannel::stable) {
        label += QStringLiteral(" (") + firmwareChannelWire(version.channel) + QLatin1Char(')');
    }
    return label;
}

std::optional<int> multiFirmwareSelectedIndex(const QList<FirmwareVersion>& versions,
                                              const std::optional<FirmwareVersion>& target) {
    if (versions.isEmpty()) return std::nullopt;
    if (target) {
        const auto index = versions.indexOf(*target);
        if (index >= 0) return static_cast<int>(index);
    }
    return multiFirmwareLatestIndex(versions);
}

// ---- rows ----

MultiFirmwareTargetViewModel MultiFirmwareTargetViewModel::fromRow(bool busy,
                                                                   const MultiFirmwareCameraRow& row,
                                                                   MultiFirmwareTargetSlot slot) {
    const bool uvc = slot == MultiFirmwareTargetSlot::uvc;
    const bool usb = row.interfaceType == ZnCameraInterfaceType::usb;
    const bool mipi = row.interfaceType == ZnCameraInterfaceType::mipiCsi2;
    const QList<FirmwareVersion>& versions = uvc ? row.uvcVersions : row.sensorVersions;

    MultiFirmwareTargetViewModel vm;
    vm.devicePath = row.devicePath;
    vm.slot = slot;
    vm.slotLabel = uvc ? QStringLiteral("UVC") : QStringLiteral("Sensor");
    vm.semanticLabel =
        QStringLiteral("Select ") + vm.slotLabel + QStringLiteral(" target for ") + row.deviceName;
    vm.supported = uvc ? usb : (usb || mipi);
    vm.currentVersion = uvc ? row.currentUvcVersion : row.currentSensorVersion;
    vm.pendingTask = uvc ? row.hasPendingUvcTask() : row.hasPendingSensorTask();
    for (const FirmwareVersion& v : versions) vm.optionLabels << multiFirmwareVersionLabel(v, versions);
    vm.selectedIndex =
        multiFirmwareSelectedIndex(versions, uvc ? row.selectedUvcTarget : row.selectedSensorTarget);
    vm.selectedLabel = vm.selectedIndex ? vm.optionLabels.at(*vm.selectedIndex) : QStringLiteral("N/A");
    vm.hintText = versions.isEmpty() ? QStringLiteral("No target") : QStringLiteral("Target");
    vm.locked = row.canSelect() ? versions.isEmpty() : true;
    vm.busy = busy;
    vm.taskStatusLabel = taskStatusText(row.taskStatus);
    return vm;
}

MultiFirmwareCameraRowViewModel MultiFirmwareCameraRowViewModel::fromRow(bool busy, bool selected,
                                                                         const MultiFirmwareCameraRow& row) {
    MultiFirmwareCameraRowViewModel vm;
    vm.deviceName = row.deviceName;
    vm.devicePath = row.devicePath;
    if (!row.interfaceType) {
        vm.interfaceLabel = QStringLiteral("-");
    } else if (*row.interfaceType == ZnCameraInterfaceType::usb) {
        vm.interfaceLabel = QStringLiteral("USB");
        vm.interfaceIconName = QStringLiteral("usb-icon");
    } else if (*row.interfaceType == ZnCameraInterfaceType::mipiCsi2) {
        vm.interfaceLabel = QStringLiteral("MIPI");
        vm.interfaceIconName = QStringLiteral("mipi-interface");
    } else {
        vm.interfaceLabel = znSdkName(*row.interfaceType);
    }
    vm.selected = selected;
    vm.checkboxEnabled = row.isUpdateSelectable() && !busy;
    vm.targets << MultiFirmwareTargetViewModel::fromRow(busy, row, MultiFirmwareTargetSlot::uvc)
               << MultiFirmwareTargetViewModel::fromRow(busy, row, MultiFirmwareTargetSlot::sensor);

    if (row.taskStatus == MfvTask::running && row.progress > 0) {
        vm.statusLabel = QString::number(row.progress) + QLatin1Char('%');
    } else if (row.errorMessage) {
        vm.statusLabel = *row.errorMessage;
    } else if (noUpdateNeeded(row)) {
        vm.statusLabel = QStringLiteral("No update needed");
    } else {
        vm.statusLabel = row.statusMessage;
    }
    vm.progressFraction = row.progress > 0 ? row.progress / 100.0 : 0.0;

    if (noUpdateNeeded(row)) {
        vm.statusTone = MultiFirmwareStatusTone::noUpdateNeeded;
    } else {
        switch (row.prepareStatus) {
            case MfvPrepare::preparing:
            case MfvPrepare::deferred:
                vm.statusTone = MultiFirmwareStatusTone::warning;
                break;
            case MfvPrepare::ready:
                if (row.taskStatus == MfvTask::failed) {
                    vm.statusTone = MultiFirmwareStatusTone::failure;
                } else if (row.taskStatus == MfvTask::completed && row.errorMessage) {
                    // Completed with something left undone (a bridge reset that failed): not a plain success.
                    vm.statusTone = MultiFirmwareStatusTone::warning;
                } else {
                    vm.statusTone = MultiFirmwareStatusTone::success;
                }
                break;
            case MfvPrepare::failed:
                vm.statusTone = MultiFirmwareStatusTone::failure;
                break;
            case MfvPrepare::disconnected:
                vm.statusTone = MultiFirmwareStatusTone::disabled;
                break;
        }
    }
    return vm;
}

// ---- root ----

MultiFirmwaresUpdateViewModel MultiFirmwaresUpdateViewModel::fromState(
    const MultiFirmwaresUpdateState& state) {
    MultiFirmwaresUpdateViewModel vm;
    vm.toolbar = MultiFirmwareToolbarViewModel::fromState(state);
    vm.progress = MultiFirmwareProgressViewModel::fromState(state);
    const bool busy = isBusy(state);
    for (const auto& row : state.rows) {
        vm.rows << MultiFirmwareCameraRowViewModel::fromRow(
            busy, state.selectedDevicePaths.contains(row.devicePath), row);
    }
    if (state.rows.isEmpty()) {
        vm.emptyMessage = state.discoveryStatus == MultiFirmwareDiscoveryStatus::preparing
                              ? QStringLiteral("Preparing devices...")
                              : QStringLiteral("No local cameras found.");
    }
    vm.errorMessage = state.errorMessage;
    return vm;
}

}  // namespace zv
