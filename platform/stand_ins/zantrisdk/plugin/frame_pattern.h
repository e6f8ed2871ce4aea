#pragma once

#include <cstdint>
#include <vector>

#include "media_frames/pixel_formats.h"

namespace zantrisim {

// The SDK's pixel-format codes and frame sizes.
namespace pixel = zv::media::pixel;
using zv::media::rawFrameSize;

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
