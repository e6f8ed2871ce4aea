// One camera frame as the media stand-ins convert it (the recording, snapshot and focus plug-ins
// to BGRA or luma, the video output and DMA plug-ins to RGBA, at full size or scaled): any bytes,
// any of the SDK's pixel-format codes, any declared size. A frame that does not fit its size and
// format must be refused; a converted one fills exactly its output. Reading or writing past the
// frame or the output, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera_frame_convert.h"
#include "fuzz_support.h"
#include "rgba_frame_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const int format = static_cast<int>(choice % 12) - 1;  // -1 to 10: every code and two it lacks
    const int width = zvfuzz::frameSide(data, size);
    const int height = zvfuzz::frameSide(data, size);
    const int outWidth = 1 + zvfuzz::takeByte(data, size) % 80;
    const int outHeight = 1 + zvfuzz::takeByte(data, size) % 80;
    // The frame in its own allocation, so that reading past it is seen.
    const std::vector<uint8_t> frame(data, data + size);
    const uint8_t* bytes = frame.empty() ? nullptr : frame.data();
    const long long pixels = width > 0 && height > 0 ? static_cast<long long>(width) * height : 0;

    std::vector<uint8_t> out;
    if (zv::media::toBgra(bytes, frame.size(), width, height, format, out) == zv::media::ConvertStatus::ok &&
        static_cast<long long>(out.size()) != pixels * 4)
        __builtin_trap();
    out.clear();
    if (zv::media::toLuma(bytes, frame.size(), width, height, format, out) == zv::media::ConvertStatus::ok &&
        static_cast<long long>(out.size()) != pixels)
        __builtin_trap();

    zv::rgba::allowOwnKernels(choice & 0x80);
    // A full-size output up to a million pixels; past that a small one, which must be refused.
    const bool fits = pixels > 0 && pixels <= 1024 * 1024;
    std::vector<uint8_t> rgba(fits ? static_cast<size_t>(pixels) * 4 : 16);
    const bool converted =
        zv::rgba::convertToRgba(bytes, frame.size(), width, height, format, rgba.data(), rgba.size());
    if (converted && !fits) __builtin_trap();

    std::vector<uint8_t> scaled(static_cast<size_t>(outWidth) * outHeight * 4);
    zv::rgba::ScaleScratch scratch;
    zv::rgba::convertToRgbaScaled(bytes, frame.size(), width, height, format, scaled.data(), scaled.size(),
                                  outWidth, outHeight, scratch,
                                  choice & 0x40 ? zv::rgba::ByteOrder::bgra : zv::rgba::ByteOrder::rgba);
    return 0;
}
