/*
 * Forwards texture calls to the host's function table behind registrar_. RegisterTexture passes
 * the address of the PixelBufferTexture inside the caller's variant as the user pointer, and
 * copyTrampoline casts it back for every frame, so the variant must stay where it is until the
 * texture is unregistered.
 */
#include "embedder/texture_registrar.h"

#include <memory>

namespace zv::embedder {

namespace {
const PixelBuffer* copyTrampoline(size_t width, size_t height, void* user) {
    auto* texture = static_cast<PixelBufferTexture*>(user);
    const auto& copy = texture->copy_buffer_callback();
    return copy ? copy(width, height) : nullptr;
}
}  // namespace

int64_t TextureRegistrar::RegisterTexture(TextureVariant* texture) {
    if (!texture) return -1;
    auto* pixels = std::get_if<PixelBufferTexture>(texture);
    if (!pixels) return -1;
    return registrar_->api->texture_registrar_register_pixel_buffer(registrar_, &copyTrampoline, pixels);
}

bool TextureRegistrar::MarkTextureFrameAvailable(int64_t texture_id) {
    return registrar_->api->texture_registrar_mark_frame_available(registrar_, texture_id);
}

void TextureRegistrar::UnregisterTexture(int64_t texture_id, std::function<void()> callback) {
    if (!callback) {
        registrar_->api->texture_registrar_unregister(registrar_, texture_id, nullptr, nullptr);
        return;
    }
    // Only a plain pointer fits through the C interface, so the callback goes on the heap; the
    // lambda takes it back and frees it after one call.
    auto* boxed = new std::function<void()>(std::move(callback));
    registrar_->api->texture_registrar_unregister(
        registrar_, texture_id,
        [](void* user) {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(user));
            (*fn)();
        },
        boxed);
}

}  // namespace zv::embedder
