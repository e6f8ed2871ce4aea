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

// Bytes an RTSP answer's header may take. FFmpeg keeps only a line's first few KiB, so memory is
// not the matter; a peer that sends a header without end would hold the player until its time
// limit, and then the reason would be lost.
inline constexpr std::int64_t kMaxRtspAnswerHeadBytes = 64 * 1024;
// FFmpeg 5.1 reads an RTSP answer's header a byte at a time, asking the interrupt callback before
// each read and again before waiting on the socket: two asks a byte (a packet of media takes a few
// asks in all, a quiet socket one per 100 ms). Counting the asks while answers are read bounds
// their headers in bytes.
inline constexpr std::int64_t kRtspInterruptAsksPerHeadByte = 2;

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

    // Why the interrupt callback ended FFmpeg's call. Worker only, as is the count of its asks.
    enum class Interruption { none, stop, deadline, headTooLarge };
    Interruption interruption = Interruption::none;
    std::int64_t asks = 0;
    std::int64_t askLimit = 0;  // 0: not counted

    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    RtspStreamStats stats;

    // A new step: its time limit, and whether the asks of the answers read in it are counted.
    void armDeadline(int ms, bool countHeadBytes) {
        const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        deadlineNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
        asks = 0;
        askLimit = countHeadBytes ? kMaxRtspAnswerHeadBytes * kRtspInterruptAsksPerHeadByte : 0;
        interruption = Interruption::none;
    }
    // The interrupt callback: true ends FFmpeg's call, and `interruption` says why.
    bool shouldInterrupt() {
        if (stopRequested.load()) {
            interruption = Interruption::stop;
        } else if (askLimit > 0 && ++asks > askLimit) {
            interruption = Interruption::headTooLarge;
        } else {
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            if (now > deadlineNs.load()) interruption = Interruption::deadline;
        }
        return interruption != Interruption::none;
    }
};

// The decoder's entry point: opens the address, answers s.opened once, then shows pictures until
// the stream ends or is stopped. Runs on the stream's worker.
using RtspPlayFunction = void (*)(RtspStream::Shared& s);
// Named with its version: a decoder library from another build is refused, not misused.
inline constexpr const char* kRtspDecoderLibrary = "libframepost_rtsp.so";
inline constexpr const char* kRtspPlaySymbol = "framepost_rtsp_play_v1";

}  // namespace zv::framepost
