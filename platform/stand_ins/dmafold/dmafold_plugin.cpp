// DMA conversion: one DMA-buffer (memfd) frame into tightly packed RGBA bytes, by direct call only.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "dma_frame_mapping.h"
#include "embedder/plugin_api.h"
#include "rgba_frame_converter.h"

extern "C" {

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
        const zv::rgba::DmaFrameMapping mapping(fd);
        if (mapping.valid() && width > 0 && height > 0 &&
            zv::rgba::convertToRgba(mapping.data(), mapping.size(), width, height, format, out, capacity)) {
            written = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        }
    }
    ::close(fd);
    return written;
}

}  // extern "C"
