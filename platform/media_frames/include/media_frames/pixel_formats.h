#pragma once

#include <cstddef>
#include <string_view>

// The camera SDK's pixel formats: their codes, their names and the bytes of one uncompressed frame
// (tightly packed rows, top row first). The plug-ins and the application read these from here only.
namespace zv::media {

namespace pixel {
inline constexpr int none = 0;  // no format; no frame has it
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

// A code a frame can carry: YUY2 to RGB.
bool isKnownFormat(int format);

// Bytes of one uncompressed frame; NV12's chroma plane covers odd sides rounded up. 0 for MJPG,
// codes that are no frame format and sides that are not positive or too large to count.
std::size_t rawFrameSize(int format, int width, int height);

// The SDK's name of a code ("YUY2", "NONE" for none); empty for a code it does not have.
std::string_view pixelFormatName(int code);

// The code of a name in any letter case, "MJPEG" for MJPG too; -1 for any other text.
int pixelFormatCode(std::string_view name);

}  // namespace zv::media
