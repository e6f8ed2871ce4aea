/*
 * Checks that a cache of memory mappings knows a buffer by the memory behind it and not by its
 * descriptor number, follows a change of size, gives nothing for what cannot be mapped, and drops
 * mappings that are no longer asked for. Memfds stand in for the buffers.
 */
#include "dma_mapping_cache.h"

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zv {
namespace {

// A memfd holding the text.
int memfdWith(const std::string& text) {
    const int fd = ::memfd_create("cache-test", MFD_CLOEXEC);
    // A short write counts as a failure too, so a returned descriptor holds the whole text.
    if (fd >= 0 && ::write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string text(const rgba::DmaMappingCache::View& v) {
    return std::string(reinterpret_cast<const char*>(v.data), v.size);
}

TEST(DmaMappingCacheTest, ABufferIsMappedOnceAndShowsWhatItHoldsNow) {
    rgba::DmaMappingCache cache;
    const int a = memfdWith("first");
    const int b = memfdWith("other");
    ASSERT_GE(a, 0);
    const rgba::DmaMappingCache::View first = cache.map(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(text(first), "first");
    EXPECT_NE(cache.map(b).data, first.data);

    // The same buffer through another descriptor, refilled meanwhile: the kept mapping, new bytes.
    ASSERT_EQ(::pwrite(a, "again", 5, 0), 5);
    // Duplicated while a is still open, so the new number is sure to differ from a's.
    const int sameBuffer = ::dup(a);
    ::close(a);
    const rgba::DmaMappingCache::View again = cache.map(sameBuffer);
    EXPECT_EQ(again.data, first.data);
    EXPECT_EQ(text(again), "again");
    EXPECT_EQ(cache.mappings(), 2u);

    // Resized: mapped anew at the new size, the old mapping gone.
    ASSERT_EQ(::ftruncate(sameBuffer, 4096 * 3), 0);
    EXPECT_EQ(cache.map(sameBuffer).size, 4096u * 3);
    // Still two: the mapping of b and the new one of the resized buffer.
    EXPECT_EQ(cache.mappings(), 2u);

    EXPECT_FALSE(cache.map(-1));
    const int empty = ::memfd_create("empty", MFD_CLOEXEC);
    // A fresh memfd has length 0, which mmap refuses.
    EXPECT_FALSE(cache.map(empty)) << "nothing to map";
    for (int fd : {sameBuffer, b, empty}) ::close(fd);
}

TEST(DmaMappingCacheTest, BuffersThatStopComingAreUnmapped) {
    rgba::DmaMappingCache cache(3);
    const int old = memfdWith("old size");
    ASSERT_TRUE(cache.map(old));
    ::close(old);  // the producer let it go; only the mapping holds it
    int queue[2] = {memfdWith("one"), memfdWith("two")};
    // Maps one, two, one: three calls in a row without the old buffer, just within the limit of 3
    // given above. The fourth, below, goes past it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache.map(queue[i % 2]));
    EXPECT_EQ(cache.mappings(), 3u) << "still within its idle allowance";
    ASSERT_TRUE(cache.map(queue[1]));
    EXPECT_EQ(cache.mappings(), 2u) << "the buffer that stopped coming is unmapped";
    cache.clear();
    EXPECT_EQ(cache.mappings(), 0u);
    for (int fd : queue) ::close(fd);
}

}  // namespace
}  // namespace zv
