#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "embedder/plugin_host.h"

namespace zv {

// Application side of the video output plug-in: the "framepost" channel for the rare calls and
// direct calls into libframepost_plugin.so (opened by its bare name on first use, each entry point
// looked up once) for texture creation and the per-frame uploads. UI thread only.
class Framepost {
public:
    static constexpr const char* kChannelName = "framepost";
    static constexpr const char* kLibraryName = "libframepost_plugin.so";

    using CreateTextureFn = std::int64_t (*)(std::int32_t cameraId, std::int32_t width, std::int32_t height);
    using UploadFrameFn = void (*)(std::int32_t cameraId, std::uint8_t* data, std::int32_t size,
                                   std::int32_t width, std::int32_t height, std::int32_t pixelFormat);
    using UploadDmaFn = void (*)(std::int32_t cameraId, std::int32_t fd, std::int32_t width,
                                 std::int32_t height, std::int32_t pixelFormat);
    // Entry points to use in place of the library's (tests); a null member is looked up as usual.
    struct NativeEntries {
        CreateTextureFn createTexture = nullptr;
        UploadFrameFn uploadFrame = nullptr;
        UploadDmaFn uploadDma = nullptr;
    };
    using Invoke = std::function<QCoro::Task<EncodableValue>(QString method, EncodableValue arguments)>;

    // Where channel calls go. Without a host or invoker every channel call fails with
    // MissingPluginException.
    static void useHost(PluginHost* host);
    static void setInvoke(Invoke invoke);
    // Tests: other native entry points or another library name; forgets what was looked up.
    static void setNativeEntries(std::optional<NativeEntries> entries);
    static void setLibraryName(QString name);

    static QCoro::Task<> initialize();
    // The native call first; a failing library or an answer of 0 or less falls back to the channel.
    // A channel answer that is not an integer is a FormatException.
    static QCoro::Task<std::int64_t> createTextureForCamera(int cameraId, int width, int height);
    // Takes the buffer over, also when it throws after the plug-in was reached. StateError when the
    // library or the entry point is missing (nothing was handed over then).
    static void uploadFrameForCamera(int cameraId, std::uint8_t* data, int size, int width, int height,
                                     int pixelFormat);
    // Takes the descriptor over on every path: StateError when the library or the entry point is
    // missing, and the descriptor is closed then.
    static void uploadFrameDMABufferForCamera(int cameraId, int fd, int width, int height, int pixelFormat);
    static QCoro::Task<> startRtspStreamForCamera(int cameraId, QString uri, int width, int height);
    static QCoro::Task<> stopRtspStreamForCamera(int cameraId);

private:
    static QCoro::Task<EncodableValue> invoke(QString method, EncodableValue arguments);
};

}  // namespace zv
