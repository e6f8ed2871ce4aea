/*
 * Feeds the installer dialog two states: the detected board and the supported-platform cards. The
 * first follows the detection notifier and maps its state on every change. The second loads both
 * catalogs in a detached coroutine that reports back through finish. Each comes from a host whose
 * watch hands out a shared handle, and the installer state in turn holds a handle on the
 * detection.
 */
#include "features/camera_driver/presentation/providers/camera_driver_installer_providers.h"

#include <exception>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"

namespace zv {

namespace {

// A catalog whose load fails counts as none; the failure goes no further.
QCoro::Task<std::optional<DriverCatalog>> loadCardCatalog(const LoadDriverCatalog* load,
                                                          OnlineDriverFamily family) {
    // The await is inside the try, as a failed load throws there. Turning it into an empty
    // optional here lets one family fail without losing the other's card.
    try {
        auto loading = (*load)(family);
        DriverCatalog catalog = co_await std::move(loading);
        co_return catalog;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Runs detached from the notifier's constructor, so the notifier may be gone before the catalogs
// arrive; the use case must outlive the load.
QCoro::Task<> loadPlatformCards(QPointer<CameraDriverPlatformCardsNotifier> notifier,
                                const LoadDriverCatalog* load) {
    // Both requests are under way before either answer is awaited.
    auto nvidiaLoad = loadCardCatalog(load, OnlineDriverFamily::nvidia);
    auto piLoad = loadCardCatalog(load, OnlineDriverFamily::raspberryPi);
    // The order of the awaits does not matter for the result, as the cards are built only after
    // both have ended.
    const std::optional<DriverCatalog> nvidia = co_await std::move(nvidiaLoad);
    const std::optional<DriverCatalog> pi = co_await std::move(piLoad);
    // Tested after the last await, since the notifier can be destroyed during either one. Nothing
    // suspends between here and finish.
    if (!notifier) co_return;
    try {
        // Failed loads arrive here as empty optionals, so the catch below is for an exception
        // while the cards are built or published.
        notifier->finish(
            CameraDriverPlatformCardsLoaded{cameraDriverSupportedPlatformCardsFromCatalogs(nvidia, pi)});
    } catch (const std::exception&) {
        notifier->finish(CameraDriverPlatformCardsError{});
    }
}

}  // namespace

// The base starts as loading, and the detection handle is stored before it is used to connect.
CameraDriverInstallerStateNotifier::CameraDriverInstallerStateNotifier(
    std::shared_ptr<CameraDriverDetectionNotifier> detection)
    : StateNotifier(CameraDriverInstallerLoading{}), detection_(std::move(detection)) {
    connect(detection_.get(), &NotifierBase::changed, this, [this] { follow(); });
    // The detection may already be finished when this notifier joins it, and no further change
    // would then come, so the current state is read once by hand.
    follow();
}

void CameraDriverInstallerStateNotifier::follow() {
    const CameraDriverDetectionState& d = detection_->state();
    // Loading is tested first because a refresh keeps the previous result in place. With loading
    // true and an old board still in result, testing result first would go on showing that board.
    if (d.loading) {
        setState(CameraDriverInstallerLoading{});
    } else if (d.result) {
        setState(CameraDriverInstallerLoaded{CameraDriverInstallerViewModel::fromDetection(*d.result)});
    } else {
        // Reached with neither loading nor a result. The detection's error text is not passed on.
        setState(CameraDriverInstallerError{});
    }
}

CameraDriverPlatformCardsNotifier::CameraDriverPlatformCardsNotifier(const LoadDriverCatalog& load)
    : StateNotifier(CameraDriverPlatformCardsLoading{}) {
    (void)loadPlatformCards(QPointer<CameraDriverPlatformCardsNotifier>(this), &load);
}

// The detection's handle is passed straight into the new notifier and not kept by this host, so
// dropping the installer state also lets go of the detection.
std::shared_ptr<CameraDriverInstallerStateNotifier> CameraDriverInstallerStateHost::watch() {
    return live_.watch([this] {
        return std::make_shared<CameraDriverInstallerStateNotifier>(
            container_.read(cameraDriverDetectionProvider).watch());
    });
}

// Needs no detection handle: the cards depend on the catalogs alone, so a change of the demo
// settings does not reload them.
std::shared_ptr<CameraDriverPlatformCardsNotifier> CameraDriverPlatformCardsHost::watch() {
    return live_.watch([this] {
        return std::make_shared<CameraDriverPlatformCardsNotifier>(
            container_.read(loadDriverCatalogProvider));
    });
}

const Provider<CameraDriverInstallerStateHost> cameraDriverInstallerStateProvider{
    [](ProviderContainer& c) { return std::make_unique<CameraDriverInstallerStateHost>(c); },
    "cameraDriverInstallerStateProvider"};

const Provider<CameraDriverPlatformCardsHost> cameraDriverSupportedPlatformCardsStateProvider{
    [](ProviderContainer& c) { return std::make_unique<CameraDriverPlatformCardsHost>(c); },
    "cameraDriverSupportedPlatformCardsStateProvider"};

}  // namespace zv
