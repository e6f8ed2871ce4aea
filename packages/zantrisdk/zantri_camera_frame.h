#pragma once

#include <cstdint>
#include <optional>

namespace zv {

// The SDK library's direct frame entry points, as C function pointers.
struct ZantriCameraFrameFunctions {
    using GetImage = std::uint8_t* (*)(std::int32_t handle, std::int32_t* size, std::int32_t waitMs,
                                       std::int32_t format, std::int32_t width, std::int32_t height);
    using GetImageDma = std::int32_t (*)(std::int32_t handle, std::int32_t* fd, std::int32_t* status,
                                         std::int32_t waitMs, std::int32_t format, std::int32_t width,
                                         std::int32_t height);
    using ReleaseFd = std::int32_t (*)(std::int32_t handle, std::int32_t fd);
    using FreeBuffer = void (*)(std::uint8_t* data);

    GetImage getImageFromCamera = nullptr;
    GetImageDma getImageDMAFromCamera = nullptr;
    ReleaseFd releaseImageFd = nullptr;
    FreeBuffer freeImageBuffer = nullptr;
};

class ZantriCameraFrameLibrary;

// One grabbed regular frame, or the SDK's error code in `size` with the null address.
struct CameraImageBuffer {
    std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    // The library that produced it; none means the shared one.
    const ZantriCameraFrameLibrary* library = nullptr;

    // Gives the buffer back to the SDK; nothing for the null address.
    void free() const;
};

struct CameraImageDMAResult {
    std::optional<std::int32_t> fd;
    std::int32_t status = 0;
};

// The application's side of the frame library. The default library is opened by its bare file
// name on first use and its symbols looked up once for the run; grabs are thread-safe.
class ZantriCameraFrameLibrary {
public:
    static constexpr const char* kLibraryName = "libzantrisdk_plugin.so";
    static constexpr std::int32_t kWaitMs = 1000;

    // A library over given functions (tests); missing functions fail their calls.
    explicit ZantriCameraFrameLibrary(ZantriCameraFrameFunctions functions);
    // The process-wide library loaded from kLibraryName. Throws when it cannot be opened or a
    // symbol is missing (and tries again on the next call).
    static ZantriCameraFrameLibrary& shared();

    std::optional<CameraImageBuffer> getCameraImageBuffer(std::int32_t handle, std::int32_t format,
                                                          std::int32_t width, std::int32_t height) const;
    CameraImageDMAResult getCameraImageDMABuffer(std::int32_t handle, std::int32_t format, std::int32_t width,
                                                 std::int32_t height) const;
    // The result of releaseImageFd, or -1 when the call could not be made.
    std::int32_t releaseDMABuffer(std::int32_t handle, std::int32_t fd) const noexcept;
    void freeBuffer(std::uint8_t* data) const;

private:
    ZantriCameraFrameFunctions functions_;
};

// Shortcuts to the shared library.
std::optional<CameraImageBuffer> getCameraImageBuffer(std::int32_t handle, std::int32_t format,
                                                      std::int32_t width, std::int32_t height);
CameraImageDMAResult getCameraImageDMABuffer(std::int32_t handle, std::int32_t format, std::int32_t width,
                                             std::int32_t height);
std::int32_t releaseDMABuffer(std::int32_t handle, std::int32_t fd) noexcept;

}  // namespace zv
