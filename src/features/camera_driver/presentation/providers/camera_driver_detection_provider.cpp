/*
 * Keeps the platform detection's state up to date for its watchers. A change of developer mode,
 * demo platform or demo board family calls refresh, which numbers a new run, publishes loading and
 * starts a detached coroutine. That coroutine turns the outcome into a state and hands it to
 * finish, which accepts it only if its number is still the newest. The host shares one notifier
 * among its watchers and makes another once the last handle is gone.
 */
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"

#include <exception>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"

namespace zv {

namespace {

// Takes the notifier as a QPointer because it may be destroyed while the detection is awaited. The
// use case is a plain pointer and must outlive the run.
QCoro::Task<> runCameraDriverDetection(QPointer<CameraDriverDetectionNotifier> notifier,
                                       const DetectCameraDriverPlatform* detect, int run,
                                       RaspberryPiBoardFamily boardFamily, CameraDriverDemoPlatform platform,
                                       bool developerMode) {
    // Starts from a fresh state, so an error replaces an earlier result and a result clears an
    // earlier error.
    CameraDriverDetectionState state;
    state.loading = false;
    try {
        auto detecting = (*detect)(boardFamily, platform, developerMode);
        const CameraDriverDetectionResult result = co_await std::move(detecting);
        state.result = result;
    } catch (const AppError& e) {
        state.error = e.toText();
    } catch (const std::exception& e) {
        state.error = QString::fromUtf8(e.what());
    }
    // Null when the notifier has gone meanwhile; the answer is then dropped.
    if (notifier) notifier->finish(run, std::move(state));
}

}  // namespace

const Provider<CameraDriverDemoPlatformNotifier> cameraDriverDemoPlatformProvider{
    [](ProviderContainer&) { return std::make_unique<CameraDriverDemoPlatformNotifier>(); },
    "cameraDriverDemoPlatformProvider"};

const Provider<RaspberryPiDriverDemoBoardFamilyNotifier> raspberryPiDriverDemoBoardFamilyProvider{
    [](ProviderContainer&) { return std::make_unique<RaspberryPiDriverDemoBoardFamilyNotifier>(); },
    "raspberryPiDriverDemoBoardFamilyProvider"};

const Provider<CameraDriverDetectionHost> cameraDriverDetectionProvider{
    [](ProviderContainer& c) { return std::make_unique<CameraDriverDetectionHost>(c); },
    "cameraDriverDetectionProvider"};

CameraDriverDetectionNotifier::CameraDriverDetectionNotifier(
    const DetectCameraDriverPlatform& detect, CameraDriverDeveloperModeNotifier& developerMode,
    CameraDriverDemoPlatformNotifier& demoPlatform, RaspberryPiDriverDemoBoardFamilyNotifier& demoBoardFamily)
    : ReplacingStateNotifier(CameraDriverDetectionState{}),
      detect_(detect),
      developerMode_(developerMode),
      demoPlatform_(demoPlatform),
      demoBoardFamily_(demoBoardFamily) {
    // Passing this as context ends the connections when the notifier is destroyed, though the
    // three inputs live on.
    for (NotifierBase* input :
         {static_cast<NotifierBase*>(&developerMode_), static_cast<NotifierBase*>(&demoPlatform_),
          static_cast<NotifierBase*>(&demoBoardFamily_)}) {
        connect(input, &NotifierBase::changed, this, [this] { refresh(); });
    }
    refresh();
}

// May be called while a run is under way: the older run is not stopped, its answer is just
// ignored.
void CameraDriverDetectionNotifier::refresh() {
    const int run = ++run_;
    // Copies the current state, so the previous result or error stays readable while loading is
    // true.
    CameraDriverDetectionState loading = state();
    loading.loading = true;
    // Loading is published before the run starts. A QCoro task begins at once and could finish
    // without suspending, and loading would then overwrite its answer.
    setState(std::move(loading));
    RaspberryPiBoardFamily family = demoBoardFamily_.state();
    if (family == RaspberryPiBoardFamily::unknown) family = RaspberryPiBoardFamily::pi5;
    // The task is not kept; the coroutine carries on by itself and reports through finish.
    runCameraDriverDetection(QPointer<CameraDriverDetectionNotifier>(this), &detect_, run, family,
                             demoPlatform_.state(), developerMode_.state());
}

void CameraDriverDetectionNotifier::finish(int run, CameraDriverDetectionState state) {
    // If run 1 is pending when a setting changes, run_ becomes 2; run 1's answer then fails this
    // test and only run 2's is shown.
    if (run != run_) return;
    setState(std::move(state));
}

std::shared_ptr<CameraDriverDetectionNotifier> CameraDriverDetectionHost::watch() {
    // Taking a shared handle and testing it in one step keeps the notifier alive for the caller.
    if (auto live = live_.lock()) return live;
    auto made = std::make_shared<CameraDriverDetectionNotifier>(
        container_.read(detectCameraDriverPlatformProvider),
        container_.read(cameraDriverDeveloperModeProvider), container_.read(cameraDriverDemoPlatformProvider),
        container_.read(raspberryPiDriverDemoBoardFamilyProvider));
    // Only a weak handle stays here; a shared one would keep the detection alive after its last
    // watcher left.
    live_ = made;
    return made;
}

}  // namespace zv
