#include "features/main_camera/data/services/local_camera_main_session_cleanup.h"

namespace zv {

QCoro::Task<> LocalCameraMainSessionCleanup::cleanupMainLocalSession() {
    // The exit clean-up runs before the container, and with it this object, is disposed.
    auto exclusive =
        guard_.runExclusive([this](const MainCameraLifecycleOwnership&) { return stopAndRelease(); });
    co_await std::move(exclusive);
}

QCoro::Task<> LocalCameraMainSessionCleanup::stopAndRelease() {
    auto stopped = orchestrator_.stopAll();
    co_await std::move(stopped);
    auto taken = store_.takeMainLocalSession();
    if (!taken) co_return;
    const auto session = taken->session();
    auto released = factory_.releaseMainSession(session, LocalCameraStreamStopReason::sessionReleased);
    co_await std::move(released);
}

}  // namespace zv
