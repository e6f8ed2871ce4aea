#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

// RGBA bytes of one converted DMA frame. The view shares the pool buffer it lies in: while a view
// is held the pool gives the next conversion of that size a fresh buffer, so a consumer that keeps
// the frame (across threads or event-loop turns) never sees it overwritten.
struct DmafoldRgbaView {
    std::shared_ptr<const std::uint8_t[]> buffer;
    std::size_t size = 0;

    const std::uint8_t* data() const { return buffer.get(); }
};

// Converts DMA-buffer frames to tightly packed RGBA through libdmafold_plugin.so (opened by its
// bare name on first use, the entry point looked up once). UI thread only.
class Dmafold {
public:
    static constexpr const char* kLibraryName = "libdmafold_plugin.so";
    static constexpr std::size_t kMaxPooledBuffers = 4;

    using ConvertFn = std::size_t (*)(std::int32_t fd, std::int32_t width, std::int32_t height,
                                      std::int32_t pixelFormat, std::uint8_t* out, std::size_t capacity,
                                      std::int32_t frameRate);

    // Takes the descriptor over on every path. Nothing when the converter wrote 0 bytes. StateError
    // when the library or entry point is missing (the descriptor is closed then) or when the
    // converter answers a negative count or one above the buffer's capacity.
    static std::optional<DmafoldRgbaView> convertDmaToRgba(int fd, int width, int height, int pixelFormat,
                                                           int frameRate);

    // Tests: another converter (null: the library's), the pooled capacities (ascending) and a
    // pool emptied.
    static void setConvertFunction(ConvertFn convert);
    static std::vector<std::size_t> pooledCapacities();
    static void clearPool();
};

}  // namespace zv
