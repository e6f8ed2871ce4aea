// Video output: one pixel-buffer texture per plug-in camera id, filled with frames the application
// pushes (native buffers and DMA descriptors), converted to RGBA.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "dma_mapping_cache.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"
#include "embedder/method_channel.h"
#include "embedder/method_result.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "embedder/texture_registrar.h"
#include "rgba_frame_converter.h"
#include "rtsp_stream.h"

namespace {

using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;
using zv::embedder::MethodCall;
using zv::embedder::MethodChannel;
using zv::embedder::MethodResult;
using zv::embedder::PixelBuffer;
using zv::embedder::PixelBufferTexture;
using zv::embedder::TextureRegistrar;
using zv::embedder::TextureVariant;

constexpr const char* kSdkLibrary = "libzantrisdk_plugin.so";

// Frame buffers taken over from the SDK go back to it; only an already loaded SDK library is
// asked, so that a plug-in never drags in a second copy of the SDK.
void giveBackBuffer(std::uint8_t* data) {
    using FreeFn = void (*)(std::uint8_t*);
    static std::mutex mutex;
    static FreeFn freeBuffer = nullptr;
    FreeFn fn = nullptr;
    {
        std::lock_guard lock(mutex);
        if (!freeBuffer) {
            if (void* sdk = dlopen(kSdkLibrary, RTLD_NOW | RTLD_NOLOAD)) {
                freeBuffer = reinterpret_cast<FreeFn>(dlsym(sdk, "freeImageBuffer"));
            }
        }
        fn = freeBuffer;
    }
    if (fn) {
        fn(data);
    } else {
        std::fprintf(stderr, "framepost: %s is not loaded; a frame buffer cannot be given back\n",
                     kSdkLibrary);
    }
}

// The SDK's releaseImageFd needs the camera handle that produced the descriptor, which an upload
// does not carry; the descriptor is ours after the upload, so it is closed here.
void giveBackDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

struct Frame {
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0;
    std::size_t height = 0;
    bool bgrx = false;
    // The picture's own size, before it was fitted to the view.
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// What a copy callback hands out: the frame stays alive until the host releases it, even when a
// newer upload replaces it meanwhile.
struct HandedOutFrame {
    PixelBuffer buffer{};
    std::shared_ptr<const Frame> frame;
};

// The largest picture a texture makes larger than its camera's own (3840 x 2160 pixels).
constexpr std::int64_t kLargestMade = std::int64_t(3840) * 2160;

// Fills an RGBA picture of the given size (the texture picks it); false drops the picture.
using FillAt = std::function<bool(std::uint8_t* rgba, int width, int height)>;

class CameraTexture {
public:
    CameraTexture()
        : texture_(std::in_place_type<PixelBufferTexture>,
                   [this](std::size_t width, std::size_t height) -> const PixelBuffer* {
                       return handOut(width, height);
                   }) {}

    TextureVariant* variant() { return &texture_; }
    std::int64_t id = -1;

    // Converts outside the frame lock; the drawing side only ever sees whole frames.
    bool show(const std::uint8_t* data, std::size_t size, int width, int height, int format) {
        std::lock_guard uploadLock(uploadMutex_);
        return showLocked(data, size, width, height, format);
    }

    // A DMA frame, read through the mapping this texture keeps for its buffer.
    bool showDma(int fd, int width, int height, int format) {
        std::lock_guard uploadLock(uploadMutex_);
        const zv::rgba::DmaMappingCache::View view = dmaMappings_.map(fd);
        return view && showLocked(view.data, view.size, width, height, format);
    }

    // A picture of width x height written straight into the next frame buffer (decoded video).
    bool showWith(int width, int height, const FillAt& fill) {
        std::lock_guard uploadLock(uploadMutex_);
        return publish(width, height, fill, false);
    }

    // A texture made again at a new size shows nothing of the old size until a frame comes.
    void clearIfSizeDiffers(int width, int height) {
        {
            std::lock_guard lock(frameMutex_);
            if (!front_ || (front_->sourceWidth == width && front_->sourceHeight == height)) return;
            front_ = nullptr;
        }
        // The stream behind it is a new one: its buffers are others.
        std::lock_guard uploadLock(uploadMutex_);
        dmaMappings_.clear();
    }

private:
    bool showLocked(const std::uint8_t* data, std::size_t size, int width, int height, int format) {
        // In the painter's own byte order: drawing it is then a plain copy, not a conversion per pixel.
        return publish(
            width, height,
            [&](std::uint8_t* pixels, int outWidth, int outHeight) {
                return zv::rgba::convertToRgbaScaled(
                    data, size, width, height, format, pixels,
                    static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4, outWidth,
                    outHeight, scratch_, zv::rgba::ByteOrder::bgra);
            },
            true);
    }

    // At most two frames live in steady state: the one the view holds and the one being written.
    // A frame nobody holds is written again even when it is the newest not yet shown: the view
    // then keeps its picture a little longer and gets the newer one.
    bool publish(int width, int height, const FillAt& fill, bool bgrx) {
        int outWidth = width;
        int outHeight = height;
        const std::uint64_t wished = wished_.load(std::memory_order_relaxed);
        zv::rgba::fitInside(width, height, static_cast<int>(wished >> 32),
                            static_cast<int>(wished & 0xffffffffu), outWidth, outHeight);
        // Enlarging here spares the view a smooth scale per paint; a zoomed-in view past 4K gets the
        // picture's own size and scales the part it shows.
        if (std::int64_t(outWidth) * outHeight >
            std::max<std::int64_t>(std::int64_t(width) * height, kLargestMade)) {
            outWidth = width;
            outHeight = height;
        }
        std::shared_ptr<Frame> target;
        {
            std::lock_guard lock(frameMutex_);
            // A frame only the pool holds is free; a handed-out one is held by its HandedOutFrame too.
            for (auto& frame : pool_) {
                if (frame.use_count() == 1 && frame.get() != front_) target = frame;
            }
            if (!target) {
                for (auto& frame : pool_) {
                    if (frame.use_count() == 1) target = frame;
                }
            }
            if (target && target.get() == front_) front_ = nullptr;
            if (!target) {
                target = std::make_shared<Frame>();
                pool_.push_back(target);
            }
        }
        target->pixels.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
        if (!fill(target->pixels.data(), outWidth, outHeight)) return false;
        target->width = static_cast<std::size_t>(outWidth);
        target->height = static_cast<std::size_t>(outHeight);
        target->bgrx = bgrx;
        target->sourceWidth = width;
        target->sourceHeight = height;
        std::lock_guard lock(frameMutex_);
        front_ = target.get();
        // A third frame made while both others were held goes once it is free again.
        target.reset();
        while (pool_.size() > 2) {
            auto spare = std::find_if(pool_.begin(), pool_.end(), [this](const auto& f) {
                return f.use_count() == 1 && f.get() != front_;
            });
            if (spare == pool_.end()) break;
            pool_.erase(spare);
        }
        return true;
    }

    const PixelBuffer* handOut(std::size_t wishedWidth, std::size_t wishedHeight) {
        // The next frames are made at the size the view draws.
        if (wishedWidth > 0 && wishedHeight > 0 && wishedWidth <= 32768 && wishedHeight <= 32768) {
            wished_.store(static_cast<std::uint64_t>(wishedWidth) << 32 | wishedHeight,
                          std::memory_order_relaxed);
        }
        std::shared_ptr<const Frame> frame;
        {
            std::lock_guard lock(frameMutex_);
            for (const auto& f : pool_) {
                if (f.get() == front_) frame = f;
            }
        }
        if (!frame) return nullptr;
        auto* out = new HandedOutFrame;
        out->frame = std::move(frame);
        out->buffer.buffer = out->frame->pixels.data();
        out->buffer.width = out->frame->width;
        out->buffer.height = out->frame->height;
        out->buffer.pixel_order = out->frame->bgrx ? ZV_PIXEL_ORDER_BGRX8 : ZV_PIXEL_ORDER_RGBA8;
        out->buffer.release_callback = [](void* context) { delete static_cast<HandedOutFrame*>(context); };
        out->buffer.release_context = out;
        return &out->buffer;
    }

    TextureVariant texture_;
    std::mutex uploadMutex_;
    zv::rgba::DmaMappingCache dmaMappings_;  // under uploadMutex_
    zv::rgba::ScaleScratch scratch_;         // under uploadMutex_
    // Width << 32 | height the view last asked for; 0 until it asks (full size).
    std::atomic<std::uint64_t> wished_{0};
    std::mutex frameMutex_;
    std::vector<std::shared_ptr<Frame>> pool_;
    const Frame* front_ = nullptr;  // one of pool_, or none
};

// A limit from the environment (tests shorten them); the default when unset or not a positive number.
int limitFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 600000 ? static_cast<int>(value) : fallback;
}

zv::framepost::RtspLimits rtspLimits() {
    zv::framepost::RtspLimits limits;
    limits.openTimeoutMs = limitFromEnvironment("FRAMEPOST_RTSP_OPEN_TIMEOUT_MS", limits.openTimeoutMs);
    limits.readTimeoutMs = limitFromEnvironment("FRAMEPOST_RTSP_READ_TIMEOUT_MS", limits.readTimeoutMs);
    return limits;
}

class FramepostPlugin : public zv::embedder::Plugin {
public:
    FramepostPlugin(TextureRegistrar* textures, std::unique_ptr<MethodChannel> channel)
        : textures_(textures), channel_(std::move(channel)), rtspLimits_(rtspLimits()) {
        channel_->SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            handle(call, std::move(result));
        });
    }

    ~FramepostPlugin() override {
        channel_->SetMethodCallHandler(nullptr);
        // Every decoding worker ends before the textures it feeds go.
        for (auto& [cameraId, stream] : rtspStreams_) stream->stop();
        rtspStreams_.clear();
        std::lock_guard lock(mutex_);
        for (auto& [cameraId, texture] : textures_by_camera_) {
            // The host may still be copying: the texture object lives until it says it is done.
            textures_->UnregisterTexture(texture->id, [keep = texture] {});
        }
        textures_by_camera_.clear();
    }

    // Answers the texture id (> 0), or 0 when no texture can be made. One texture per camera id:
    // asking again answers the same texture.
    std::int64_t createTexture(int cameraId, int width, int height) {
        if (width <= 0 || height <= 0) return 0;
        std::lock_guard lock(mutex_);
        auto it = textures_by_camera_.find(cameraId);
        if (it != textures_by_camera_.end()) {
            it->second->clearIfSizeDiffers(width, height);
            return it->second->id;
        }
        auto texture = std::make_shared<CameraTexture>();
        const std::int64_t id = textures_->RegisterTexture(texture->variant());
        if (id <= 0) return 0;
        texture->id = id;
        textures_by_camera_[cameraId] = std::move(texture);
        return id;
    }

    void upload(int cameraId, const std::uint8_t* data, std::size_t size, int width, int height, int format) {
        std::shared_ptr<CameraTexture> texture = textureFor(cameraId);
        if (texture && texture->show(data, size, width, height, format)) {
            textures_->MarkTextureFrameAvailable(texture->id);
        }
    }

    void uploadDma(int cameraId, int fd, int width, int height, int format) {
        std::shared_ptr<CameraTexture> texture = textureFor(cameraId);
        if (texture && texture->showDma(fd, width, height, format))
            textures_->MarkTextureFrameAvailable(texture->id);
    }

    // The running or last stopped RTSP stream's figures of a camera id.
    bool rtspStats(int cameraId, zv::framepost::RtspStreamStats& out) {
        std::lock_guard lock(mutex_);
        if (auto it = rtspStreams_.find(cameraId); it != rtspStreams_.end()) {
            out = it->second->stats();
            return true;
        }
        if (auto it = lastRtspStats_.find(cameraId); it != lastRtspStats_.end()) {
            out = it->second;
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<CameraTexture> textureFor(int cameraId) {
        std::lock_guard lock(mutex_);
        auto it = textures_by_camera_.find(cameraId);
        return it == textures_by_camera_.end() ? nullptr : it->second;
    }

    static const EncodableValue* field(const EncodableMap& map, const char* key) { return map.find(key); }

    static bool intField(const EncodableMap& map, const char* key, std::int64_t& out) {
        const EncodableValue* value = field(map, key);
        if (!value) return false;
        if (const auto* v = value->getIf<std::int32_t>()) {
            out = *v;
            return true;
        }
        if (const auto* v = value->getIf<std::int64_t>()) {
            out = *v;
            return true;
        }
        return false;
    }

    void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
        const std::string& method = call.method_name();
        if (method == "initialize") {
            result->Success();
            return;
        }
        if (method == "createTextureForCamera") {
            const EncodableMap* args = call.argumentsMap();
            std::int64_t cameraId = 0;
            std::int64_t width = 0;
            std::int64_t height = 0;
            if (!args || !intField(*args, "cameraId", cameraId) || !intField(*args, "width", width) ||
                !intField(*args, "height", height)) {
                result->Error("INVALID_ARGUMENT", "cameraId, width and height must be integers");
                return;
            }
            const std::int64_t id =
                createTexture(static_cast<int>(cameraId), static_cast<int>(width), static_cast<int>(height));
            if (id <= 0) {
                result->Error("TEXTURE_CREATION_FAILED", "The texture could not be registered");
                return;
            }
            result->Success(EncodableValue(id));
            return;
        }
        if (method == "startRtspStreamForCamera") {
            startRtsp(call, std::move(result));
            return;
        }
        if (method == "stopRtspStreamForCamera") {
            const EncodableMap* args = call.argumentsMap();
            std::int64_t cameraId = 0;
            if (!args || !intField(*args, "cameraId", cameraId)) {
                result->Error("INVALID_ARGUMENT", "cameraId must be an integer");
                return;
            }
            stopRtsp(static_cast<int>(cameraId));
            result->Success();
            return;
        }
        result->NotImplemented();
    }

    // Answers once the stream plays or failed to open; a busy camera id's stream is replaced.
    void startRtsp(const MethodCall& call, std::unique_ptr<MethodResult> result) {
        const EncodableMap* args = call.argumentsMap();
        std::int64_t cameraId = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;
        const EncodableValue* uriValue = args ? field(*args, "uri") : nullptr;
        const std::string* uri = uriValue ? uriValue->getIf<std::string>() : nullptr;
        if (!args || !uri || !intField(*args, "cameraId", cameraId) || !intField(*args, "width", width) ||
            !intField(*args, "height", height)) {
            result->Error("INVALID_ARGUMENT", "cameraId, width and height must be integers and uri a string");
            return;
        }
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
            result->Error("INVALID_ARGUMENT", "width and height must be between 1 and 16384");
            return;
        }
        if (const auto refusal = zv::framepost::RtspStream::refusal(*uri)) {
            result->Error("RTSP_INVALID_URI", *refusal);
            return;
        }
        const int id = static_cast<int>(cameraId);
        std::shared_ptr<CameraTexture> texture = textureFor(id);
        if (!texture) {
            result->Error("NO_TEXTURE", "No texture was created for camera id " + std::to_string(id));
            return;
        }
        stopRtsp(id);
        std::shared_ptr<MethodResult> answer(std::move(result));
        TextureRegistrar* textures = textures_;
        auto sink = [texture, textures](int w, int h, const zv::framepost::RtspStream::Fill& fill) {
            if (texture->showWith(w, h, fill)) textures->MarkTextureFrameAvailable(texture->id);
        };
        auto opened = [answer](std::optional<std::string> code, const std::string& message) {
            if (code) {
                answer->Error(*code, message);
            } else {
                answer->Success();
            }
        };
        auto stream = std::make_unique<zv::framepost::RtspStream>(*uri, static_cast<int>(width),
                                                                  static_cast<int>(height), rtspLimits_,
                                                                  std::move(sink), std::move(opened));
        std::lock_guard lock(mutex_);
        rtspStreams_[id] = std::move(stream);
    }

    void stopRtsp(int cameraId) {
        std::unique_ptr<zv::framepost::RtspStream> stream;
        {
            std::lock_guard lock(mutex_);
            auto it = rtspStreams_.find(cameraId);
            if (it == rtspStreams_.end()) return;
            stream = std::move(it->second);
            rtspStreams_.erase(it);
        }
        stream->stop();
        std::lock_guard lock(mutex_);
        lastRtspStats_[cameraId] = stream->stats();
    }

    TextureRegistrar* textures_;
    std::unique_ptr<MethodChannel> channel_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<CameraTexture>> textures_by_camera_;
    const zv::framepost::RtspLimits rtspLimits_;
    // UI thread; the map itself under mutex_ for the figures' readers.
    std::map<int, std::unique_ptr<zv::framepost::RtspStream>> rtspStreams_;
    std::map<int, zv::framepost::RtspStreamStats> lastRtspStats_;
};

// The direct entry points reach the registered plug-in through this; shared ownership keeps an
// upload that runs during shutdown safe.
std::mutex g_instanceMutex;
std::shared_ptr<FramepostPlugin> g_instance;

std::shared_ptr<FramepostPlugin> instance() {
    std::lock_guard lock(g_instanceMutex);
    return g_instance;
}

// Registrar-owned holder: its destruction (host shutdown) detaches the direct entry points.
class FramepostPluginHolder : public zv::embedder::Plugin {
public:
    explicit FramepostPluginHolder(std::shared_ptr<FramepostPlugin> plugin) {
        std::lock_guard lock(g_instanceMutex);
        g_instance = std::move(plugin);
    }
    ~FramepostPluginHolder() override {
        std::shared_ptr<FramepostPlugin> last;
        std::lock_guard lock(g_instanceMutex);
        last = std::move(g_instance);
    }
};

}  // namespace

extern "C" {

ZV_PLUGIN_DEFINE_ABI();

__attribute__((visibility("default"))) void FramepostPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    auto channel = std::make_unique<MethodChannel>(registrar->messenger(), "framepost");
    auto plugin = std::make_shared<FramepostPlugin>(registrar->texture_registrar(), std::move(channel));
    registrar->AddPlugin(std::make_unique<FramepostPluginHolder>(std::move(plugin)));
}

__attribute__((visibility("default"))) std::int64_t createTextureForCamera(std::int32_t cameraId,
                                                                           std::int32_t width,
                                                                           std::int32_t height) {
    auto plugin = instance();
    return plugin ? plugin->createTexture(cameraId, width, height) : 0;
}

// Takes the buffer over: it goes back to the SDK once converted, whatever happens to the frame.
__attribute__((visibility("default"))) void uploadFrameBufferForCamera(std::int32_t cameraId,
                                                                       std::uint8_t* data, std::int32_t size,
                                                                       std::int32_t width,
                                                                       std::int32_t height,
                                                                       std::int32_t format) {
    if (data == nullptr) return;
    if (auto plugin = instance(); plugin && size > 0) {
        plugin->upload(cameraId, data, static_cast<std::size_t>(size), width, height, format);
    }
    giveBackBuffer(data);
}

// Takes the descriptor over.
__attribute__((visibility("default"))) void uploadFrameDMABufferForCamera(std::int32_t cameraId,
                                                                          std::int32_t fd, std::int32_t width,
                                                                          std::int32_t height,
                                                                          std::int32_t format) {
    if (fd < 0) return;
    if (auto plugin = instance()) plugin->uploadDma(cameraId, fd, width, height, format);
    giveBackDescriptor(fd);
}

// Figures of the camera id's running or last stopped RTSP stream: frames decoded and shown, the
// worker's CPU seconds and the seconds between its first and last picture. 0 when it had none.
__attribute__((visibility("default"))) int framepost_rtsp_stream_stats(std::int32_t cameraId,
                                                                       std::int64_t* framesDecoded,
                                                                       std::int64_t* framesShown,
                                                                       double* cpuSeconds,
                                                                       double* playSeconds) {
    auto plugin = instance();
    zv::framepost::RtspStreamStats stats;
    if (!plugin || !plugin->rtspStats(cameraId, stats)) return 0;
    if (framesDecoded) *framesDecoded = stats.framesDecoded;
    if (framesShown) *framesShown = stats.framesShown;
    if (cpuSeconds) *cpuSeconds = stats.cpuSeconds;
    if (playSeconds) *playSeconds = stats.playSeconds;
    return 1;
}

}  // extern "C"
