#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"

namespace zv {

class LocalCameraMainCameraPort;
class LocalCameraSelectionDialogNotifier;
class QuorbelDeviceScanNotifier;
class QuorbelDiscoveredDeviceListNotifier;
struct LocalCameraSelectionState;
struct QuorbelDeviceScanState;
struct QuorbelDiscoveredDevice;

// One cell of the selection grid; a placeholder fills the rest of the last page.
struct LocalCameraSelectionOptionViewModel {
    int index = -1;
    QString name;
    // Empty when the device path reads like the name.
    QString displayId;
    QString devicePath;
    bool isSelected = false;
    bool isPlaceholder = true;

    static LocalCameraSelectionOptionViewModel placeholder() { return {}; }
    friend bool operator==(const LocalCameraSelectionOptionViewModel&,
                           const LocalCameraSelectionOptionViewModel&) = default;
};

struct LocalCameraSelectionDialogViewModel {
    QList<LocalCameraSelectionOptionViewModel> options;
    QList<LocalCameraSelectionOptionViewModel> pageOptions;
    // The stored page clamped to the pages there are; the stored page itself is not lowered.
    int currentPage = 0;
    int totalPages = 1;
    // Discovery has no result yet (also while it reloads a known list), or a selection runs.
    bool isBusy = true;
    std::optional<QString> errorMessage;
    bool dontShowAgain = false;

    bool hasOptions() const { return !options.isEmpty(); }
    friend bool operator==(const LocalCameraSelectionDialogViewModel&,
                           const LocalCameraSelectionDialogViewModel&) = default;
};

LocalCameraSelectionDialogViewModel buildLocalCameraSelectionDialogViewModel(
    const LocalCameraSelectionState& state, const QuorbelDeviceScanState& scan,
    const QList<QuorbelDiscoveredDevice>& devices, const std::optional<QString>& mainCameraId);

// Rebuilt whenever the selection state, the scan, the device list or the main camera changes.
// While it exists it watches the scan, so discovery polls.
class LocalCameraSelectionDialogViewModelNotifier
    : public StateNotifier<LocalCameraSelectionDialogViewModel> {
public:
    LocalCameraSelectionDialogViewModelNotifier(LocalCameraSelectionDialogNotifier& selection,
                                                QuorbelDeviceScanNotifier& scan,
                                                QuorbelDiscoveredDeviceListNotifier& devices,
                                                LocalCameraMainCameraPort& mainCamera);

private:
    void rebuild();

    LocalCameraSelectionDialogNotifier& selection_;
    QuorbelDeviceScanNotifier& scan_;
    QuorbelDiscoveredDeviceListNotifier& devices_;
    LocalCameraMainCameraPort& mainCamera_;
    WatchToken scanWatch_;
};

// Hands out the one view model while some dialog holds it; released with the last holder.
class LocalCameraSelectionDialogViewModelSource {
public:
    explicit LocalCameraSelectionDialogViewModelSource(ProviderContainer& container)
        : container_(container) {}
    // shared: the dialogs that show it hold it together, and the last one to go ends it
    std::shared_ptr<LocalCameraSelectionDialogViewModelNotifier> acquire();
    bool isHeld() const { return !current_.expired(); }

private:
    ProviderContainer& container_;
    std::weak_ptr<LocalCameraSelectionDialogViewModelNotifier> current_;
};

inline const Provider<LocalCameraSelectionDialogViewModelSource> localCameraSelectionDialogViewModelProvider{
    [](ProviderContainer& c) { return std::make_unique<LocalCameraSelectionDialogViewModelSource>(c); },
    "localCameraSelectionDialogViewModelProvider"};

}  // namespace zv
