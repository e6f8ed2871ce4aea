#pragma once

#include <cstdint>
#include <vector>

// Uniform test frames in the camera pixel formats: pure red, whose every conversion mistake (a
// swapped chroma pair, BGRA for RGBA) shows as blue.
namespace zv::test::samples {

struct Format {
    int code;
    const char* name;
};

inline std::vector<std::uint8_t> redFrame(int format, int width, int height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> out;
    // Full-range (JFIF) BT.601 red: Y 76, U 85, V 255.
    switch (format) {
        case 1:  // YUY2
            for (std::size_t i = 0; i < pixels / 2; ++i) out.insert(out.end(), {76, 85, 76, 255});
            break;
        case 2:  // UYVY
            for (std::size_t i = 0; i < pixels / 2; ++i) out.insert(out.end(), {85, 76, 255, 76});
            break;
        case 3:  // NV12
            out.assign(pixels, 76);
            for (std::size_t i = 0; i < pixels / 4; ++i) out.insert(out.end(), {85, 255});
            break;
        case 5:  // BGRA
        case 6:  // BGRX (alpha byte left at 0: it must not matter)
            for (std::size_t i = 0; i < pixels; ++i)
                out.insert(out.end(), {0, 0, 255, std::uint8_t(format == 5 ? 255 : 0)});
            break;
        case 7:  // BGR
            for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), {0, 0, 255});
            break;
        case 8:  // RGB565 little-endian
            for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), {0x00, 0xF8});
            break;
        case 9:  // RGB
            for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), {255, 0, 0});
            break;
        default:
            break;
    }
    return out;
}

inline const std::vector<Format>& rawFormats() {
    static const std::vector<Format> formats{{1, "YUY2"}, {2, "UYVY"}, {3, "NV12"},  {5, "BGRA"},
                                             {6, "BGRX"}, {7, "BGR"},  {8, "RGB16"}, {9, "RGB"}};
    return formats;
}

}  // namespace zv::test::samples
