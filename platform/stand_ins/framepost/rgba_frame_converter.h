#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media_frames/pixel_formats.h"

// Camera frames (tightly packed rows, top row first, zv::media pixel-format codes) into RGBA8 bytes
// (R, G, B, A per pixel, opaque), the layout of the host's pixel-buffer textures.
namespace zv::rgba {

// Writes width * height * 4 bytes to out (capacity at least that). Answers false for an unknown
// format, a frame shorter than its format needs, a too small output or an MJPG that does not
// decode to exactly width x height.
bool convertToRgba(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                   std::uint8_t* out, std::size_t capacity);

// Intermediate planes of a scaled conversion, kept between frames so that none is allocated per frame.
struct ScaleScratch {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> scaled;
};

// Bytes per output pixel: R, G, B, A, or opaque B, G, R, 0xFF (a little-endian 0xFFRRGGBB word, what a
// raster painter draws without converting each pixel).
enum class ByteOrder { rgba, bgra };

// Like convertToRgba, but writes outWidth x outHeight (any size; the picture is stretched to it),
// scaled bilinearly, in the given byte order. YUV is scaled before or while it is converted, so a
// picture made smaller costs less than a full one; other formats are converted at full size into
// the scratch first.
bool convertToRgbaScaled(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                         std::uint8_t* out, std::size_t capacity, int outWidth, int outHeight,
                         ScaleScratch& scratch, ByteOrder order = ByteOrder::rgba);

// The largest size of width x height's shape inside box (as Qt's aspect-fit computes it);
// width x height itself when box is empty.
void fitInside(int width, int height, int boxWidth, int boxHeight, int& fittedWidth, int& fittedHeight);

// YUV formats are taken as full range (JFIF), libyuv's JPEG matrix. YUY2 and UYVY go through an
// own AVX2 kernel where the processor has one (the same bytes as libyuv's). Off makes every
// conversion use libyuv alone, as on other processors; for tests and benchmarks.
void allowOwnKernels(bool allowed);

}  // namespace zv::rgba
