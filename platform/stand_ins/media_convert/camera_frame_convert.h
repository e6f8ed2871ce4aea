#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media_frames/pixel_formats.h"

// Camera frames as the SDK delivers them (tightly packed rows, top row first; YUV in full range,
// JFIF), turned into the two shapes the media stand-ins work on.
namespace zv::media {

enum class ConvertStatus { ok, invalidArguments, unsupportedFormat, decodeFailed };

// BGRA bytes (B, G, R, A per pixel; opaque), width * 4 per row. MJPG frames must decode to
// exactly width x height. Extra bytes after a raw frame are ignored.
ConvertStatus toBgra(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out);

// An MJPG frame decoded into 4:2:0 planes (full range, as JFIF has it) the caller provides: luma of
// width x height, chroma of half width and height rounded up. The frame must decode to exactly
// width x height.
ConvertStatus jpegToI420(const std::uint8_t* data, std::size_t size, int width, int height, std::uint8_t* y,
                         int yStride, std::uint8_t* u, int uStride, std::uint8_t* v, int vStride);

// One luma byte per pixel. YUV formats hand over their Y plane as it is, without a colour round trip.
ConvertStatus toLuma(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out);

}  // namespace zv::media
