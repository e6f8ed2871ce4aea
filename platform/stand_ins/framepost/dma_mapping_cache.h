#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace zv::rgba {

// Read-only mappings of DMA-buffer (memfd) descriptors, one per buffer, found again by the
// buffer's device and inode. A camera hands out the same few buffers over and over; mapping each
// anew would fault every page in on every frame. A buffer whose size changed is mapped again; one
// that has not come back for `maxIdleLookups` lookups (a stream stopped or changed its format) is
// unmapped, so no mapping outlives its buffer for long. Never closes a descriptor. Not
// thread-safe: one owner, or a lock around it.
class DmaMappingCache {
public:
    static constexpr std::size_t kDefaultMaxIdleLookups = 32;

    struct View {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        explicit operator bool() const { return data != nullptr; }
    };

    explicit DmaMappingCache(std::size_t maxIdleLookups = kDefaultMaxIdleLookups);
    ~DmaMappingCache();
    DmaMappingCache(const DmaMappingCache&) = delete;
    DmaMappingCache& operator=(const DmaMappingCache&) = delete;

    // The whole buffer behind fd; valid until the next map() or clear(). Empty when fd cannot be
    // mapped.
    View map(int fd);
    void clear();
    std::size_t mappings() const { return entries_.size(); }

private:
    struct Entry {
        dev_t device = 0;
        ino_t inode = 0;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::uint64_t lastLookup = 0;
    };
    static void unmap(const Entry& e);

    std::size_t maxIdleLookups_;
    std::uint64_t lookups_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace zv::rgba
