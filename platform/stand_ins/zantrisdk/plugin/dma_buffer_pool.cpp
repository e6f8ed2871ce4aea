/*
 * Lends memfd buffers to a consumer as duplicated descriptors and works out when each may be drawn
 * again. lend() picks a buffer under mutex_, marks it kDrawing, draws without the lock and then
 * records the duplicate's number in lentFd. That number goes back to -1 through release() or when
 * stillLent() finds that it no longer names the buffer. Buffers displaced while lent move to
 * retired_ and are destroyed once they come back. stillLent() and the functions ending in Locked
 * expect mutex_ to be held already.
 */
#include "dma_buffer_pool.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zantrisim {

// Also cleans up when makeBuffer() gives up halfway, as unset members are skipped. The consumer's
// duplicate is not closed here, so the memory lasts until that descriptor and its mappings are
// gone.
DmaBufferPool::Buffer::~Buffer() {
    if (map != nullptr) ::munmap(map, size);
    if (ownFd >= 0) ::close(ownFd);
}

DmaBufferPool::~DmaBufferPool() = default;

std::unique_ptr<DmaBufferPool::Buffer> DmaBufferPool::makeBuffer(std::size_t size) {
    auto b = std::make_unique<Buffer>();
    b->ownFd = ::memfd_create("zantrisdk-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The size must be set before the seals, because F_SEAL_GROW would refuse it afterwards.
    if (b->ownFd < 0 || size == 0 || ::ftruncate(b->ownFd, static_cast<off_t>(size)) != 0) return nullptr;
    // Sealed at its size: a consumer that keeps a mapping can never lose pages under it.
    ::fcntl(b->ownFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, b->ownFd, 0);
    if (map == MAP_FAILED) return nullptr;
    b->map = static_cast<std::uint8_t*>(map);
    b->size = size;
    struct stat st {};
    if (::fstat(b->ownFd, &st) != 0) return nullptr;
    b->device = st.st_dev;
    b->inode = st.st_ino;
    return b;
}

bool DmaBufferPool::stillLent(Buffer& b) {
    if (b.lentFd < 0) return b.lentFd == kDrawing;
    struct stat st {};
    // A number alone proves nothing: if descriptor 12 was closed and reopened as another file,
    // fstat succeeds but the inode differs.
    if (::fstat(b.lentFd, &st) == 0 && st.st_dev == b.device && st.st_ino == b.inode) return true;
    // The consumer closed its descriptor (the number may already name something else).
    b.lentFd = -1;
    ++counts_.reclaimed;
    return false;
}

void DmaBufferPool::reclaimLocked() {
    for (auto& [id, s] : streams_) {
        for (auto& b : s.buffers) stillLent(*b);
    }
    std::erase_if(retired_, [this](const std::unique_ptr<Buffer>& b) { return !stillLent(*b); });
}

DmaBufferPool::Buffer* DmaBufferPool::takeFreeLocked(Stream& s, std::size_t size) {
    if (s.size != size) {
        for (auto& b : s.buffers) {
            if (stillLent(*b)) retired_.push_back(std::move(b));
        }
        s.buffers.clear();
        s.size = size;
        s.next = 0;
    }
    for (std::size_t i = 0; i < s.buffers.size(); ++i) {
        // With four buffers, next at 2 and buffer 2 still lent, buffer 3 is taken and next wraps
        // to 0.
        const std::size_t at = (s.next + i) % s.buffers.size();
        Buffer& b = *s.buffers[at];
        if (!stillLent(b)) {
            s.next = (at + 1) % kBuffersPerStream;
            return &b;
        }
    }
    if (s.buffers.size() < kBuffersPerStream) {
        auto made = makeBuffer(size);
        if (!made) return nullptr;
        s.buffers.push_back(std::move(made));
        s.next = s.buffers.size() % kBuffersPerStream;
        return s.buffers.back().get();
    }
    return nullptr;
}

int DmaBufferPool::lend(int stream, std::size_t size, int waitMs,
                        const std::function<void(std::uint8_t*)>& draw) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    Buffer* b = nullptr;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            reclaimLocked();
            b = takeFreeLocked(streams_[stream], size);
            if (b != nullptr) {
                // Keeps the buffer from being reused or destroyed while it is drawn unlocked. If
                // its stream is dropped meanwhile, only the owning pointer moves to retired_, so b
                // stays valid.
                b->lentFd = kDrawing;
                b->stream = stream;
                break;
            }
            if (streams_[stream].buffers.size() < kBuffersPerStream) return -1;  // no memory for one more
        }
        // Every buffer is with the consumer, as a driver whose queue ran dry: wait for one.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        // Sleeps without the lock, so that release() can bring a buffer back.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    draw(b->map);
    const int fd = ::fcntl(b->ownFd, F_DUPFD_CLOEXEC, 0);
    std::lock_guard lock(mutex_);
    if (fd < 0) {
        b->lentFd = -1;
        return -1;
    }
    b->lentFd = fd;
    ++counts_.lent;
    return fd;
}

int DmaBufferPool::release(int stream, int fd) {
    std::lock_guard lock(mutex_);
    // The fd >= 0 test keeps a caller's -1 or -2 from matching a free buffer or one being drawn.
    auto matches = [&](Buffer& b) { return b.stream == stream && b.lentFd == fd && fd >= 0 && stillLent(b); };
    Buffer* found = nullptr;
    if (auto it = streams_.find(stream); it != streams_.end()) {
        for (auto& b : it->second.buffers) {
            if (matches(*b)) found = b.get();
        }
    }
    for (auto& b : retired_) {
        if (!found && matches(*b)) found = b.get();
    }
    if (found == nullptr) {
        ++counts_.unknownReleases;
        return -1;
    }
    ::close(fd);
    // Cleared before the erase below, which destroys the buffer if it was a retired one.
    found->lentFd = -1;
    ++counts_.released;
    std::erase_if(retired_, [found](const std::unique_ptr<Buffer>& b) { return b.get() == found; });
    return 0;
}

void DmaBufferPool::dropIdle(int stream) {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    Stream& s = it->second;
    for (auto& b : s.buffers) {
        if (stillLent(*b)) retired_.push_back(std::move(b));
    }
    streams_.erase(it);
}

void DmaBufferPool::dropAllIdle() {
    // The ids are copied first because dropIdle() takes the same non-recursive mutex and erases
    // from streams_.
    std::vector<int> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, s] : streams_) ids.push_back(id);
    }
    for (int id : ids) dropIdle(id);
}

DmaBufferPool::Counts DmaBufferPool::counts() {
    std::lock_guard lock(mutex_);
    reclaimLocked();
    Counts c = counts_;
    c.live = 0;
    c.buffers = static_cast<std::int64_t>(retired_.size());
    for (auto& [id, s] : streams_) {
        c.buffers += static_cast<std::int64_t>(s.buffers.size());
        for (auto& b : s.buffers) c.live += b->lentFd >= 0 ? 1 : 0;
    }
    for (auto& b : retired_) c.live += b->lentFd >= 0 ? 1 : 0;
    return c;
}

void DmaBufferPool::resetCounts() {
    std::lock_guard lock(mutex_);
    counts_ = Counts{};
}

}  // namespace zantrisim
