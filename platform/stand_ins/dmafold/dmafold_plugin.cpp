// DMA conversion: one DMA-buffer (memfd) frame into tightly packed RGBA bytes, by direct call only.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unistd.h>

#include "dma_mapping_cache.h"
#include "embedder/plugin_api.h"
#include "rgba_frame_converter.h"

namespace {

// One mapping per DMA buffer, kept while its buffers keep coming (the camera's queue).
std::mutex g_mappingsMutex;
zv::rgba::DmaMappingCache g_mappings;

}  // namespace

extern "C" {

ZV_PLUGIN_DEFINE_ABI();

// The host loads every plug-in through its registration; this one has no channel.
__attribute__((visibility("default"))) void DmafoldPluginRegisterWithRegistrar(ZvPluginRegistrarRef) {}

// Takes the descriptor over (it is closed whatever the outcome). Answers the bytes written,
// width * height * 4, or 0 when the frame cannot be converted into the given output.
__attribute__((visibility("default"))) std::size_t convertDmaToRgba(std::int32_t fd, std::int32_t width,
                                                                    std::int32_t height, std::int32_t format,
                                                                    std::uint8_t* out, std::size_t capacity,
                                                                    std::int32_t /*frameRate*/) {
    if (fd < 0) return 0;
    std::size_t written = 0;
    {
        std::lock_guard lock(g_mappingsMutex);
        const zv::rgba::DmaMappingCache::View view = g_mappings.map(fd);
        if (view && width > 0 && height > 0 &&
            zv::rgba::convertToRgba(view.data, view.size, width, height, format, out, capacity)) {
            written = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        }
    }
    ::close(fd);
    return written;
}

}  // extern "C"
