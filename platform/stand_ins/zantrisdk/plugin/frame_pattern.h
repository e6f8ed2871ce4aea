#pragma once

#include <cstdint>
#include <vector>

namespace zantrisim {

// Pixel-format codes as the SDK numbers them.
namespace pixel {
inline constexpr int yuy2 = 1;
inline constexpr int uyvy = 2;
inline constexpr int nv12 = 3;
inline constexpr int mjpg = 4;
inline constexpr int bgra = 5;
inline constexpr int bgrx = 6;
inline constexpr int bgr = 7;
inline constexpr int rgb16 = 8;
inline constexpr int rgb = 9;
}  // namespace pixel

// Bytes of one uncompressed frame; 0 for MJPG and unknown codes.
std::size_t rawFrameSize(int format, int width, int height);

// Colour bars that move with the frame number, with the number drawn in the top-left corner,
// as 8-bit RGB triplets, top row first. `blur` > 0 box-blurs the picture with that radius in pixels.
std::vector<std::uint8_t> renderPatternRgb(int width, int height, std::uint64_t frameNumber, int blur = 0);

// The pattern in a raw pixel format (not MJPG); YUV formats in full range (JFIF), like the JPEG
// frames. Empty for an unknown code.
std::vector<std::uint8_t> renderRawFrame(int format, int width, int height, std::uint64_t frameNumber,
                                         int blur = 0);

// The same into `out`, which holds rawFrameSize() bytes; false for MJPG and unknown codes.
bool renderRawFrameInto(int format, int width, int height, std::uint64_t frameNumber, std::uint8_t* out,
                        int blur = 0);

// The pattern as a baseline JPEG; empty when encoding failed.
std::vector<std::uint8_t> renderJpegFrame(int width, int height, std::uint64_t frameNumber, int blur = 0);

}  // namespace zantrisim
