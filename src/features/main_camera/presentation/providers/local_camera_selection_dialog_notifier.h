#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

class LocalCameraMainCameraPort;
class PreferenceStore;
class QuorbelDeviceScanNotifier;
class QuorbelDiscoveredDeviceListNotifier;

// The start-up selection dialog's own state; it lives for the run, so the page, the don't-show
// choice and a selection error survive closing the dialog.
struct LocalCameraSelectionState {
    int currentPage = 0;
    bool dontShowAgain = false;
    bool isPreferenceInitialized = false;
    bool isSelecting = false;
    std::optional<QString> errorMessage;

    // Copies keep errorMessage; these two are the explicit "set" and "clear".
    LocalCameraSelectionState withErrorMessage(std::optional<QString> message) const {
        auto copy = *this;
        copy.errorMessage = std::move(message);
        return copy;
    }
    LocalCameraSelectionState withoutErrorMessage() const { return withErrorMessage(std::nullopt); }

    friend bool operator==(const LocalCameraSelectionState&, const LocalCameraSelectionState&) = default;
};

// Cameras per page of the selection dialog.
inline constexpr int kLocalCameraSelectionPageSize = 8;
// ceil(count / 8), and one page when there is no camera.
int localCameraSelectionTotalPages(int deviceCount);

class LocalCameraSelectionDialogNotifier : public StateNotifier<LocalCameraSelectionState> {
public:
    static constexpr const char* kPreferenceKey = "show_camera_selection_dialog";

    // Opening the store may throw; the notifier keeps the store (a whole-run one) once it has one.
    using StoreOpener = std::function<PreferenceStore&()>;

    LocalCameraSelectionDialogNotifier(StoreOpener openStore, QuorbelDeviceScanNotifier& scan,
                                       QuorbelDiscoveredDeviceListNotifier& devices,
                                       LocalCameraMainCameraPort& mainCamera);

    // Takes effect at once; the preference is written afterwards. A failed write is logged and the
    // choice still holds for the run.
    QCoro::Task<void> toggleDontShowAgain(bool value);
    void goToNextPage();
    void goToPreviousPage();
    // True once devicePath is the selected main camera; otherwise the reason is in errorMessage.
    QCoro::Task<bool> selectLocalDevice(QString devicePath);
    // Starts a fresh discovery.
    QCoro::Task<void> refresh();

private:
    void loadPreference();
    // None without an opener.
    PreferenceStore* store();

    StoreOpener openStore_;
    PreferenceStore* store_ = nullptr;
    QuorbelDeviceScanNotifier& scan_;
    QuorbelDiscoveredDeviceListNotifier& devices_;
    LocalCameraMainCameraPort& mainCamera_;
    bool toggled_ = false;
};

std::unique_ptr<LocalCameraSelectionDialogNotifier> createLocalCameraSelectionDialogNotifier(
    ProviderContainer& c);

inline const Provider<LocalCameraSelectionDialogNotifier> localCameraSelectionDialogProvider{
    createLocalCameraSelectionDialogNotifier, "localCameraSelectionDialogProvider"};

}  // namespace zv
