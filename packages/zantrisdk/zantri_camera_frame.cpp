/*
 * Loads the camera SDK's frame entry points with dlopen and wraps them in typed calls that grab a
 * frame either as a memory buffer or as a file descriptor. The free functions at the end go
 * through one shared library object, created by the first successful call and kept for the rest of
 * the run. A buffer goes back to the SDK through CameraImageBuffer::free, a descriptor through
 * releaseDMABuffer with its camera handle. Grabs throw when the library or their entry point is
 * missing; the descriptor release never throws and answers -1 instead.
 */
#include "zantrisdk/zantri_camera_frame.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {
namespace {

// Tests the pointer at the moment of the call, so a library built over an incomplete set of
// functions still serves the calls whose functions it has.
template <class Fn>
Fn require(Fn fn, const char* name) {
    if (fn == nullptr) {
        throw PlainException(
            QStringLiteral("Frame library entry point %1 is not available").arg(QLatin1String(name)));
    }
    return fn;
}

// Every symbol is looked up before the object is built, so a library that lacks one of them yields
// no object at all instead of a half-filled one.
std::unique_ptr<ZantriCameraFrameLibrary> loadShared() {
    // Never closed: workers may still be inside a grab when the application ends.
    void* library = dlopen(ZantriCameraFrameLibrary::kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror() describes the latest dl failure and forgets it once read, so it is read here,
        // before another dl call can replace the text.
        throw PlainException(QStringLiteral("Failed to load %1: %2")
                                 .arg(QLatin1String(ZantriCameraFrameLibrary::kLibraryName),
                                      QString::fromLocal8Bit(dlerror())));
    }
    ZantriCameraFrameFunctions f;
    auto look = [&](const char* name) {
        void* symbol = dlsym(library, name);
        if (symbol == nullptr) {
            throw PlainException(
                QStringLiteral("Failed to find %1 in %2")
                    .arg(QLatin1String(name), QLatin1String(ZantriCameraFrameLibrary::kLibraryName)));
        }
        return symbol;
    };
    f.getImageFromCamera = reinterpret_cast<ZantriCameraFrameFunctions::GetImage>(look("getImageFromCamera"));
    f.getImageDMAFromCamera =
        reinterpret_cast<ZantriCameraFrameFunctions::GetImageDma>(look("getImageDMAFromCamera"));
    f.releaseImageFd = reinterpret_cast<ZantriCameraFrameFunctions::ReleaseFd>(look("releaseImageFd"));
    f.freeImageBuffer = reinterpret_cast<ZantriCameraFrameFunctions::FreeBuffer>(look("freeImageBuffer"));
    return std::make_unique<ZantriCameraFrameLibrary>(f);
}

}  // namespace

ZantriCameraFrameLibrary::ZantriCameraFrameLibrary(ZantriCameraFrameFunctions functions)
    : functions_(functions) {}

ZantriCameraFrameLibrary& ZantriCameraFrameLibrary::shared() {
    static std::mutex mutex;
    // Held through a plain pointer that is never deleted: no destructor runs at exit, when a
    // worker may still be using the object.
    static std::unique_ptr<ZantriCameraFrameLibrary>* instance =
        new std::unique_ptr<ZantriCameraFrameLibrary>();
    // The lock covers only creation and lookup. Grabs run after it is released, so one that waits
    // up to kWaitMs does not hold up another thread.
    std::lock_guard lock(mutex);
    // The assignment happens only after loadShared returns. A throw leaves the pointer empty,
    // which is what lets the next call try again.
    if (!*instance) *instance = loadShared();
    return **instance;
}

// Sorts the outcome by the size the SDK wrote. With size -3 the caller gets {nullptr, -3}, an
// error code; with an address and size 4096 it gets the frame; with size 0, or a null address and
// no negative size, it gets nothing.
std::optional<CameraImageBuffer> ZantriCameraFrameLibrary::getCameraImageBuffer(std::int32_t handle,
                                                                                std::int32_t format,
                                                                                std::int32_t width,
                                                                                std::int32_t height) const {
    auto fn = require(functions_.getImageFromCamera, "getImageFromCamera");
    auto cell = std::make_unique<std::int32_t>(0);  // freed on every path
    std::uint8_t* data = fn(handle, cell.get(), kWaitMs, format, width, height);
    const std::int32_t size = *cell;
    if (size < 0) return CameraImageBuffer{nullptr, size, this};
    // The buffer points back at this object for its later free(), so the library must outlive its
    // frames.
    if (data != nullptr && size != 0) return CameraImageBuffer{data, size, this};
    return std::nullopt;
}

CameraImageDMAResult ZantriCameraFrameLibrary::getCameraImageDMABuffer(std::int32_t handle,
                                                                       std::int32_t format,
                                                                       std::int32_t width,
                                                                       std::int32_t height) const {
    auto fn = require(functions_.getImageDMAFromCamera, "getImageDMAFromCamera");
    auto fdCell = std::make_unique<std::int32_t>(0);
    auto statusCell = std::make_unique<std::int32_t>(0);
    const std::int32_t call = fn(handle, fdCell.get(), statusCell.get(), kWaitMs, format, width, height);
    CameraImageDMAResult result;
    result.status = *statusCell;
    // The descriptor cell starts at 0, which is itself a valid descriptor, so its sign alone
    // proves nothing; the call's own return value must be 0 as well. The status is passed on in
    // both cases.
    if (call == 0 && *fdCell >= 0) result.fd = *fdCell;
    return result;
}

std::int32_t ZantriCameraFrameLibrary::releaseDMABuffer(std::int32_t handle, std::int32_t fd) const noexcept {
    // Tested by hand instead of through require(), whose exception is of no use in a noexcept
    // function.
    if (functions_.releaseImageFd == nullptr) return -1;
    try {
        return functions_.releaseImageFd(handle, fd);
    } catch (...) {
        return -1;
    }
}

void ZantriCameraFrameLibrary::freeBuffer(std::uint8_t* data) const {
    // Null returns before the entry point is required, so it is accepted even by a library without
    // freeImageBuffer.
    if (data == nullptr) return;
    require(functions_.freeImageBuffer, "freeImageBuffer")(data);
}

// The address stays in the struct afterwards, and copies of the struct share it, so one frame must
// be freed through one copy, once.
void CameraImageBuffer::free() const {
    if (data == nullptr) return;
    (library != nullptr ? *library : ZantriCameraFrameLibrary::shared()).freeBuffer(data);
}

std::optional<CameraImageBuffer> getCameraImageBuffer(std::int32_t handle, std::int32_t format,
                                                      std::int32_t width, std::int32_t height) {
    return ZantriCameraFrameLibrary::shared().getCameraImageBuffer(handle, format, width, height);
}

CameraImageDMAResult getCameraImageDMABuffer(std::int32_t handle, std::int32_t format, std::int32_t width,
                                             std::int32_t height) {
    return ZantriCameraFrameLibrary::shared().getCameraImageDMABuffer(handle, format, width, height);
}

std::int32_t releaseDMABuffer(std::int32_t handle, std::int32_t fd) noexcept {
    // shared() itself can throw when the library does not load; without this catch the exception
    // would end the program at the noexcept boundary.
    try {
        return ZantriCameraFrameLibrary::shared().releaseDMABuffer(handle, fd);
    } catch (...) {
        return -1;
    }
}

}  // namespace zv
