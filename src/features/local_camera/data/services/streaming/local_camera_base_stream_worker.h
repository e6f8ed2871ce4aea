#pragma once

#include <functional>
#include <memory>

#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_ports.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_worker.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_worker_thread.h"

namespace zv {

class ZantriCameraFrameLibrary;

struct LocalCameraBaseStreamWorkerOptions {
    int stopTimeoutMs = 3000;
    // How long a terminated worker may take to end before it is let go.
    int terminateJoinMs = 100;
    const ZantriCameraFrameLibrary* library = nullptr;  // none: the SDK's library
    LocalCameraStreamFpsCalculator::Now now;            // none: the system clock
};

class LocalCameraBaseStreamWorker : public LocalCameraStreamWorker {
    Q_OBJECT
public:
    LocalCameraBaseStreamWorker(LocalCameraStreamRequest request, std::function<void()> onStopped,
                                LocalCameraBaseStreamWorkerOptions options = {}, QObject* parent = nullptr);
    ~LocalCameraBaseStreamWorker() override;

    const LocalCameraStreamRequest& request() const override { return request_; }
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    void requestRegularFrame() override;
    void dispose() override;

private:
    void onPortItem(const LocalCameraStreamPortItem& item);
    void handleMessage(const LocalCameraStreamIsolateMessage& message);
    void cleanup();
    void publish(std::shared_ptr<const LocalCameraStreamEvent> event);

    LocalCameraStreamRequest request_;
    std::function<void()> onStopped_;
    LocalCameraBaseStreamWorkerOptions options_;
    std::unique_ptr<LocalCameraStreamWorkerThread> worker_;
    // shared: the port's listener and the worker thread's sends hold them past this worker's calls
    std::shared_ptr<LocalCameraUiReceivePort> receivePort_;
    std::shared_ptr<LocalCameraWorkerInbox> workerSendPort_;
    // shared: a start or stop still waiting keeps its signal when the worker is disposed meanwhile
    std::shared_ptr<LocalCameraOneShot> ready_;
    std::shared_ptr<LocalCameraOneShot> stopCompleter_;
    bool stopping_ = false;
    bool cleanedUp_ = false;
    bool disposed_ = false;
    // This start's DMA frames not yet given back (shared with its worker thread and the leases).
    std::shared_ptr<std::atomic<int>> dmaFramesOut_;
};

}  // namespace zv
