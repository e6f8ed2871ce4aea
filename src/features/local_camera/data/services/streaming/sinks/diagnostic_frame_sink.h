/*
 * Declares a sink that owns a frame dump and keeps the request of each started stream to go with
 * its frames.
 */
#pragma once

#include <unordered_map>

#include "features/local_camera/data/services/streaming/local_camera_frame_dump.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

// Writes raw frame dumps when they are asked for; never consumes a frame.
class DiagnosticFrameSink : public LocalCameraFrameSink {
public:
    explicit DiagnosticFrameSink(LocalCameraFrameDump::Now now = {}) : dump_(std::move(now)) {}

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

    // Read-only view; the dump itself is driven from onFrame.
    const LocalCameraFrameDump& dump() const { return dump_; }

private:
    LocalCameraFrameDump dump_;
    // Filled by onStart and cleared by onStop, per stream. A frame whose key has no entry here is
    // not offered to the dump.
    std::unordered_map<LocalCameraStreamKey, LocalCameraStreamRequest> requests_;
};

}  // namespace zv
