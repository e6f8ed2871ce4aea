#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "avi_file.h"

namespace clipwright {

struct StopOutcome {
    std::int32_t code = kSuccess;
    // The file's length: from its first picture to the stop.
    std::optional<std::int64_t> durationMicroseconds;
    // Why the recording failed, when it did and the reason is known.
    std::string message;
    // Frames handed in (well-formed ones) while recording, and how many of them are not in the file:
    // the encoder was behind (its queue was full, or it had not reached them when the stop's time
    // was up), or they came faster than the file's frame rate holds.
    std::int64_t framesReceived = 0;
    std::int64_t framesBehindEncoder = 0;
    std::int64_t framesOverRate = 0;
};

// Clocks and pauses the simulation's tests and demonstrations set; none of them is used otherwise.
struct RecorderHooks {
    // Microseconds of a monotonic clock; the steady clock when absent.
    std::int64_t (*nowMicroseconds)() = nullptr;
    // Runs on the recorder's thread before each picture is encoded (a test holds the encoder here).
    void (*beforeEncoding)() = nullptr;
};

// One recording at a time. A frame handed in costs one copy on the caller's thread and is encoded on
// the recorder's own thread; the caller never waits for the encoder. The file keeps the recording's
// timeline: each frame is placed at the time it was handed in, measured from the first frame, so a
// frame that is missing leaves its time in the file (the previous picture stays on screen) rather
// than pulling the later ones forward. A frame the encoder's queue has no room for is counted and
// left out. The first frame the file cannot take ends the recording there: the file is finished with
// the frames it holds (or removed when it holds none), later frames are refused, and the stop reports
// why.
class AviRecorder {
public:
    // Frames (and bytes) waiting for the encoder before a further frame is left out.
    static constexpr std::size_t kMaxQueuedFrames = 30;
    static constexpr std::size_t kMaxQueuedBytes = 256u << 20;
    // Once stopped, the encoder finishes what waits for at most this long; the rest is left out, so
    // that a stop (and the window's close) never waits on a slow encoder for long.
    static constexpr std::int64_t kStopDrainLimitMicroseconds = 5'000'000;
    // How far ahead of its time a frame of a burst may be placed, in frames of the file's rate.
    static constexpr int kMaxLeadFrames(int fps) { return fps / 5 > 2 ? fps / 5 : 2; }

    AviRecorder() = default;
    ~AviRecorder();
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    static void setHooks(RecorderHooks hooks);

    std::int32_t setCodec(std::int32_t choice);
    // A refusal with a known reason puts it into *why.
    std::int32_t start(const std::string& outputPath, int width, int height, int fps, std::string* why);
    std::int32_t addFrame(const std::uint8_t* data, std::int32_t size, std::int32_t width,
                          std::int32_t height, std::int32_t pixelFormat);
    // The file is finished on the recorder's thread; done runs there afterwards.
    void stop(std::function<void(StopOutcome)> done);
    // Finishes a running recording and waits for it (used when the plug-in goes away).
    void finishNow();
    // Waits until every frame handed in so far was encoded (or the recording ended); false when the
    // time ran out. For the simulation's tests, which hand in frames faster than any camera.
    bool waitUntilEncoded(int timeoutMs);

private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        int width = 0;
        int height = 0;
        int pixelFormat = 0;
        std::int64_t slot = 0;  // its place in the file, in frames of the file's rate
    };
    void run(AviFile* file, int fps, int encodeDelayMs);
    std::size_t queuedBytes() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    Codec codec_ = Codec::ffv1;
    bool recording_ = false;
    bool stopRequested_ = false;
    bool encoding_ = false;  // the recorder's thread holds a frame it took from the queue
    std::int32_t failure_ = kSuccess;
    std::string failureText_;
    std::deque<Frame> queue_;
    std::function<void(StopOutcome)> onStopped_;
    std::thread worker_;

    int fps_ = 0;
    std::optional<std::int64_t> firstFrameAt_;  // when the first frame was handed in
    std::int64_t stoppedAt_ = 0;
    std::int64_t lastSlot_ = -1;
    std::int64_t framesReceived_ = 0;
    std::int64_t framesBehindEncoder_ = 0;
    std::int64_t framesOverRate_ = 0;
};

}  // namespace clipwright
