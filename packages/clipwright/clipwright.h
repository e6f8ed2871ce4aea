#pragma once

#include <memory>

#include "clipwright/clipwright_method_channel.h"
#include "clipwright/clipwright_platform_interface.h"
#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"

namespace zv {

// Records frames handed in one by one into a video file. Start and stop go over the channel,
// frames and the codec choice are direct calls on the UI thread.
class Clipwright {
public:
    // Keeps the ClipwrightPlatform::instance() current now (StateError when none is set).
    Clipwright();
    explicit Clipwright(std::shared_ptr<ClipwrightPlatform> platform);

    QCoro::Task<ClipwrightError> startRecording(QString outputPath, int width, int height, int fps);
    QCoro::Task<ClipwrightStartResult> startRecordingWithResult(QString outputPath, int width, int height,
                                                                int fps);
    QCoro::Task<ClipwrightStopResult> stopRecordingWithResult(
        std::optional<std::chrono::microseconds> expectedDuration = std::nullopt);
    // 0 FFV1, 1 H.264; answers the plug-in's code, 0 for success.
    int setVideoEncodingPreference(int codec);
    // Borrows the frame for the call only; answers the plug-in's code, 0 for success.
    int addFrameToRecording(const std::uint8_t* frame, int size, int width, int height, int pixelFormat);

private:
    std::shared_ptr<ClipwrightPlatform> platform_;  // shared: with the process-wide instance
};

// The platform in use: the one already set, else the method channel over the application's host.
// shared: with the process-wide instance, which tests replace and facades keep.
inline const Provider<ClipwrightPlatform> clipwrightPlatformProvider{
    [](ProviderContainer& c) {
        if (auto current = ClipwrightPlatform::instance()) return current;
        auto platform = std::make_shared<MethodChannelClipwright>(&c.read(pluginHostProvider));
        ClipwrightPlatform::setInstance(platform);
        return std::shared_ptr<ClipwrightPlatform>(platform);
    },
    "clipwrightPlatformProvider"};

}  // namespace zv
