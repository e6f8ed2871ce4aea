// Video output: one pixel-buffer texture per plug-in camera id, filled with frames the application
// pushes (native buffers and DMA descriptors), converted to RGBA.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
        std::fprintf(stderr, "framepost: %s is not loaded; a frame buffer cannot be given back\n", kSdkLibrary);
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
};

// What a copy callback hands out: the frame stays alive until the host has copied it, even when a
// newer upload replaces it meanwhile.
struct HandedOutFrame {
    PixelBuffer buffer{};
    std::shared_ptr<const Frame> frame;
};

class CameraTexture {
public:
    CameraTexture()
        : texture_(std::in_place_type<PixelBufferTexture>,
                   [this](std::size_t, std::size_t) -> const PixelBuffer* { return handOut(); }) {}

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

    // A texture made again at a new size shows nothing of the old size until a frame comes.
    void clearIfSizeDiffers(int width, int height) {
        {
            std::lock_guard lock(frameMutex_);
            if (!front_ || (front_->width == static_cast<std::size_t>(width) &&
                            front_->height == static_cast<std::size_t>(height))) {
                return;
            }
            front_.reset();
        }
        // The stream behind it is a new one: its buffers are others.
        std::lock_guard uploadLock(uploadMutex_);
        dmaMappings_.clear();
    }

private:
    bool showLocked(const std::uint8_t* data, std::size_t size, int width, int height, int format) {
        std::shared_ptr<Frame> target;
        {
            std::lock_guard lock(frameMutex_);
            if (spare_ && spare_.use_count() == 1) target = std::move(spare_);
            spare_.reset();
        }
        if (!target) target = std::make_shared<Frame>();
        target->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        if (!zv::rgba::convertToRgba(data, size, width, height, format, target->pixels.data(),
                                     target->pixels.size())) {
            return false;
        }
        target->width = static_cast<std::size_t>(width);
        target->height = static_cast<std::size_t>(height);
        std::lock_guard lock(frameMutex_);
        spare_ = std::const_pointer_cast<Frame>(std::move(front_));
        front_ = std::move(target);
        return true;
    }

    const PixelBuffer* handOut() {
        std::shared_ptr<const Frame> frame;
        {
            std::lock_guard lock(frameMutex_);
            frame = front_;
        }
        if (!frame) return nullptr;
        auto* out = new HandedOutFrame;
        out->frame = std::move(frame);
        out->buffer.buffer = out->frame->pixels.data();
        out->buffer.width = out->frame->width;
        out->buffer.height = out->frame->height;
        out->buffer.release_callback = [](void* context) { delete static_cast<HandedOutFrame*>(context); };
        out->buffer.release_context = out;
        return &out->buffer;
    }

    TextureVariant texture_;
    std::mutex uploadMutex_;
    zv::rgba::DmaMappingCache dmaMappings_;  // under uploadMutex_
    std::mutex frameMutex_;
    std::shared_ptr<const Frame> front_;
    std::shared_ptr<Frame> spare_;
};

class FramepostPlugin : public zv::embedder::Plugin {
public:
    FramepostPlugin(TextureRegistrar* textures, std::unique_ptr<MethodChannel> channel)
        : textures_(textures), channel_(std::move(channel)) {
        channel_->SetMethodCallHandler(
            [this](const MethodCall& call, std::unique_ptr<MethodResult> result) { handle(call, std::move(result)); });
    }

    ~FramepostPlugin() override {
        channel_->SetMethodCallHandler(nullptr);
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
        if (method == "startRtspStreamForCamera" || method == "stopRtspStreamForCamera") {
            result->Error("RTSP_UNAVAILABLE", "RTSP playback is not available in this build of framepost");
            return;
        }
        result->NotImplemented();
    }

    TextureRegistrar* textures_;
    std::unique_ptr<MethodChannel> channel_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<CameraTexture>> textures_by_camera_;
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

__attribute__((visibility("default"))) void FramepostPluginRegisterWithRegistrar(ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    auto channel = std::make_unique<MethodChannel>(registrar->messenger(), "framepost");
    auto plugin = std::make_shared<FramepostPlugin>(registrar->texture_registrar(), std::move(channel));
    registrar->AddPlugin(std::make_unique<FramepostPluginHolder>(std::move(plugin)));
}

__attribute__((visibility("default"))) std::int64_t createTextureForCamera(std::int32_t cameraId, std::int32_t width,
                                                                           std::int32_t height) {
    auto plugin = instance();
    return plugin ? plugin->createTexture(cameraId, width, height) : 0;
}

// Takes the buffer over: it goes back to the SDK once converted, whatever happens to the frame.
__attribute__((visibility("default"))) void uploadFrameBufferForCamera(std::int32_t cameraId, std::uint8_t* data,
                                                                       std::int32_t size, std::int32_t width,
                                                                       std::int32_t height, std::int32_t format) {
    if (data == nullptr) return;
    if (auto plugin = instance(); plugin && size > 0) {
        plugin->upload(cameraId, data, static_cast<std::size_t>(size), width, height, format);
    }
    giveBackBuffer(data);
}

// Takes the descriptor over.
__attribute__((visibility("default"))) void uploadFrameDMABufferForCamera(std::int32_t cameraId, std::int32_t fd,
                                                                          std::int32_t width, std::int32_t height,
                                                                          std::int32_t format) {
    if (fd < 0) return;
    if (auto plugin = instance()) plugin->uploadDma(cameraId, fd, width, height, format);
    giveBackDescriptor(fd);
}

}  // extern "C"
