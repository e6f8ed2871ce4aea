/*
 * Each lookup first drops idle mappings, then identifies the buffer through fstat and either
 * reuses its entry or maps it and stores a new one. The entries own their mappings, so each is
 * unmapped before it is removed.
 */
#include "dma_mapping_cache.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>

namespace zv::rgba {

DmaMappingCache::DmaMappingCache(std::size_t maxIdleLookups) : maxIdleLookups_(maxIdleLookups) {}

DmaMappingCache::~DmaMappingCache() { clear(); }

void DmaMappingCache::unmap(const Entry& e) { munmap(const_cast<std::uint8_t*>(e.data), e.size); }

void DmaMappingCache::clear() {
    for (const Entry& e : entries_) unmap(e);
    entries_.clear();
}

DmaMappingCache::View DmaMappingCache::map(int fd) {
    const std::uint64_t now = ++lookups_;
    // Age counts lookups, failed ones included, not time: with a limit of 32, an entry last used
    // at lookup 10 survives lookup 42 and goes at 43.
    std::erase_if(entries_, [&](const Entry& e) {
        if (now - e.lastLookup <= maxIdleLookups_) return false;
        unmap(e);
        return true;
    });
    if (fd < 0) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0) return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.device == info.st_dev && e.inode == info.st_ino; });
    if (it != entries_.end() && it->size == size) {
        it->lastLookup = now;
        return {it->data, it->size};
    }
    // Same buffer, other size: dropping the entry first means a failed mmap leaves no stale one.
    if (it != entries_.end()) {
        unmap(*it);
        entries_.erase(it);
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return {};
    entries_.push_back({info.st_dev, info.st_ino, static_cast<const std::uint8_t*>(mapped), size, now});
    return {entries_.back().data, size};
}

}  // namespace zv::rgba
