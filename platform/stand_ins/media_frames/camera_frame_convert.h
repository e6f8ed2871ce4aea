#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Camera frames as the SDK delivers them (tightly packed rows, top row first; YUV in full range,
// JFIF), turned into the two shapes the media stand-ins work on.
namespace zv::media {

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

enum class ConvertStatus { ok, invalidArguments, unsupportedFormat, decodeFailed };

bool isKnownFormat(int format);

// Bytes of one uncompressed frame; 0 for MJPG and unknown codes.
std::size_t rawFrameSize(int format, int width, int height);

// BGRA bytes (B, G, R, A per pixel; opaque), width * 4 per row. MJPG frames must decode to
// exactly width x height. Extra bytes after a raw frame are ignored.
ConvertStatus toBgra(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out);

// One luma byte per pixel. YUV formats hand over their Y plane as it is, without a colour round trip.
ConvertStatus toLuma(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out);

}  // namespace zv::media
