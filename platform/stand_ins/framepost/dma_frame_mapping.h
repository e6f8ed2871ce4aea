#pragma once

#include <cstddef>
#include <cstdint>

namespace zv::rgba {

// A read-only mapping of a DMA-buffer (memfd) descriptor for the time of one conversion. Does not
// close the descriptor.
class DmaFrameMapping {
public:
    explicit DmaFrameMapping(int fd);
    ~DmaFrameMapping();
    DmaFrameMapping(const DmaFrameMapping&) = delete;
    DmaFrameMapping& operator=(const DmaFrameMapping&) = delete;

    bool valid() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zv::rgba
