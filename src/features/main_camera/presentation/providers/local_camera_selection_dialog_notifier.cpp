/*
 * Runs the state behind the local camera selection dialog: the page shown, the "don't show again"
 * choice and the selection in progress. The preference is loaded from the event loop after
 * construction, and the store is opened only when first needed. A selection goes through the main
 * camera port, and its result is read from the port's state afterwards, because a failed selection
 * normally shows there and not as an exception.
 */
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"

#include <exception>

#include <QPointer>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"

namespace zv {

namespace {
const QString kSelectionNotifierTag = QStringLiteral("LocalCameraSelectionDialogNotifier");
}

// Rounds up: with a page size of 4, 9 devices give (9 + 3) / 4 = 3 pages. An empty list still has
// one page, so page 0 is valid.
int localCameraSelectionTotalPages(int deviceCount) {
    if (deviceCount <= 0) return 1;
    return (deviceCount + kLocalCameraSelectionPageSize - 1) / kLocalCameraSelectionPageSize;
}

LocalCameraSelectionDialogNotifier::LocalCameraSelectionDialogNotifier(
    StoreOpener openStore, QuorbelDeviceScanNotifier& scan, QuorbelDiscoveredDeviceListNotifier& devices,
    LocalCameraMainCameraPort& mainCamera)
    : StateNotifier(LocalCameraSelectionState{}),
      openStore_(std::move(openStore)),
      scan_(scan),
      devices_(devices),
      mainCamera_(mainCamera) {
    // Not waited for: readers see isPreferenceInitialized false until it has run.
    QTimer::singleShot(0, this, [this] { loadPreference(); });
}

// Null when there is no opener. If opening throws, nothing is remembered and the next call tries
// again.
PreferenceStore* LocalCameraSelectionDialogNotifier::store() {
    if (!store_ && openStore_) store_ = &openStore_();
    return store_;
}

void LocalCameraSelectionDialogNotifier::loadPreference() {
    auto next = state();
    try {
        PreferenceStore* preferences = store();
        // The stored flag means "show", the opposite of dontShowAgain. A missing value or store
        // counts as show, so dontShowAgain becomes false.
        const bool show =
            preferences ? preferences->getBool(QString::fromLatin1(kPreferenceKey)).value_or(true) : true;
        // A choice made before the store answered wins over the stored one.
        if (!toggled_) next.dontShowAgain = !show;
    } catch (...) {
        devLogError(QStringLiteral("Failed to load local camera selection dialog preference"),
                    kSelectionNotifierTag, errorText(std::current_exception()));
    }
    // Set after a failed load too, so that readers waiting for it go on with the default.
    next.isPreferenceInitialized = true;
    setState(next);
}

// The choice takes effect in the state first; if saving fails it is logged and the choice still
// holds for this notifier.
QCoro::Task<void> LocalCameraSelectionDialogNotifier::toggleDontShowAgain(bool value) {
    toggled_ = true;
    auto next = state();
    next.dontShowAgain = value;
    setState(next);
    bool saved = false;
    QString why;
    try {
        PreferenceStore* preferences = store();
        // Stored inverted to match loadPreference: choosing true writes false, which the next load
        // turns back into true.
        saved = preferences && preferences->setBool(QString::fromLatin1(kPreferenceKey), !value);
        if (!saved) why = QStringLiteral("the preference store did not accept the value");
    } catch (...) {
        why = errorText(std::current_exception());
    }
    if (!saved) {
        devLogError(QStringLiteral("Failed to save local camera selection dialog preference"),
                    kSelectionNotifierTag, why);
    }
    co_return;
}

void LocalCameraSelectionDialogNotifier::goToNextPage() {
    const int total = localCameraSelectionTotalPages(static_cast<int>(devices_.state().size()));
    // Pages count from 0, so with 3 pages the last is 2 and a call there changes nothing.
    if (state().currentPage >= total - 1) return;
    auto next = state();
    ++next.currentPage;
    setState(next);
}

void LocalCameraSelectionDialogNotifier::goToPreviousPage() {
    if (state().currentPage <= 0) return;
    auto next = state();
    --next.currentPage;
    setState(next);
}

QCoro::Task<bool> LocalCameraSelectionDialogNotifier::selectLocalDevice(QString devicePath) {
    bool known = false;
    // Checked against the current list because the device may have vanished since the dialog drew
    // it; an unknown path never reaches the main camera.
    for (const auto& device : devices_.state()) {
        if (device.devicePath == devicePath) {
            known = true;
            break;
        }
    }
    if (!known) {
        setState(state().withErrorMessage(QStringLiteral("Selected camera is no longer available.")));
        co_return false;
    }
    auto selecting = state().withoutErrorMessage();
    selecting.isSelecting = true;
    setState(selecting);

    // The notifier may be destroyed while the selection is awaited, so no member may be touched
    // after that without checking this pointer.
    QPointer<LocalCameraSelectionDialogNotifier> self(this);
    std::optional<QString> failure;
    try {
        auto selection = mainCamera_.selectCamera(devicePath);
        co_await std::move(selection);
        if (!self) co_return false;
        const MainCameraState camera = mainCamera_.mainCameraState();
        // The id is compared as well, since a different camera may be the selected one by the time
        // this resumes.
        if (camera.status == MainCameraSelectionStatus::selected && camera.id == devicePath) {
            auto done = state().withoutErrorMessage();
            done.isSelecting = false;
            setState(done);
            co_return true;
        }
        auto failed = state().withErrorMessage(
            camera.errorMessage.value_or(QStringLiteral("Selected camera did not become active.")));
        failed.isSelecting = false;
        setState(failed);
        co_return false;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Logged before the pointer check, so the failure is recorded even when the notifier is gone;
    // logging needs no member.
    devLogError(QStringLiteral("Failed to select local camera"), kSelectionNotifierTag, failure);
    if (!self) co_return false;
    auto failed = state().withErrorMessage(failure);
    failed.isSelecting = false;
    setState(failed);
    co_return false;
}

// Does not wait for the rescan; new devices show up through the device list.
QCoro::Task<void> LocalCameraSelectionDialogNotifier::refresh() {
    scan_.invalidate();
    co_return;
}

// The preference store is read from the container only when the lambda is first called, while the
// other three are read right here.
std::unique_ptr<LocalCameraSelectionDialogNotifier> createLocalCameraSelectionDialogNotifier(
    ProviderContainer& c) {
    // The container outlives every provider it holds.
    return std::make_unique<LocalCameraSelectionDialogNotifier>(
        [&c]() -> PreferenceStore& { return c.read(preferenceStoreProvider); },
        c.read(quorbelDeviceScanProvider), c.read(quorbelDiscoveredDeviceListProvider),
        c.read(localCameraMainCameraPortProvider));
}

}  // namespace zv
