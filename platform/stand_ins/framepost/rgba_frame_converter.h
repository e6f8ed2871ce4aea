#pragma once

#include <cstddef>
#include <cstdint>

#include "media_frames/pixel_formats.h"

// Camera frames (tightly packed rows, top row first, zv::media pixel-format codes) into RGBA8 bytes
// (R, G, B, A per pixel, opaque), the layout of the host's pixel-buffer textures.
namespace zv::rgba {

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
