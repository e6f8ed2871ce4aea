#include "avi_recorder.h"

#include <cstdio>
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

}  // namespace

AviRecorder::~AviRecorder() { finishNow(); }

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
        failure_ = kSuccess;
        failureText_.clear();
        queue_.clear();
        onStopped_ = nullptr;
    }
    worker_ = std::thread(&AviRecorder::run, this, file.release(), fps);
    return kSuccess;
}

std::int32_t AviRecorder::addFrame(const std::uint8_t* data, std::int32_t size, std::int32_t width,
                                   std::int32_t height, std::int32_t pixelFormat) {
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
    // The caller may reuse its buffer as soon as this returns.
    Frame frame{std::vector<std::uint8_t>(data, data + size), width, height, pixelFormat};

    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [&] { return queue_.size() < kMaxQueuedFrames || failure_ != kSuccess || !recording_; });
    if (!recording_) return kNotRecording;
    if (failure_ != kSuccess) return failure_;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return kSuccess;
}

void AviRecorder::stop(std::function<void(StopOutcome)> done) {
    {
        std::lock_guard lock(mutex_);
        if (recording_) {
            recording_ = false;
            stopRequested_ = true;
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

void AviRecorder::run(AviFile* raw, int fps) {
    std::unique_ptr<AviFile> file(raw);
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !queue_.empty() || stopRequested_; });
        if (queue_.empty()) break;
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        lock.unlock();
        std::string failed;
        if (file && !file->addPicture(frame.bytes.data(), frame.bytes.size(), frame.width, frame.height,
                                      frame.pixelFormat)) {
            // The recording ends here, not at the stop: what the file holds is finished now.
            file->finish();
            failed = file->failure();
            file.reset();
        }
        lock.lock();
        if (!file && failure_ == kSuccess) {
            failure_ = kGeneralError;
            failureText_ = failed;
            queue_.clear();
            changed_.notify_all();
        }
    }
    const std::string failureText = failureText_;
    lock.unlock();

    StopOutcome outcome;
    if (!file) {
        outcome.code = kGeneralError;
        outcome.message = failureText;
    } else if (file->finish()) {
        outcome.durationMicroseconds = file->framesWritten() * 1'000'000 / fps;
    } else {
        outcome.code = kGeneralError;
        outcome.message = file->failure();
    }
    file.reset();

    lock.lock();
    stopRequested_ = false;
    auto done = std::move(onStopped_);
    onStopped_ = nullptr;
    lock.unlock();
    if (done) done(outcome);
}

}  // namespace clipwright
