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
    std::optional<std::int64_t> durationMicroseconds;
    // Why the recording failed, when it did and the reason is known.
    std::string message;
};

// One recording at a time. Frames are copied on the caller's thread and encoded on the
// recorder's own thread, so handing in a frame costs one copy. Frame i gets the time i / fps. The
// first frame the file cannot take ends the recording there: the file is finished with the frames
// it holds (or removed when it holds none), later frames are refused, and the stop reports why.
class AviRecorder {
public:
    // Frames queued but not yet encoded before addFrame waits for the encoder (no frame is dropped).
    static constexpr std::size_t kMaxQueuedFrames = 30;

    AviRecorder() = default;
    ~AviRecorder();
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    std::int32_t setCodec(std::int32_t choice);
    // A refusal with a known reason puts it into *why.
    std::int32_t start(const std::string& outputPath, int width, int height, int fps, std::string* why);
    std::int32_t addFrame(const std::uint8_t* data, std::int32_t size, std::int32_t width,
                          std::int32_t height, std::int32_t pixelFormat);
    // The file is finished on the recorder's thread; done runs there afterwards.
    void stop(std::function<void(StopOutcome)> done);
    // Finishes a running recording and waits for it (used when the plug-in goes away).
    void finishNow();

private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        int width = 0;
        int height = 0;
        int pixelFormat = 0;
    };
    void run(AviFile* file, int fps);

    std::mutex mutex_;
    std::condition_variable changed_;
    Codec codec_ = Codec::ffv1;
    bool recording_ = false;
    bool stopRequested_ = false;
    std::int32_t failure_ = kSuccess;
    std::string failureText_;
    std::deque<Frame> queue_;
    std::function<void(StopOutcome)> onStopped_;
    std::thread worker_;
};

}  // namespace clipwright
