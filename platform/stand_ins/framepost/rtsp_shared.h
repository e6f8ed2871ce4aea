// What a stream's owner (the plug-in) and its decoder (libframepost_rtsp.so, which holds FFmpeg and
// is opened with the first stream) share. Both are built from this header in the same build.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "rtsp_stream.h"

namespace zv::framepost {

struct RtspStream::Shared {
    std::string uri;
    int width = 0;
    int height = 0;
    RtspLimits limits;
    Sink sink;
    Opened opened;

    std::atomic<bool> stopRequested{false};
    // FFmpeg's blocking calls give up once this passes (steady clock, nanoseconds).
    std::atomic<std::int64_t> deadlineNs{0};

    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    RtspStreamStats stats;

    void armDeadline(int ms) {
        const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        deadlineNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
    }
    bool shouldInterrupt() const {
        if (stopRequested.load()) return true;
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        return now > deadlineNs.load();
    }
};

// The decoder's entry point: opens the address, answers s.opened once, then shows pictures until
// the stream ends or is stopped. Runs on the stream's worker.
using RtspPlayFunction = void (*)(RtspStream::Shared& s);
// Named with its version: a decoder library from another build is refused, not misused.
inline constexpr const char* kRtspDecoderLibrary = "libframepost_rtsp.so";
inline constexpr const char* kRtspPlaySymbol = "framepost_rtsp_play_v1";

}  // namespace zv::framepost
