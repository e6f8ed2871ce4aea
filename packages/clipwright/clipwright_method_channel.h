#pragma once

#include <functional>

#include <QPointer>

#include "clipwright/clipwright_platform_interface.h"
#include "embedder/plugin_host.h"

namespace zv {

// ClipwrightPlatform over the "clipwright" channel, with the per-frame calls made directly into
// libclipwright_plugin.so (opened by its bare name on first use, each entry point looked up once).
class MethodChannelClipwright : public ClipwrightPlatform {
public:
    static constexpr const char* kChannelName = "clipwright";
    static constexpr const char* kLibraryName = "libclipwright_plugin.so";

    // Sends one method call on the channel and gives its answer; channel errors are thrown.
    using Invoke = std::function<QCoro::Task<EncodableValue>(QString method, EncodableValue arguments)>;

    explicit MethodChannelClipwright(PluginHost* host);
    explicit MethodChannelClipwright(Invoke invoke);

    // An integer answer is the code; a map gives "errorCode" and the optional "errorMessage". Any
    // other answer (none included), or a map without a numeric "errorCode", reads as generalError.
    QCoro::Task<ClipwrightError> startRecording(QString outputPath, int width, int height, int fps) override;
    QCoro::Task<ClipwrightStartResult> startRecordingWithResult(QString outputPath, int width, int height,
                                                                int fps) override;
    // An integer answer is the code; a map gives "errorCode" and the optional "durationMicroseconds"
    // and "errorMessage". Any other answer, or a map without a numeric "errorCode", reads as
    // generalError.
    QCoro::Task<ClipwrightStopResult> stopRecordingWithResult(
        std::optional<std::chrono::microseconds> expectedDuration) override;
    // Both throw StateError when the library or its entry point is missing.
    int setVideoEncodingPreference(int codec) override;
    int addFrameToRecording(const std::uint8_t* frame, int size, int width, int height,
                            int pixelFormat) override;

    // The reading of a "startRecording" and a "stopRecording" answer, on their own for the callers
    // that decode them. A message is cut to kClipwrightMessageMaxLength on one line.
    static ClipwrightStartResult startResultFromAnswer(const EncodableValue& answer);
    static ClipwrightStopResult stopResultFromAnswer(const EncodableValue& answer);

private:
    Invoke invoke_;
};

}  // namespace zv
