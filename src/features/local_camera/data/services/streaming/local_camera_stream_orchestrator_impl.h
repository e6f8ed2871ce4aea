#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>

#include <QObject>

#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_worker.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

// Makes the worker of one stream start; onStopped runs when the worker ended by itself or was stopped.
using LocalCameraStreamWorkerFactory = std::function<std::unique_ptr<LocalCameraStreamWorker>(
    const LocalCameraStreamRequest& request, std::function<void()> onStopped)>;

// UI thread only.
class LocalCameraStreamOrchestratorImpl : public QObject, public LocalCameraStreamOrchestrator {
    Q_OBJECT
public:
    // Without a factory every stream gets a LocalCameraBaseStreamWorker.
    explicit LocalCameraStreamOrchestratorImpl(LocalCameraStreamWorkerFactory workerFactory = {},
                                               QObject* parent = nullptr);
    ~LocalCameraStreamOrchestratorImpl() override;

    QCoro::Task<> start(LocalCameraStreamRequest request, LocalCameraFrameSinkList sinks) override;
    QCoro::Task<> stop(LocalCameraStreamKey key) override;
    QCoro::Task<> stopAll() override;
    QCoro::Task<> stopByDevicePath(QString devicePath) override;
    bool isStreaming(const LocalCameraStreamKey& key) const override;
    QCoro::Task<> dispose() override;
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey key, bool prefer) override;
    void requestRegularFrame(const LocalCameraStreamKey& key) override;

    // Frames a sink did not get because it was still busy with the key's previous frame (all
    // starts of the key together).
    std::int64_t droppedFrameCount(const LocalCameraStreamKey& key) const;

private:
    struct Runtime;
    struct PendingStop {
        LocalCameraOneShot done;
        std::exception_ptr error;
    };
    using Operation = std::function<QCoro::Task<>(LocalCameraFrameSink&)>;

    std::uint64_t generation(const LocalCameraStreamKey& key) const;
    QCoro::Task<> startFrom(LocalCameraStreamRequest request, LocalCameraFrameSinkList sinks,
                            std::uint64_t generation);
    QCoro::Task<> stopActive(LocalCameraStreamKey key);
    QCoro::Task<> stopKeys(std::function<bool(const LocalCameraStreamKey&)> matches);
    QCoro::Task<> stopRuntime(std::shared_ptr<Runtime> runtime);
    void removeWorker(const std::shared_ptr<Runtime>& runtime);
    void onWorkerEvent(const std::shared_ptr<Runtime>& runtime,
                       const std::shared_ptr<const LocalCameraStreamEvent>& event);
    QCoro::Task<> handleStarted(std::shared_ptr<Runtime> runtime);
    QCoro::Task<> handleFrame(std::shared_ptr<Runtime> runtime,
                              std::shared_ptr<const LocalCameraFramePacket> packet);
    QCoro::Task<> handleError(std::shared_ptr<Runtime> runtime,
                              std::shared_ptr<const LocalCameraStreamErrorEvent> event);
    QCoro::Task<> notifyStop(std::shared_ptr<Runtime> runtime);
    QCoro::Task<> runPass(std::shared_ptr<Runtime> runtime, Operation operation, bool reportFatalFailure,
                          bool stopOnFatalFailure, const LocalCameraFramePacket* frame = nullptr);

    LocalCameraStreamWorkerFactory workerFactory_;
    // shared: a stream's event passes and its stop hold its runtime after it leaves the map
    std::unordered_map<LocalCameraStreamKey, std::shared_ptr<Runtime>> runtimes_;
    // shared: every stop of the same key waits on the one that runs
    std::unordered_map<LocalCameraStreamKey, std::shared_ptr<PendingStop>> pendingStops_;
    std::unordered_map<LocalCameraStreamKey, std::uint64_t> stopIntentGenerations_;
    std::unordered_map<LocalCameraStreamKey, std::int64_t> droppedFrames_;
    // shared: detached event handling checks it before touching the orchestrator again
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
