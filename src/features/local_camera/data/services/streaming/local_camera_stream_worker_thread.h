#pragma once

#include <memory>
#include <thread>

#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"

namespace zv {

// The handle of one background worker thread. Terminating sets the worker's stop flag and waits a
// short while for it to end; a worker still blocked in a grab is let go and ends on its own when
// the grab returns, without grabbing again.
class LocalCameraStreamWorkerThread {
public:
    static std::unique_ptr<LocalCameraStreamWorkerThread> spawn(LocalCameraUiSendPort uiSendPort,
                                                                LocalCameraStreamIsolateOptions options);
    ~LocalCameraStreamWorkerThread();
    LocalCameraStreamWorkerThread(const LocalCameraStreamWorkerThread&) = delete;
    LocalCameraStreamWorkerThread& operator=(const LocalCameraStreamWorkerThread&) = delete;

    // Answers whether the thread ended within joinLimitMs.
    bool terminate(int joinLimitMs);

    // Worker threads of the whole process that have not ended yet.
    static int running();

private:
    LocalCameraStreamWorkerThread() = default;
    // shared: a thread let go still holds it until it ends
    std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline_;
    std::thread thread_;
};

}  // namespace zv
