#pragma once

#include <cstdint>

namespace zv {

// Full-range (JFIF) YCbCr to RGBA: R = Y + 1.402 (V - 128), G = Y - 0.344136 (U - 128) -
// 0.714136 (V - 128), B = Y + 1.772 (U - 128), every pixel equal to the double-precision result
// rounded half away from zero and clamped to 0..255, without floating point per pixel. Whole
// frames take one vectorised pass (AVX2, 16 pixels a step) where the processor has it, integer
// table look-ups elsewhere; both give exactly those values. Thread-safe.
class LocalCameraYuvConverter {
public:
    // One pixel: R, G, B, 255.
    static void pixel(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* rgba);

    // Packed 4:2:2 groups (Y0 U Y1 V, or U Y0 V Y1 when uyvy) read from offset 0 while a whole group
    // remains and output pixels remain; input past the output is ignored.
    static void packed422(const std::uint8_t* src, std::int64_t srcBytes, bool uyvy, std::uint8_t* rgba,
                          std::int64_t pixels);

    // NV12: the Y plane, then interleaved U V pairs of width / 2 per chroma row. The caller makes
    // sure every pair that the frame's rows and columns reach lies inside the source.
    static void nv12(const std::uint8_t* src, int width, int height, std::uint8_t* rgba);
};

}  // namespace zv
