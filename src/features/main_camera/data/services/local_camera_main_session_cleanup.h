#pragma once

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

// Closes the main camera when the application exits.
class LocalCameraMainSessionCleanup {
public:
    // Time the exit clean-up may take: it queues behind whatever main-camera operation is running
    // (a camera open waits up to 15 s), then stops the stream workers (up to 3 s each) and closes
    // the camera. The common 800 ms per clean-up would leave the camera open.
    static constexpr int kDefaultTimeoutMs = 20000;

    LocalCameraMainSessionCleanup(LocalCameraMainSessionFactory& factory, LocalCameraMainSessionStore& store,
                                  MainCameraLifecycleGuard& guard,
                                  LocalCameraStreamOrchestrator& orchestrator,
                                  int timeoutMs = kDefaultTimeoutMs)
        : factory_(factory),
          store_(store),
          guard_(guard),
          orchestrator_(orchestrator),
          timeoutMs_(timeoutMs) {}

    // Inside the lifecycle guard: every stream stops, then the stored session is released.
    QCoro::Task<> cleanupMainLocalSession();
    int timeoutMs() const { return timeoutMs_; }

private:
    QCoro::Task<> stopAndRelease();

    LocalCameraMainSessionFactory& factory_;
    LocalCameraMainSessionStore& store_;
    MainCameraLifecycleGuard& guard_;
    LocalCameraStreamOrchestrator& orchestrator_;
    int timeoutMs_;
};

}  // namespace zv
