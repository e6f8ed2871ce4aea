#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"

namespace zv {

// Traces every DMA descriptor hand-over when QZ_TRACE_DMA_FD_LIFECYCLE is "1" (read at every call).
class LocalCameraDmaFdLifecycleLogger {
public:
    static constexpr const char* kVariable = "QZ_TRACE_DMA_FD_LIFECYCLE";

    std::int64_t nextFrameSequence() { return ++frameSequence_; }
    void log(std::int64_t dmaFd, const QString& event, const LocalCameraStreamRequest& request,
             std::int64_t result, std::optional<std::int64_t> frameSequence = std::nullopt) const;

private:
    std::int64_t frameSequence_ = 0;
};

}  // namespace zv
