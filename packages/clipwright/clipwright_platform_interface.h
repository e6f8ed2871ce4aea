#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

// Result of the recording calls. Codes the plug-in may answer beyond these read as generalError.
enum class ClipwrightError {
    success = 0,
    alreadyRecording = -1,
    notRecording = -2,
    generalError = -3,
    invalidArguments = -4,
    initializationFailed = -5,
};

ClipwrightError clipwrightErrorFromCode(std::int64_t code);
int clipwrightErrorCode(ClipwrightError error);
// "Success", "Already recording", ...
QString clipwrightErrorMessage(ClipwrightError error);
// "ClipwrightError.success", ...
QString debugText(ClipwrightError error);

// What the plug-in reports on starting: a refusal may come with its reason.
struct ClipwrightStartResult {
    ClipwrightError error = ClipwrightError::generalError;
    // The plug-in's own sentence ("Cannot create video.avi: Permission denied"), when it gave one.
    std::optional<QString> message;

    bool operator==(const ClipwrightStartResult&) const = default;
};

// Frames of a recording as the plug-in counted them: those handed in, and those of them that are not
// in the file because the encoder was behind or because they came faster than the file's rate.
struct ClipwrightFrameCounts {
    std::int64_t received = 0;
    std::int64_t behindEncoder = 0;
    std::int64_t overRate = 0;

    bool operator==(const ClipwrightFrameCounts&) const = default;
};

// What the plug-in reports on stopping.
struct ClipwrightStopResult {
    ClipwrightError error = ClipwrightError::generalError;
    std::optional<std::chrono::microseconds> duration;
    // Why the recording failed ("Cannot write video.avi: No space left on device"), when known.
    std::optional<QString> message;
    // When the plug-in counted them.
    std::optional<ClipwrightFrameCounts> frames;

    bool operator==(const ClipwrightStopResult&) const = default;
};

// The plug-in's sentence as shown to the user: one line, at most this many characters.
inline constexpr int kClipwrightMessageMaxLength = 300;

// What the recording bridge needs from its platform side; replaceable for tests.
class ClipwrightPlatform {
public:
    virtual ~ClipwrightPlatform() = default;

    virtual QCoro::Task<ClipwrightError> startRecording(QString outputPath, int width, int height,
                                                        int fps) = 0;
    // The start with the plug-in's reason for a refusal; without one, startRecording's code alone.
    virtual QCoro::Task<ClipwrightStartResult> startRecordingWithResult(QString outputPath, int width,
                                                                        int height, int fps);
    virtual QCoro::Task<ClipwrightStopResult> stopRecordingWithResult(
        std::optional<std::chrono::microseconds> expectedDuration) = 0;
    // Direct, synchronous calls; 0 is success.
    virtual int setVideoEncodingPreference(int codec) = 0;
    // The frame is only borrowed: the plug-in has its own copy when this returns.
    virtual int addFrameToRecording(const std::uint8_t* frame, int size, int width, int height,
                                    int pixelFormat) = 0;

    // The implementation in use (empty until set; the clipwright providers set the method-channel one).
    static std::shared_ptr<ClipwrightPlatform> instance();
    static void setInstance(std::shared_ptr<ClipwrightPlatform> platform);
};

}  // namespace zv
