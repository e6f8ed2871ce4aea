#include "features/local_camera/data/services/local_camera_main_session_cleanup.h"

namespace zv {

QCoro::Task<> LocalCameraMainSessionCleanup::cleanupMainLocalSession() {
    // The guard, store and factory are held by this object, which the registration keeps alive
    // for as long as the clean-up runs.
    co_await guard_->runExclusive([this](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
        co_await orchestrator_->stopAll();
        auto taken = store_->takeMainLocalSession();
        if (taken) co_await factory_->releaseMainSession(taken->session(), LocalCameraStreamStopReason::sessionReleased);
    });
}

}  // namespace zv
