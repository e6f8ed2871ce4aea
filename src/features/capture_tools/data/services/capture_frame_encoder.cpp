/*
 * Passes frames and format choices to two native plug-ins and turns their non-zero answers into
 * exceptions, except for the video encoding preference, whose answer goes back to the caller.
 */
#include "features/capture_tools/data/services/capture_frame_encoder.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "clipwright/clipwright.h"
#include "core/errors/app_errors.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "stillgrab/stillgrab.h"

namespace zv {

QCoro::Task<QString> CaptureFrameEncoder::downloadDirectory() const {
    auto asking = stillgrab_.getDownloadDirectory();
    const QString folder = co_await std::move(asking);
    co_return folder;
}

void CaptureFrameEncoder::encodeSnapshot(const QByteArray& bytes, int width, int height, int pixelFormat,
                                         SavedImageFormat imageFormat) const {
    // The capture call takes no image format, so the preference must be set first; if it is
    // refused, nothing is encoded.
    const int formatAnswer = stillgrab_.setImageFormatPreference(nativeCode(imageFormat));
    if (formatAnswer != 0) {
        throw CaptureToolException(QStringLiteral("Failed to set image format preference."), formatAnswer);
    }
    // The plug-in gets memory the encoder owns, zero-filled, freed on every path when this returns.
    const auto length = static_cast<std::size_t>(bytes.size());
    // An empty frame still gets one byte, so the plug-in receives a real address, along with the
    // true length of 0.
    std::unique_ptr<std::uint8_t[]> native(new std::uint8_t[length > 0 ? length : 1]());
    if (length > 0) std::memcpy(native.get(), bytes.constData(), length);
    const int answer =
        stillgrab_.captureImage(native.get(), static_cast<int>(length), width, height, pixelFormat);
    if (answer != 0) throw CaptureToolException(QStringLiteral("Failed to encode snapshot frame."), answer);
}

namespace {

// Turns the optional plug-in into a reference, so the recording calls fail with an exception
// instead of using a null pointer.
Clipwright& recordingPlugin(Clipwright* clipwright) {
    if (!clipwright) throw StateError(QStringLiteral("No video recording plug-in is available"));
    return *clipwright;
}

}  // namespace

// A refusal does not throw here, so the caller has to check the answer.
int CaptureFrameEncoder::setVideoEncodingPreference(VideoEncodeType type) const {
    return recordingPlugin(clipwright_).setVideoEncodingPreference(nativeCode(type));
}

void CaptureFrameEncoder::addRecordingFrameFromPointer(std::int64_t address, std::int64_t size, int width,
                                                       int height, int pixelFormat) const {
    // The address is a pointer carried as an integer. No copy is made, unlike for snapshots, so
    // the memory must stay valid for size bytes until the call returns, and size must fit an int.
    const auto* frame = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
    const int answer = recordingPlugin(clipwright_)
                           .addFrameToRecording(frame, static_cast<int>(size), width, height, pixelFormat);
    if (answer != 0) throw CaptureToolException(QStringLiteral("Failed to add frame to recording."), answer);
}

}  // namespace zv
