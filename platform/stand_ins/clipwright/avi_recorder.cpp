#include "avi_recorder.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "embedder/sibling_library.h"
#include "media_frames/pixel_formats.h"

namespace clipwright {

namespace {

// Never closed: the recorder of the process outlives every recording.
zv::embedder::SiblingLibrary& aviLibrary() {
    static auto* library = new zv::embedder::SiblingLibrary(kAviLibrary);
    return *library;
}

std::atomic<std::int64_t (*)()> g_now{nullptr};
std::atomic<void (*)()> g_beforeEncoding{nullptr};

std::int64_t nowMicroseconds() {
    if (auto* now = g_now.load()) return now();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The frame of a file of `fps` frames a second that is on screen `elapsed` microseconds in.
std::int64_t slotAt(std::int64_t elapsed, int fps) {
    if (elapsed <= 0) return 0;
    return (elapsed * fps + 500'000) / 1'000'000;
}

// A slow encoder for demonstrations and road tests of the application ("the encoder cannot keep
// up"): CLIPWRIGHT_SIM_ENCODE_DELAY_MS milliseconds more for every picture.
int encodeDelayFromEnvironment() {
    const char* text = std::getenv("CLIPWRIGHT_SIM_ENCODE_DELAY_MS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 60'000) {
        std::fprintf(stderr, "clipwright: CLIPWRIGHT_SIM_ENCODE_DELAY_MS=%s is not 0-60000; ignored\n", text);
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

AviRecorder::~AviRecorder() { finishNow(); }

void AviRecorder::setHooks(RecorderHooks hooks) {
    g_now.store(hooks.nowMicroseconds);
    g_beforeEncoding.store(hooks.beforeEncoding);
}

std::int32_t AviRecorder::setCodec(std::int32_t choice) {
    if (choice != static_cast<int>(Codec::ffv1) && choice != static_cast<int>(Codec::h264))
        return kInvalidArguments;
    std::lock_guard lock(mutex_);
    codec_ = static_cast<Codec>(choice);
    return kSuccess;
}

std::int32_t AviRecorder::start(const std::string& outputPath, int width, int height, int fps,
                                std::string* why) {
    Codec codec;
    {
        std::lock_guard lock(mutex_);
        if (recording_) return kAlreadyRecording;
        codec = codec_;
    }
    // The previous recording may still be finishing its file.
    if (worker_.joinable()) worker_.join();
    if (outputPath.empty() || width <= 0 || height <= 0 || fps <= 0 || width > 16384 || height > 16384 ||
        fps > 1000) {
        return kInvalidArguments;
    }

    std::string error;
    auto open = reinterpret_cast<OpenAviFileFunction>(aviLibrary().symbol(kOpenAviFileSymbol, &error));
    if (!open) {
        std::fprintf(stderr, "clipwright: %s\n", error.c_str());
        if (why) *why = "The video writer could not be loaded";
        return kInitializationFailed;
    }
    AviFile* opened = nullptr;
    char reason[512] = {};
    if (const std::int32_t code =
            open(outputPath.c_str(), codec, width, height, fps, &opened, reason, sizeof reason);
        code != kSuccess) {
        if (why) *why = reason;
        return code;
    }
    std::unique_ptr<AviFile> file(opened);

    {
        std::lock_guard lock(mutex_);
        recording_ = true;
        stopRequested_ = false;
        encoding_ = false;
        failure_ = kSuccess;
        failureText_.clear();
        queue_.clear();
        onStopped_ = nullptr;
        fps_ = fps;
        firstFrameAt_.reset();
        stoppedAt_ = 0;
        lastSlot_ = -1;
        framesReceived_ = 0;
        framesBehindEncoder_ = 0;
        framesOverRate_ = 0;
    }
    worker_ = std::thread(&AviRecorder::run, this, file.release(), fps, encodeDelayFromEnvironment());
    return kSuccess;
}

std::size_t AviRecorder::queuedBytes() const {
    std::size_t bytes = 0;
    for (const Frame& frame : queue_) bytes += frame.bytes.size();
    return bytes;
}

std::int32_t AviRecorder::addFrame(const std::uint8_t* data, std::int32_t size, std::int32_t width,
                                   std::int32_t height, std::int32_t pixelFormat) {
    // The frame's time is when it was handed in, whatever the checks below cost.
    const std::int64_t now = nowMicroseconds();
    {
        std::lock_guard lock(mutex_);
        if (!recording_) return kNotRecording;
        if (failure_ != kSuccess) return failure_;
    }
    if (data == nullptr || size <= 0 || width <= 0 || height <= 0 || !zv::media::isKnownFormat(pixelFormat)) {
        return kInvalidArguments;
    }
    if (pixelFormat != zv::media::pixel::mjpg &&
        static_cast<std::size_t>(size) < zv::media::rawFrameSize(pixelFormat, width, height)) {
        return kInvalidArguments;
    }

    std::int64_t slot = 0;
    {
        std::lock_guard lock(mutex_);
        if (!recording_) return kNotRecording;
        if (failure_ != kSuccess) return failure_;
        ++framesReceived_;
        if (!firstFrameAt_) firstFrameAt_ = now;
        const std::int64_t due = slotAt(now - *firstFrameAt_, fps_);
        // Frames that come in a burst (after the caller was held up) take the next free places; they
        // may run ahead of their time by a fifth of a second at most, so that the file's timeline
        // never drifts far from the recording's. Beyond that the frames come faster than the file's
        // rate.
        slot = std::max(lastSlot_ + 1, due);
        if (slot - due > kMaxLeadFrames(fps_)) {
            ++framesOverRate_;
            return kSuccess;
        }
        // The caller never waits for the encoder: a frame it has no room for is left out, and its
        // time stays in the file.
        if (queue_.size() >= kMaxQueuedFrames ||
            queuedBytes() + static_cast<std::size_t>(size) > kMaxQueuedBytes) {
            ++framesBehindEncoder_;
            return kSuccess;
        }
        lastSlot_ = slot;
    }
    // The caller may reuse its buffer as soon as this returns.
    Frame frame{std::vector<std::uint8_t>(data, data + size), width, height, pixelFormat, slot};
    std::lock_guard lock(mutex_);
    if (!recording_ || failure_ != kSuccess) {
        // Stopped or failed while the frame was copied: it never reached the file.
        ++framesBehindEncoder_;
        return recording_ ? failure_ : kNotRecording;
    }
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return kSuccess;
}

void AviRecorder::stop(std::function<void(StopOutcome)> done) {
    const std::int64_t now = nowMicroseconds();
    {
        std::lock_guard lock(mutex_);
        if (recording_) {
            recording_ = false;
            stopRequested_ = true;
            stoppedAt_ = now;
            onStopped_ = std::move(done);
            changed_.notify_all();
            return;
        }
    }
    done(StopOutcome{kNotRecording, std::nullopt, {}});
}

void AviRecorder::finishNow() {
    stop([](const StopOutcome&) {});
    if (worker_.joinable()) worker_.join();
}

bool AviRecorder::waitUntilEncoded(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return (queue_.empty() && !encoding_) || failure_ != kSuccess || (!recording_ && !stopRequested_);
    });
}

void AviRecorder::run(AviFile* raw, int fps, int encodeDelayMs) {
    std::unique_ptr<AviFile> file(raw);
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !queue_.empty() || stopRequested_; });
        if (queue_.empty()) break;
        if (stopRequested_ && nowMicroseconds() - stoppedAt_ > kStopDrainLimitMicroseconds) {
            // The stop's time is up: what still waits is left out, and its time stays in the file.
            framesBehindEncoder_ += static_cast<std::int64_t>(queue_.size());
            queue_.clear();
            changed_.notify_all();
            break;
        }
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        encoding_ = true;
        lock.unlock();
        if (auto* hook = g_beforeEncoding.load()) hook();
        if (encodeDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(encodeDelayMs));
        std::string failed;
        if (file && !file->addPicture(frame.bytes.data(), frame.bytes.size(), frame.width, frame.height,
                                      frame.pixelFormat, frame.slot)) {
            // The recording ends here, not at the stop: what the file holds is finished now.
            file->finish(0);
            failed = file->failure();
            file.reset();
        }
        lock.lock();
        encoding_ = false;
        if (!file && failure_ == kSuccess) {
            failure_ = kGeneralError;
            failureText_ = failed;
            queue_.clear();
        }
        changed_.notify_all();
    }
    StopOutcome outcome;
    outcome.framesReceived = framesReceived_;
    outcome.framesBehindEncoder = framesBehindEncoder_;
    outcome.framesOverRate = framesOverRate_;
    const std::string failureText = failureText_;
    // The file runs until the stop, measured on the clock its frames were placed by.
    const std::int64_t endSlot = firstFrameAt_ ? slotAt(stoppedAt_ - *firstFrameAt_, fps) : 0;
    lock.unlock();

    if (!file) {
        outcome.code = kGeneralError;
        outcome.message = failureText;
    } else if (file->finish(endSlot)) {
        outcome.durationMicroseconds = file->length() * 1'000'000 / fps;
    } else {
        outcome.code = kGeneralError;
        outcome.message = file->failure();
    }
    file.reset();

    lock.lock();
    stopRequested_ = false;
    auto done = std::move(onStopped_);
    onStopped_ = nullptr;
    changed_.notify_all();
    lock.unlock();
    if (done) done(outcome);
}

}  // namespace clipwright
