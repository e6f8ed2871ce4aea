#pragma once

#include <cstddef>
#include <cstdint>

// Camera frames (tightly packed rows, top row first, camera pixel-format codes) into RGBA8 bytes
// (R, G, B, A per pixel, opaque), the layout of the host's pixel-buffer textures.
namespace zv::rgba {

namespace pixel {
inline constexpr int yuy2 = 1;
inline constexpr int uyvy = 2;
inline constexpr int nv12 = 3;
inline constexpr int mjpg = 4;
inline constexpr int bgra = 5;
inline constexpr int bgrx = 6;
inline constexpr int bgr = 7;
inline constexpr int rgb16 = 8;  // RGB565, little-endian
inline constexpr int rgb = 9;
}  // namespace pixel

// Bytes of one uncompressed frame; 0 for MJPG, unknown codes and sizes that do not fit.
std::size_t rawFrameSize(int format, int width, int height);

// Writes width * height * 4 bytes to out (capacity at least that). Answers false for an unknown
// format, a frame shorter than its format needs, a too small output or an MJPG that does not
// decode to exactly width x height.
bool convertToRgba(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                   std::uint8_t* out, std::size_t capacity);

// YUV formats are taken as full range (JFIF), libyuv's JPEG matrix. YUY2 and UYVY go through an
// own AVX2 kernel where the processor has one (the same bytes as libyuv's). Off makes every
// conversion use libyuv alone, as on other processors; for tests and benchmarks.
void allowOwnKernels(bool allowed);

}  // namespace zv::rgba
