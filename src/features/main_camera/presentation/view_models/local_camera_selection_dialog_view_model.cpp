/*
 * Combines the selection state, the scan, the device list and the main camera's id into one model
 * for the selection dialog. The build function depends on its arguments alone; the notifier calls
 * it again in full on each change signal of its four sources. The source at the end lets several
 * holders share one notifier.
 */
#include "features/main_camera/presentation/view_models/local_camera_selection_dialog_view_model.h"

#include <algorithm>

#include "features/local_camera/domain/services/camera_utils.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"

namespace zv {

LocalCameraSelectionDialogViewModel buildLocalCameraSelectionDialogViewModel(
    const LocalCameraSelectionState& state, const QuorbelDeviceScanState& scan,
    const QList<QuorbelDiscoveredDevice>& devices, const std::optional<QString>& mainCameraId) {
    LocalCameraSelectionDialogViewModel vm;
    const int count = static_cast<int>(devices.size());
    vm.totalPages = localCameraSelectionTotalPages(count);
    // The total is at least 1, which keeps the upper bound from falling below 0. With 17 cameras
    // there are 3 pages, so a stored page 5 is shown as page 2.
    vm.currentPage = std::clamp(state.currentPage, 0, vm.totalPages - 1);
    vm.options.reserve(count);
    for (const auto& device : devices) {
        LocalCameraSelectionOptionViewModel option;
        option.index = device.index;
        option.name = CameraUtils::extractCameraName(device.rawName);
        option.devicePath = device.devicePath;
        option.displayId = device.devicePath == option.name ? QString() : device.devicePath;
        // Matched by device path; without a main camera no option is selected.
        option.isSelected = mainCameraId && *mainCameraId == device.devicePath;
        option.isPlaceholder = false;
        vm.options.append(option);
    }
    // mid stops at the end of the list: with 17 cameras, page 2 starts at 16 and holds one option.
    // No placeholders are added here.
    vm.pageOptions =
        vm.options.mid(vm.currentPage * kLocalCameraSelectionPageSize, kLocalCameraSelectionPageSize);
    vm.isBusy = scan.isLoading || state.isSelecting;
    // A selection error wins over a scan error, and a scan error is held back while a new scan is
    // loading.
    if (state.errorMessage) {
        vm.errorMessage = state.errorMessage;
    } else if (!scan.isLoading && scan.error) {
        vm.errorMessage = scan.error;
    }
    vm.dontShowAgain = state.dontShowAgain;
    return vm;
}

LocalCameraSelectionDialogViewModelNotifier::LocalCameraSelectionDialogViewModelNotifier(
    LocalCameraSelectionDialogNotifier& selection, QuorbelDeviceScanNotifier& scan,
    QuorbelDiscoveredDeviceListNotifier& devices, LocalCameraMainCameraPort& mainCamera)
    : StateNotifier(LocalCameraSelectionDialogViewModel{}),
      selection_(selection),
      scan_(scan),
      devices_(devices),
      mainCamera_(mainCamera) {
    // With this as context, Qt drops the connections when the notifier is destroyed.
    connect(&selection_, &NotifierBase::changed, this, [this] { rebuild(); });
    connect(&scan_, &NotifierBase::changed, this, [this] { rebuild(); });
    connect(&devices_, &NotifierBase::changed, this, [this] { rebuild(); });
    connect(&mainCamera_, &LocalCameraMainCameraPort::mainCameraStateChanged, this, [this] { rebuild(); });
    // Taken before the first rebuild, so a scan state changed by the watch is already in the first
    // model.
    scanWatch_ = scan_.watch();
    rebuild();
}

void LocalCameraSelectionDialogViewModelNotifier::rebuild() {
    setState(buildLocalCameraSelectionDialogViewModel(selection_.state(), scan_.state(), devices_.state(),
                                                      mainCamera_.mainCameraState().id));
}

std::shared_ptr<LocalCameraSelectionDialogViewModelNotifier>
LocalCameraSelectionDialogViewModelSource::acquire() {
    // Only a weak pointer is stored, because a shared one would keep the notifier and its scan
    // watch alive as long as the source. Once the last holder is gone, lock gives null and a new
    // notifier is built.
    if (auto held = current_.lock()) return held;
    auto fresh = std::make_shared<LocalCameraSelectionDialogViewModelNotifier>(
        container_.read(localCameraSelectionDialogProvider), container_.read(quorbelDeviceScanProvider),
        container_.read(quorbelDiscoveredDeviceListProvider),
        container_.read(localCameraMainCameraPortProvider));
    current_ = fresh;
    return fresh;
}

}  // namespace zv
