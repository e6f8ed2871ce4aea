/*
 * Converts a DMA-buffer frame into a pooled RGBA buffer through a function looked up in the
 * plug-in library. convertDmaToRgba gets the function, takes a buffer of the exact size from the
 * pool, runs the conversion and returns a view that shares the buffer. That share is also how the
 * pool knows a buffer is in use. The function pointers and the pool live in one unlocked static
 * State.
 */
#include "dmafold/dmafold.h"

#include <cstddef>
#include <dlfcn.h>
#include <map>
#include <unistd.h>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

struct State {
    // Wins over the looked-up function without erasing it, so setting null brings the library's
    // converter back.
    Dmafold::ConvertFn override = nullptr;
    Dmafold::ConvertFn looked = nullptr;
    // Capacity in bytes -> one zero-filled buffer of exactly that capacity; lives for the run.
    std::map<std::size_t, std::shared_ptr<std::uint8_t[]>> pool;
};

State& state() {
    static State s;
    return s;
}

Dmafold::ConvertFn converter() {
    State& s = state();
    if (s.override) return s.override;
    if (s.looked) return s.looked;
    // The handle is not stored. The library is never closed, so the pointer kept in looked stays
    // valid.
    void* library = dlopen(Dmafold::kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw StateError(QStringLiteral("Cannot load %1: %2")
                             .arg(QString::fromLatin1(Dmafold::kLibraryName),
                                  QString::fromLocal8Bit(why ? why : "unknown error")));
    }
    s.looked = reinterpret_cast<Dmafold::ConvertFn>(dlsym(library, "convertDmaToRgba"));
    if (!s.looked) {
        throw StateError(QStringLiteral("%1 has no entry point convertDmaToRgba")
                             .arg(QString::fromLatin1(Dmafold::kLibraryName)));
    }
    return s.looked;
}

// A use count of 1 means the pool is the sole owner, so the bytes may be overwritten.
std::shared_ptr<std::uint8_t[]> bufferFor(std::size_t capacity) {
    auto& pool = state().pool;
    auto it = pool.find(capacity);
    if (it != pool.end()) {
        // Still held by a consumer: that frame keeps its bytes, this size gets a new buffer.
        if (it->second.use_count() == 1) return it->second;
        it->second = std::make_shared<std::uint8_t[]>(capacity);
        return it->second;
    }
    // Removes just the pool's share; a view still holding that buffer keeps it alive.
    if (pool.size() >= Dmafold::kMaxPooledBuffers) pool.erase(pool.begin());  // the smallest capacity
    auto buffer = std::make_shared<std::uint8_t[]>(capacity);
    pool.emplace(capacity, buffer);
    return buffer;
}

}  // namespace

std::optional<DmafoldRgbaView> Dmafold::convertDmaToRgba(int fd, int width, int height, int pixelFormat,
                                                         int frameRate) {
    ConvertFn convert = nullptr;
    try {
        convert = converter();
    } catch (...) {
        // Taken over on every path: without the plug-in nobody else would close it.
        if (fd >= 0) ::close(fd);
        throw;
    }
    // Widened before multiplying, so the product is not computed in int: 1920 by 1080 gives
    // 8294400 bytes. A negative side counts as 0, and the converter is still called, since it is
    // the one to take the descriptor.
    const std::size_t capacity = static_cast<std::size_t>(width < 0 ? 0 : width) *
                                 static_cast<std::size_t>(height < 0 ? 0 : height) * 4;
    std::shared_ptr<std::uint8_t[]> buffer = bufferFor(capacity);
    const std::size_t written = convert(fd, width, height, pixelFormat, buffer.get(), capacity, frameRate);
    if (written == 0) return std::nullopt;
    // A negative result arrives as a huge unsigned number. Testing the sign first reports -1 as -1
    // rather than as an oversized byte count.
    const auto signedCount = static_cast<std::ptrdiff_t>(written);
    if (signedCount < 0) {
        throw StateError(QStringLiteral("DMA to RGBA conversion failed with %1").arg(signedCount));
    }
    if (written > capacity) {
        throw StateError(QStringLiteral("DMA to RGBA conversion reported %1 bytes for a buffer of %2")
                             .arg(written)
                             .arg(capacity));
    }
    // The view takes over the local share, so the buffer counts as in use until the last copy of
    // the view is gone.
    return DmafoldRgbaView{std::move(buffer), written};
}

void Dmafold::setConvertFunction(ConvertFn convert) { state().override = convert; }

std::vector<std::size_t> Dmafold::pooledCapacities() {
    std::vector<std::size_t> out;
    for (const auto& entry : state().pool) out.push_back(entry.first);
    return out;
}

// Views already handed out keep their buffers.
void Dmafold::clearPool() { state().pool.clear(); }

}  // namespace zv
