#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "embedder/plugin_api.h"

namespace zv::embedder {

using PixelBuffer = ZvPixelBuffer;

// A texture the plug-in fills; the host asks for the newest image through the copy callback when
// it draws (on the drawing thread). Must outlive its registration (until the unregister callback).
class PixelBufferTexture {
public:
    using CopyBufferCallback = std::function<const PixelBuffer*(size_t width, size_t height)>;
    explicit PixelBufferTexture(CopyBufferCallback copy) : copy_(std::move(copy)) {}
    const CopyBufferCallback& copy_buffer_callback() const { return copy_; }

private:
    CopyBufferCallback copy_;
};

using TextureVariant = std::variant<PixelBufferTexture>;

// Plug-in side view of the host's texture registry. Every call is safe from any thread.
class TextureRegistrar {
public:
    explicit TextureRegistrar(ZvTextureRegistrarRef registrar) : registrar_(registrar) {}
    TextureRegistrar(const TextureRegistrar&) = delete;
    TextureRegistrar& operator=(const TextureRegistrar&) = delete;

    // Answers the new id (>= 0), or -1 when the texture cannot be registered.
    int64_t RegisterTexture(TextureVariant* texture);
    // Coalesced; never waits for drawing. false for an unknown id.
    bool MarkTextureFrameAvailable(int64_t texture_id);
    // No image is handed out after this call; callback runs once every image handed out was released.
    void UnregisterTexture(int64_t texture_id, std::function<void()> callback = nullptr);

    ZvTextureRegistrarRef handle() const { return registrar_; }

private:
    ZvTextureRegistrarRef registrar_;
};

}  // namespace zv::embedder
