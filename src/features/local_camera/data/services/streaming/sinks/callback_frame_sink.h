#pragma once

#include <cstdint>
#include <functional>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

// Hands frame rates and stream errors to the stream's owner, by slot key.
class CallbackFrameSink : public LocalCameraFrameSink {
public:
    using OnError = std::function<void(int slotKey, int errorCode)>;
    using OnFrameStats = std::function<void(int slotKey, double fps)>;

    CallbackFrameSink(OnError onError, OnFrameStats onFrameStats)
        : onError_(std::move(onError)), onFrameStats_(std::move(onFrameStats)) {}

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
    OnError onError_;
    OnFrameStats onFrameStats_;
};

}  // namespace zv
