/*
 * Maps the descriptor's whole length read-only on construction and unmaps it on destruction; a
 * failed step leaves data_ null, so valid() is false and nothing is unmapped.
 */
#include "dma_frame_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace zv::rgba {

DmaFrameMapping::DmaFrameMapping(int fd) {
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0) return;
    void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (mapped == MAP_FAILED) return;
    data_ = static_cast<const std::uint8_t*>(mapped);
    size_ = static_cast<std::size_t>(info.st_size);
}

DmaFrameMapping::~DmaFrameMapping() {
    if (data_ != nullptr) munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace zv::rgba
