#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace zantrisim {

// DMA frames the way a driver's buffer queue hands them out: per stream (camera handle) a few
// memfd buffers of the frame size, made and mapped once, filled in turn. The consumer gets its own
// descriptor of the buffer (a duplicate); the buffer is filled again only after that descriptor
// came back through release() or was closed by the consumer (noticed when the descriptor no
// longer names the buffer). A new frame size starts a new set; buffers of the old size that are
// still lent out live until they come back.
class DmaBufferPool {
public:
    static constexpr std::size_t kBuffersPerStream = 4;

    struct Counts {
        std::int64_t lent = 0;       // descriptors handed out
        std::int64_t released = 0;   // given back through release()
        std::int64_t reclaimed = 0;  // closed by the consumer instead
        std::int64_t unknownReleases = 0;
        std::int64_t live = 0;     // lent and neither released nor closed
        std::int64_t buffers = 0;  // memfd buffers in existence
    };

    DmaBufferPool() = default;
    ~DmaBufferPool();
    DmaBufferPool(const DmaBufferPool&) = delete;
    DmaBufferPool& operator=(const DmaBufferPool&) = delete;

    // Fills the stream's next free buffer of `size` bytes with draw() and answers a new descriptor
    // for it. When every buffer is lent out, waits up to waitMs for one to come back; -1 then, or
    // when no buffer can be made.
    int lend(int stream, std::size_t size, int waitMs, const std::function<void(std::uint8_t*)>& draw);

    // 0 when fd is a live descriptor that `stream` lent (it is closed here), -1 otherwise.
    int release(int stream, int fd);

    // Drops the stream's buffers that are not lent out (a stream that stopped).
    void dropIdle(int stream);
    // Every buffer that is not lent out, of every stream (a new simulation).
    void dropAllIdle();

    Counts counts();
    void resetCounts();

private:
    struct Buffer {
        int ownFd = -1;
        std::uint8_t* map = nullptr;
        std::size_t size = 0;
        dev_t device = 0;
        ino_t inode = 0;
        int stream = 0;
        int lentFd = -1;  // the consumer's descriptor while lent; kDrawing while being filled
        ~Buffer();
    };
    static constexpr int kDrawing = -2;

    struct Stream {
        std::size_t size = 0;
        std::vector<std::unique_ptr<Buffer>> buffers;
        std::size_t next = 0;
    };

    static std::unique_ptr<Buffer> makeBuffer(std::size_t size);
    // Whether the consumer still holds the buffer's descriptor; notes a close it did itself.
    bool stillLent(Buffer& b);
    void reclaimLocked();
    Buffer* takeFreeLocked(Stream& s, std::size_t size);

    std::mutex mutex_;
    std::map<int, Stream> streams_;
    std::vector<std::unique_ptr<Buffer>> retired_;  // an old size's buffers still lent out
    Counts counts_;
};

}  // namespace zantrisim
