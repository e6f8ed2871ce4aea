/*
 * Forwards each recording call to one platform implementation, picked when the object is built,
 * and returns that implementation's answer unchanged.
 */
#include "clipwright/clipwright.h"

#include "core/errors/app_errors.h"

namespace zv {

namespace {
// Throws StateError when no implementation is set, so default construction fails at once instead
// of a later recording call meeting a null pointer.
std::shared_ptr<ClipwrightPlatform> currentPlatform() {
    auto platform = ClipwrightPlatform::instance();
    if (!platform) throw StateError(QStringLiteral("No clipwright platform implementation is set"));
    return platform;
}
}  // namespace

// The instance is looked up here, not on each call, so one must be set before construction.
Clipwright::Clipwright() : platform_(currentPlatform()) {}

Clipwright::Clipwright(std::shared_ptr<ClipwrightPlatform> platform) : platform_(std::move(platform)) {}

// Not a coroutine itself: the platform's task goes straight to the caller to await.
QCoro::Task<ClipwrightError> Clipwright::startRecording(QString outputPath, int width, int height, int fps) {
    return platform_->startRecording(std::move(outputPath), width, height, fps);
}

QCoro::Task<ClipwrightStartResult> Clipwright::startRecordingWithResult(QString outputPath, int width,
                                                                        int height, int fps) {
    return platform_->startRecordingWithResult(std::move(outputPath), width, height, fps);
}

QCoro::Task<ClipwrightStopResult> Clipwright::stopRecordingWithResult(
    std::optional<std::chrono::microseconds> expectedDuration) {
    return platform_->stopRecordingWithResult(expectedDuration);
}

int Clipwright::setVideoEncodingPreference(int codec) { return platform_->setVideoEncodingPreference(codec); }

// The platform gets the caller's own pointer; no copy of the frame is made here.
int Clipwright::addFrameToRecording(const std::uint8_t* frame, int size, int width, int height,
                                    int pixelFormat) {
    return platform_->addFrameToRecording(frame, size, width, height, pixelFormat);
}

}  // namespace zv
