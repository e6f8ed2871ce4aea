/*
 * Derives what the batch screen shows from one batch state: toolbar, progress, camera rows, result
 * pages and messages. GmslMarginBatchViewModel::fromState() is the entry point and calls the
 * smaller builders. They keep nothing between calls, so the view model can be rebuilt after every
 * change and compared by value. While the state is busy, the selection, run and run count controls
 * are all disabled.
 */
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"

#include <cmath>

#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"

namespace zv {

namespace {

// The reducer accepts run counts up to the same limit. Raise both together, or the toolbar offers
// counts that the reducer ignores.
constexpr int kGmslMaxRunCount = 5;

// The order of the checks decides, since a row has a preparation and a task status at the same
// time.
GmslMarginStatusTone gmslRowTone(const GmslMarginCameraRow& row) {
    using Task = GmslMarginCameraTaskStatus;
    using Prepare = GmslMarginCameraPrepareStatus;
    // Failure comes first, so a camera whose preparation failed shows it even if its task status
    // is completed.
    if (row.taskStatus == Task::failed || row.prepareStatus == Prepare::failed)
        return GmslMarginStatusTone::failure;
    if (row.taskStatus == Task::completed) {
        // A completed task without a stored result is shown as a failure, never as a pass.
        return row.result && row.result->overallPasses() ? GmslMarginStatusTone::success
                                                         : GmslMarginStatusTone::failure;
    }
    // A camera the firmware batch is flashing waits like one being prepared.
    if (row.prepareStatus == Prepare::deferred || row.prepareStatus == Prepare::preparing ||
        row.prepareStatus == Prepare::firmwareUpdating || row.taskStatus == Task::queued ||
        row.taskStatus == Task::running) {
        return GmslMarginStatusTone::warning;
    }
    // What gets this far is ready and has no task under way, so only the kind of camera is left to
    // decide.
    if (!row.target || !row.target->isGmslCamera) return GmslMarginStatusTone::disabled;
    // Here success means ready to test, not passed.
    return GmslMarginStatusTone::success;
}

}  // namespace

QColor gmslMarginStatusToneColor(GmslMarginStatusTone tone) {
    switch (tone) {
        case GmslMarginStatusTone::success:
            return {0x3F, 0xA2, 0x52};
        case GmslMarginStatusTone::warning:
            return {0xF5, 0x63, 0x23};
        case GmslMarginStatusTone::failure:
            return {0xB3, 0x29, 0x22};
        case GmslMarginStatusTone::disabled:
            // Leaves the switch for the return below, which also gives any value outside the enum
            // a colour.
            break;
    }
    return {0x55, 0x60, 0x69};
}

bool gmslMarginIsBusy(const GmslMarginBatchState& state) { return state.isBatchActive(); }

QString gmslMarginInterfaceLabel(const std::optional<ZnCameraInterfaceType>& type) {
    if (!type) return QStringLiteral("-");
    if (*type == ZnCameraInterfaceType::usb) return QStringLiteral("USB");
    if (*type == ZnCameraInterfaceType::mipiCsi2) return QStringLiteral("MIPI");
    return znSdkName(*type);
}

GmslMarginToolbarViewModel GmslMarginToolbarViewModel::fromState(const GmslMarginBatchState& state) {
    const bool busy = gmslMarginIsBusy(state);
    GmslMarginToolbarViewModel vm;
    vm.selectedCount = static_cast<int>(state.selectedDevicePaths.size());
    for (const auto& row : state.rows) {
        if (row.canSelect()) ++vm.runnableCount;
    }
    for (int i = 1; i <= kGmslMaxRunCount; ++i) vm.runCountOptions << QString::number(i);
    // The index counts from 0 and the runs from 1, so 3 runs select index 2. A count outside the
    // options falls back to the first.
    vm.selectedRunCountIndex =
        state.iteration >= 1 && state.iteration <= kGmslMaxRunCount ? state.iteration - 1 : 0;
    vm.selectAllAllowed = !busy && state.hasSelectableRows();
    // Clearing needs only selected paths, even ones that cannot run, while running needs at least
    // one selected row that can.
    vm.clearAllowed = !busy && !state.selectedDevicePaths.isEmpty();
    vm.runAllowed = !busy && state.hasSelectedRunnableRows();
    vm.runsEditable = !busy;
    return vm;
}

// Compares counts: with 3 runnable rows, 2 selected paths give mixed, and 3 or more give checked.
// Checked holds exactly when shouldClearSelection() does, so keep the two conditions in step.
KitCheckValue GmslMarginToolbarViewModel::selectionValue() const {
    if (selectedCount == 0 || runnableCount == 0) return KitCheckValue::unchecked;
    if (selectedCount < runnableCount) return KitCheckValue::mixed;
    return KitCheckValue::checked;
}

GmslMarginProgressViewModel GmslMarginProgressViewModel::fromState(const GmslMarginBatchState& state) {
    GmslMarginProgressViewModel vm;
    switch (state.batchStatus) {
        case GmslMarginBatchStatus::idle:
            // Discovery shows in the label only while no batch has a status of its own to report.
            vm.label = state.discoveryStatus == GmslMarginDiscoveryStatus::preparing
                           ? QStringLiteral("Preparing cameras")
                           : QStringLiteral("Idle");
            break;
        case GmslMarginBatchStatus::preparing:
            vm.label = QStringLiteral("Preparing selected cameras");
            break;
        case GmslMarginBatchStatus::running:
            // Counts finished cameras, so a batch of three starts at "Testing 0/3" while the first
            // is still under test.
            vm.label = QStringLiteral("Testing ") + QString::number(state.completedTaskCount) +
                       QLatin1Char('/') + QString::number(state.totalTaskCount);
            break;
        case GmslMarginBatchStatus::completed:
            vm.label = QStringLiteral("Completed");
            break;
        case GmslMarginBatchStatus::failed:
            vm.label = QStringLiteral("Completed with failures");
            break;
    }
    // Before any batch the total is 0 and must not be divided by. The casts keep 1 of 3 from
    // becoming 0 in integer division.
    vm.fraction = state.totalTaskCount == 0 ? 0.0
                                            : static_cast<double>(state.completedTaskCount) /
                                                  static_cast<double>(state.totalTaskCount);
    return vm;
}

QString GmslMarginProgressViewModel::accessibilityValue() const {
    // Rounds to the nearest whole percent, so 2 of 3 reads "67%".
    return QString::number(static_cast<long long>(std::llround(fraction * 100))) + QLatin1Char('%');
}

GmslMarginCameraRowViewModel GmslMarginCameraRowViewModel::fromRow(bool busy, bool selected,
                                                                   const GmslMarginCameraRow& row) {
    GmslMarginCameraRowViewModel vm;
    vm.deviceName = row.deviceName;
    vm.devicePath = row.devicePath;
    vm.interfaceLabel = gmslMarginInterfaceLabel(row.interfaceType);
    vm.selected = selected;
    vm.checkboxEnabled = row.canSelect() && !busy;
    // A running row shows its percentage once there is some progress. At 0 it falls through to the
    // error, if there is one, and then to the status message.
    if (row.taskStatus == GmslMarginCameraTaskStatus::running && row.progress > 0) {
        vm.statusLabel = QString::number(row.progress) + QLatin1Char('%');
    } else if (row.errorMessage) {
        vm.statusLabel = *row.errorMessage;
    } else {
        vm.statusLabel = row.statusMessage;
    }
    // Progress is in percent, so 40 fills 0.4 of the bar. This does not depend on the task status,
    // unlike the label.
    vm.progressFraction = row.progress > 0 ? row.progress / 100.0 : 0.0;
    vm.statusTone = gmslRowTone(row);
    // A demonstration camera is marked by its path alone, before it has any result.
    vm.isSimulated =
        row.isSimulatedResult || GmslMarginLocalCameraPreparer::isDeveloperFakeDevicePath(row.devicePath);
    return vm;
}

GmslMarginBatchViewModel GmslMarginBatchViewModel::fromState(const GmslMarginBatchState& state) {
    GmslMarginBatchViewModel vm;
    vm.busy = gmslMarginIsBusy(state);
    vm.toolbar = GmslMarginToolbarViewModel::fromState(state);
    vm.progress = GmslMarginProgressViewModel::fromState(state);
    for (const auto& row : state.rows) {
        vm.rows << GmslMarginCameraRowViewModel::fromRow(
            vm.busy, state.selectedDevicePaths.contains(row.devicePath), row);
    }
    // Pages and initial index come from the same call, so the index belongs to this list of pages.
    GmslMarginResultPages pages = gmslMarginResultPagesFromState(state);
    vm.resultPages = std::move(pages.pages);
    vm.selectedResultIndex = pages.initialIndex;
    if (state.rows.isEmpty()) {
        // An empty list during preparation does not yet mean that there are no cameras, so the
        // message waits with that verdict.
        const bool preparing = state.discoveryStatus == GmslMarginDiscoveryStatus::preparing ||
                               state.batchStatus == GmslMarginBatchStatus::preparing;
        vm.emptyMessage =
            preparing ? QStringLiteral("Preparing cameras...") : QStringLiteral("No local cameras found.");
    }
    vm.errorMessage = state.errorMessage;
    return vm;
}

}  // namespace zv
