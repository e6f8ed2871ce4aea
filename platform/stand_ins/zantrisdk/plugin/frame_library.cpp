// The SDK's direct frame entry points, served from the same simulated cameras as the channel.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "dma_buffer_pool.h"
#include "frame_pattern.h"
#include "frame_stats.h"
#include "sdk_instance.h"

namespace zantrisim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeout = -1;
constexpr int kInternalError = -3;
constexpr std::uint64_t kJpegCycle = 30;  // encoded once, then replayed so the rate holds

// Pace of one handle: nextDue is the time slot of its next frame, and frameNumber is that of the
// last frame given out, so the first frame is number 1.
struct HandleTiming {
    Clock::time_point nextDue{};
    bool started = false;
    std::uint64_t frameNumber = 0;
};

// What a grab decided; the picture is drawn straight into the memory handed out.
struct Grabbed {
    int code = 0;  // 0 frame, 1 no frame, negative: error
    int format = 0;
    int width = 0;
    int height = 0;
    std::uint64_t number = 0;
    std::vector<std::uint8_t> jpeg;  // MJPG only
    int blur = 0;
    int handle = 0;
};

// Limit for parked buffers of all sizes together; with 8 parked, the next one freed goes back to
// the heap.
constexpr std::size_t kPooledBuffers = 8;

Grabbed answer(int code) {
    Grabbed g;
    g.code = code;
    return g;
}

class FrameLibrary {
public:
    static FrameLibrary& instance() {
        static FrameLibrary* lib = new FrameLibrary();  // never destroyed: detached workers may still call
        return *lib;
    }

    // Decides whether and when the caller gets a frame: checks the handle and the requested size,
    // plays one scripted step if any is left, then waits for the handle's next time slot. Raw
    // pictures are not drawn here, only described, so that they can go straight into the final
    // buffer. mutex_ is never held while sleeping, so one waiting handle does not hold up the
    // others.
    Grabbed grab(int handle, int waitMs, int format, int width, int height) {
        stat(&ZantrisdkSimFrameStats::grabs);
        const std::shared_ptr<SimulatedSdk> sdk = currentSdk();
        if (!sdk) return answer(kInternalError);
        adopt(sdk);
        const std::optional<SimStreamView> view = sdk->streamView(handle);
        if (!view || !view->open || !view->present || !view->format) return answer(kInternalError);
        if (width <= 0 || height <= 0 ||
            (format != pixel::mjpg && rawFrameSize(format, width, height) == 0)) {
            return answer(kInternalError);
        }

        // Steps are used up even when the handle is not streaming, since this comes before that
        // check. A step with only a delay falls through to a normal grab, and its delay comes on
        // top of waitMs.
        if (auto step = nextStep(*sdk, view->cameraIndex)) {
            if (step->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step->delayMs));
            if (step->noFrame) return answer(1);
            if (step->code != 0) return answer(step->code);
        }
        // A stopped stream gives up its idle DMA buffers, then the call blocks for the full waitMs
        // as if waiting for a frame.
        if (!view->streaming) {
            dmaPool_.dropIdle(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, waitMs)));
            return answer(kTimeout);
        }

        // Only the rate comes from the selected format; pixel format and size are the caller's. At
        // 30 frames per second the period is 33333 microseconds.
        const int rate = std::max(1, view->format->framerate);
        const auto period = std::chrono::microseconds(1000000 / rate);
        Clock::time_point due;
        std::uint64_t number = 0;
        {
            std::lock_guard lock(mutex_);
            // The slot and number are claimed under the lock, so two threads grabbing from one
            // handle get different frames.
            HandleTiming& t = timing_[handle];
            const Clock::time_point now = Clock::now();
            // A caller less than one period late catches up, a later one restarts the pace. With a
            // 33 ms period and a slot due at 33 ms, a grab at 50 ms gets that slot at once, while
            // a grab at 100 ms starts anew from 100 ms.
            if (!t.started || t.nextDue + period < now) {
                t.nextDue = now;  // no burst after a pause
                t.started = true;
            }
            due = t.nextDue;
            // A slot too far off is left unclaimed: nextDue and frameNumber stay as they are, so a
            // later grab can still have it. The zero time point marks this case for the check
            // after the lock. With waitMs 10 and a slot 30 ms away, the call times out after 10
            // ms.
            if (due - now > std::chrono::milliseconds(waitMs)) {
                due = Clock::time_point{};
            } else {
                t.nextDue += period;
                number = ++t.frameNumber;
            }
        }
        if (due == Clock::time_point{}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, waitMs)));
            return answer(kTimeout);
        }
        std::this_thread::sleep_until(due);
        Grabbed g{0, format, width, height, number, {}, view->blur, handle};
        // MJPG is encoded now because its byte count, needed to choose a buffer, is known only
        // afterwards.
        if (format == pixel::mjpg) {
            g.jpeg = jpeg(width, height, number, view->blur);
            if (g.jpeg.empty()) g.code = kInternalError;
        }
        return g;
    }

    static std::size_t sizeOf(const Grabbed& g) {
        return g.format == pixel::mjpg ? g.jpeg.size() : rawFrameSize(g.format, g.width, g.height);
    }

    // The memory at out must hold at least sizeOf(g) bytes.
    static void draw(const Grabbed& g, std::uint8_t* out) {
        if (g.format == pixel::mjpg) {
            std::memcpy(out, g.jpeg.data(), g.jpeg.size());
        } else {
            renderRawFrameInto(g.format, g.width, g.height, g.number, out, g.blur);
        }
    }

    // Large buffers come back to a small pool: fresh pages for every frame would cost more than
    // drawing the frame.
    std::pair<std::uint8_t*, std::size_t> handOutBuffer(const Grabbed& g) {
        const std::size_t size = sizeOf(g);
        std::uint8_t* data = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Only a buffer of exactly this size is reused. It leaves the pool under the lock, so
            // no other thread can get it while it is drawn unlocked below.
            auto it = pool_.find(size);
            if (it != pool_.end()) {
                data = it->second;
                pool_.erase(it);
            }
        }
        if (data == nullptr) data = static_cast<std::uint8_t*>(std::malloc(size));
        if (data == nullptr) return {nullptr, 0};
        draw(g, data);
        std::lock_guard lock(mutex_);
        // The three records are added together and removed together in freeBuffer(); liveBuffers_
        // decides whether a pointer may be freed.
        liveBuffers_.insert(data);
        sizes_[data] = size;
        frames_[data] = {g.handle, g.number};
        ++stats_.buffersHandedOut;
        return {data, size};
    }

    void freeBuffer(std::uint8_t* data) {
        if (data == nullptr) return;
        {
            std::lock_guard lock(mutex_);
            // A second free of the same pointer also ends here, unless the buffer has been handed
            // out again in between.
            if (liveBuffers_.erase(data) == 0) {
                ++stats_.unknownFrees;  // never free what we did not hand out
                return;
            }
            ++stats_.buffersFreed;
            const std::size_t size = sizes_[data];
            sizes_.erase(data);
            frames_.erase(data);
            // The buffer is parked with its size as the key, ready for handOutBuffer(); its memory
            // is not released.
            if (pool_.size() < kPooledBuffers) {
                pool_.emplace(size, data);
                return;
            }
        }
        std::free(data);
    }

    // From the stream's small set of memfd buffers, as a driver's buffer queue: no new descriptor,
    // mapping or page per frame. Streams that stopped give their idle buffers up here.
    int handOutFd(int handle, const Grabbed& g, int waitMs) {
        if (const std::shared_ptr<SimulatedSdk> sdk = currentSdk()) {
            std::set<int> others;
            {
                std::lock_guard lock(mutex_);
                dmaStreams_.insert(handle);
                // Works on a copy, so that streamView() and dropIdle() are called without holding
                // mutex_.
                others = dmaStreams_;
            }
            others.erase(handle);
            for (int other : others) {
                const std::optional<SimStreamView> view = sdk->streamView(other);
                if (view && view->streaming) continue;
                {
                    std::lock_guard lock(mutex_);
                    dmaStreams_.erase(other);
                }
                dmaPool_.dropIdle(other);
            }
        }
        // waitMs counts afresh here: with 100, grab() may have waited up to 100 ms for the frame,
        // and this may wait up to another 100 ms for a free buffer.
        return dmaPool_.lend(handle, sizeOf(g), waitMs, [&g](std::uint8_t* out) { draw(g, out); });
    }

    int releaseFd(int handle, int fd) { return dmaPool_.release(handle, fd); }

    ZantrisdkSimFrameStats stats() {
        // Read before taking mutex_, so this lock and the pool's own are never held together. The
        // heap and DMA figures are therefore not one single snapshot. The call also notices
        // descriptors the consumer has closed.
        const DmaBufferPool::Counts dma = dmaPool_.counts();
        std::lock_guard lock(mutex_);
        ZantrisdkSimFrameStats s = stats_;
        s.liveBuffers = static_cast<std::int64_t>(liveBuffers_.size());
        s.fdsHandedOut = dma.lent;
        s.fdsReleased = dma.released;
        s.unknownFdReleases = dma.unknownReleases;
        s.liveFds = dma.live;
        s.fdsClosedByConsumer = dma.reclaimed;
        s.dmaBuffers = dma.buffers;
        return s;
    }

    // Which frame a live buffer holds, so tests can tell a frame used twice from two frames.
    bool bufferFrame(const std::uint8_t* data, int* handle, std::uint64_t* number) {
        std::lock_guard lock(mutex_);
        // The cast serves the lookup only; nothing is written through the pointer. A buffer that
        // was freed, even if parked in the pool, is no longer found.
        const auto it = frames_.find(const_cast<std::uint8_t*>(data));
        if (it == frames_.end()) return false;
        *handle = it->second.first;
        *number = it->second.second;
        return true;
    }

    // Resets the counters but not the records of what is out: buffers handed out earlier still
    // count as live, and freeing them later can make buffersFreed exceed buffersHandedOut.
    void resetStats() {
        dmaPool_.resetCounts();
        std::lock_guard lock(mutex_);
        stats_ = ZantrisdkSimFrameStats{};
    }

private:
    // A new simulation (a new plug-in host) starts with fresh scripts and pace; an address of a
    // destroyed one may come back, so identity is kept by a weak reference.
    void adopt(const std::shared_ptr<SimulatedSdk>& sdk) {
        {
            std::lock_guard lock(mutex_);
            // When the earlier simulation is gone, lock() gives null, which never equals the
            // caller's non-null sdk. Heap buffers stay registered across the change, so the
            // consumer can still free them.
            if (owner_.lock() == sdk) return;
            owner_ = sdk;
            timing_.clear();
            scriptPositions_.clear();
            dmaStreams_.clear();
        }
        dmaPool_.dropAllIdle();
    }

    // Takes mutex_ itself, so it must not be called with the lock held.
    void stat(std::int64_t ZantrisdkSimFrameStats::*field) {
        std::lock_guard lock(mutex_);
        ++(stats_.*field);
    }

    std::optional<SimGrabStep> nextStep(const SimulatedSdk& sdk, int camera) {
        const auto& cameras = sdk.scenario().cameras;
        if (camera < 0 || camera >= static_cast<int>(cameras.size())) return std::nullopt;
        const std::vector<SimGrabStep>& script = cameras[camera].grabScript;
        std::lock_guard lock(mutex_);
        // The position belongs to the camera, so handles on the same camera share one script. With
        // two steps, the first two grabs use them and the third gets none, which means normal
        // frames from then on.
        std::size_t& position = scriptPositions_[camera];
        if (position >= script.size()) return std::nullopt;
        return script[position++];
    }

    std::vector<std::uint8_t> jpeg(int width, int height, std::uint64_t number, int blur) {
        // The slot, not the frame number, is what gets drawn: frames 1 and 31 both use slot 1 and
        // show the same picture.
        const std::uint64_t slot = number % kJpegCycle;
        const auto key = std::make_tuple(width, height, blur, slot);
        {
            std::lock_guard lock(mutex_);
            auto it = jpegCache_.find(key);
            if (it != jpegCache_.end()) return it->second;
        }
        // Encoding runs without the lock. Two threads may encode the same slot at once; the later
        // one just replaces the cache entry.
        std::vector<std::uint8_t> bytes = renderJpegFrame(width, height, slot, blur);
        std::lock_guard lock(mutex_);
        // The limit is 4 * 30 = 120, checked before inserting, so the cache never holds more than
        // 121 pictures.
        if (jpegCache_.size() > 4 * kJpegCycle) jpegCache_.clear();  // bounded across size changes
        jpegCache_[key] = bytes;
        return bytes;
    }

    // Guards the members below except dmaPool_, which has its own lock. It is not recursive.
    std::mutex mutex_;
    std::weak_ptr<SimulatedSdk> owner_;
    std::map<int, HandleTiming> timing_;          // by handle
    std::map<int, std::size_t> scriptPositions_;  // by camera
    std::map<std::tuple<int, int, int, std::uint64_t>, std::vector<std::uint8_t>> jpegCache_;
    std::set<std::uint8_t*> liveBuffers_;
    std::map<std::uint8_t*, std::size_t> sizes_;
    std::map<std::uint8_t*, std::pair<int, std::uint64_t>> frames_;  // handle and frame number
    // Freed buffers by size, ready for reuse; a pointer is never here and in liveBuffers_ at once.
    std::multimap<std::size_t, std::uint8_t*> pool_;
    std::set<int> dmaStreams_;  // handles with DMA buffers
    DmaBufferPool dmaPool_;
    ZantrisdkSimFrameStats stats_{};
};

}  // namespace
}  // namespace zantrisim

using zantrisim::FrameLibrary;

extern "C" {

// On success *size is the byte count and the caller owns the buffer until it passes it to
// freeImageBuffer(). Otherwise the result is null and *size tells why: 0 for a scripted missing
// frame, negative for a timeout or an error.
__attribute__((visibility("default"))) std::uint8_t* getImageFromCamera(int handle, int* size, int waitMs,
                                                                        int format, int width, int height) {
    if (size == nullptr) return nullptr;
    zantrisim::Grabbed g = FrameLibrary::instance().grab(handle, waitMs, format, width, height);
    if (g.code < 0) {
        *size = g.code;
        return nullptr;
    }
    if (g.code == 1) {
        *size = 0;
        return nullptr;
    }
    const auto [data, bytes] = FrameLibrary::instance().handOutBuffer(g);
    *size = data == nullptr ? zantrisim::kInternalError : static_cast<int>(bytes);
    return data;
}

// The return value is -1 only for a null fd or status pointer; every other outcome, failures
// included, returns 0 and is told through *status. There is no separate status for a scripted
// missing frame: it is reported as a timeout.
__attribute__((visibility("default"))) int getImageDMAFromCamera(int handle, int* fd, int* status, int waitMs,
                                                                 int format, int width, int height) {
    if (fd == nullptr || status == nullptr) return -1;
    *fd = -1;
    zantrisim::Grabbed g = FrameLibrary::instance().grab(handle, waitMs, format, width, height);
    if (g.code != 0) {
        *status = g.code == 1 ? zantrisim::kTimeout : g.code;
        return 0;
    }
    const int out = FrameLibrary::instance().handOutFd(handle, g, waitMs);
    *status = out < 0 ? zantrisim::kInternalError : 0;
    *fd = out;
    return 0;
}

// The consumer either calls this or closes the descriptor itself, not both: after its own close,
// this returns -1 and counts as an unknown release.
__attribute__((visibility("default"))) int releaseImageFd(int handle, int fd) {
    return FrameLibrary::instance().releaseFd(handle, fd);
}

__attribute__((visibility("default"))) void freeImageBuffer(std::uint8_t* data) {
    FrameLibrary::instance().freeBuffer(data);
}

__attribute__((visibility("default"))) void zantrisdk_sim_frame_stats(ZantrisdkSimFrameStats* out) {
    if (out != nullptr) *out = FrameLibrary::instance().stats();
}

__attribute__((visibility("default"))) void zantrisdk_sim_handle_stats(ZantrisdkSimHandleStats* out) {
    if (out == nullptr) return;
    *out = {};
    // Without a running simulation the counts stay at zero.
    if (auto sdk = zantrisim::currentSdk()) {
        const auto counts = sdk->handleCounts();
        *out = {counts.live, counts.open, counts.streaming};
    }
}

// Returns -1 without a simulation, for a handle that has no view, or when no format is selected.
__attribute__((visibility("default"))) int zantrisdk_sim_handle_format_index(int handle) {
    auto sdk = zantrisim::currentSdk();
    if (!sdk) return -1;
    const auto view = sdk->streamView(handle);
    return view ? view->formatIndex : -1;
}

__attribute__((visibility("default"))) const char* zantrisdk_sim_write_log() {
    // One string per thread: the returned pointer stays valid until the same thread calls this
    // again, whatever other threads do.
    thread_local std::string text;
    const auto sdk = zantrisim::currentSdk();
    text = sdk ? sdk->writeLog().dump() : std::string("[]");
    return text.c_str();
}

__attribute__((visibility("default"))) void zantrisdk_sim_clear_write_log() {
    if (auto sdk = zantrisim::currentSdk()) sdk->clearWriteLog();
}

// Returns 1 when data is a live buffer; on 0 neither output is written.
__attribute__((visibility("default"))) int zantrisdk_sim_buffer_frame(const std::uint8_t* data, int* handle,
                                                                      std::uint64_t* number) {
    if (data == nullptr || handle == nullptr || number == nullptr) return 0;
    return FrameLibrary::instance().bufferFrame(data, handle, number) ? 1 : 0;
}

__attribute__((visibility("default"))) void zantrisdk_sim_reset_frame_stats() {
    FrameLibrary::instance().resetStats();
}

}  // extern "C"
