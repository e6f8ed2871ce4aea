#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include <QTimer>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

// Hands frame rates and stream errors to the stream's owner, by slot key. A stream from which no
// frame rate came for stallMs (a grab stuck in the driver posts nothing) is reported at 0 once,
// so that the owner does not go on showing the last rate.
class CallbackFrameSink : public LocalCameraFrameSink {
public:
    using OnError = std::function<void(int slotKey, int errorCode)>;
    using OnFrameStats = std::function<void(int slotKey, double fps)>;
    // An error handler the stream waits for before it goes on (it may stop the stream itself).
    using AwaitedOnError = std::function<QCoro::Task<>(int slotKey, int errorCode)>;
    struct AwaitErrors {};
    static constexpr int kDefaultStallMs = 1000;

    CallbackFrameSink(OnError onError, OnFrameStats onFrameStats, int stallMs = kDefaultStallMs);
    CallbackFrameSink(AwaitErrors, AwaitedOnError onError, OnFrameStats onFrameStats,
                      int stallMs = kDefaultStallMs);
    ~CallbackFrameSink() override;
    CallbackFrameSink(const CallbackFrameSink&) = delete;
    CallbackFrameSink& operator=(const CallbackFrameSink&) = delete;

    // The key's slot index, or a hash of its id for keys without one.
    static int slotKey(const LocalCameraStreamKey& key);

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

private:
    void watchForStall(const LocalCameraStreamKey& key);

    OnError onError_;
    AwaitedOnError awaitedOnError_;
    OnFrameStats onFrameStats_;
    int stallMs_;
    std::unordered_map<LocalCameraStreamKey, std::unique_ptr<QTimer>> stallTimers_;
};

}  // namespace zv
