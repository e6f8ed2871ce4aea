#include "rgba_frame_converter.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/mjpeg_decoder.h>

#include <algorithm>
#include <limits>

namespace zv::rgba {

namespace {

// Rows per band: libyuv has no packed-4:2:2-to-RGBA kernel, so each band is decoded to BGRA and
// its bytes swapped while still in cache, instead of a second pass over the whole frame.
constexpr int kBandRows = 16;

template <class Decode>
void decodeInBands(int height, int width, std::uint8_t* out, Decode decode) {
    const int stride = width * 4;
    for (int row = 0; row < height; row += kBandRows) {
        const int rows = std::min(kBandRows, height - row);
        std::uint8_t* band = out + static_cast<std::size_t>(row) * stride;
        decode(row, rows, band);
        libyuv::ARGBToABGR(band, stride, band, stride, width, rows);
    }
}

}  // namespace

std::size_t rawFrameSize(int format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels > std::numeric_limits<std::size_t>::max() / 8) return 0;
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy:
        case pixel::rgb16: return pixels * 2;
        case pixel::nv12: return pixels + 2 * static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
        case pixel::bgra:
        case pixel::bgrx: return pixels * 4;
        case pixel::bgr:
        case pixel::rgb: return pixels * 3;
        default: return 0;
    }
}

bool convertToRgba(const std::uint8_t* frame, std::size_t size, int width, int height, int format, std::uint8_t* out,
                   std::size_t capacity) {
    if (frame == nullptr || out == nullptr || width <= 0 || height <= 0) return false;
    if (width > 32768 || height > 32768) return false;
    const std::size_t needed = static_cast<std::size_t>(width) * height * 4;
    if (capacity < needed) return false;
    const int stride = width * 4;

    if (format == pixel::mjpg) {
        if (size == 0) return false;
        int decodedWidth = 0;
        int decodedHeight = 0;
        if (libyuv::MJPGSize(frame, size, &decodedWidth, &decodedHeight) != 0) return false;
        if (decodedWidth != width || decodedHeight != height) return false;
        if (libyuv::MJPGToARGB(frame, size, out, stride, width, height, width, height) != 0) return false;
        libyuv::ARGBToABGR(out, stride, out, stride, width, height);
        return true;
    }

    const std::size_t expected = rawFrameSize(format, width, height);
    if (expected == 0 || size < expected) return false;

    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy: {
            const int srcStride = width * 2;
            const bool yuy2 = format == pixel::yuy2;
            decodeInBands(height, width, out, [&](int row, int rows, std::uint8_t* band) {
                const std::uint8_t* src = frame + static_cast<std::size_t>(row) * srcStride;
                if (yuy2) {
                    libyuv::YUY2ToARGB(src, srcStride, band, stride, width, rows);
                } else {
                    libyuv::UYVYToARGB(src, srcStride, band, stride, width, rows);
                }
            });
            return true;
        }
        case pixel::nv12: {
            const std::uint8_t* uv = frame + static_cast<std::size_t>(width) * height;
            const int uvStride = 2 * ((width + 1) / 2);
            return libyuv::NV12ToABGR(frame, width, uv, uvStride, out, stride, width, height) == 0;
        }
        case pixel::bgra:
            return libyuv::ARGBToABGR(frame, stride, out, stride, width, height) == 0;
        case pixel::bgrx: {
            libyuv::ARGBToABGR(frame, stride, out, stride, width, height);
            for (std::size_t i = 3; i < needed; i += 4) out[i] = 0xFF;
            return true;
        }
        case pixel::bgr:
            decodeInBands(height, width, out, [&](int row, int rows, std::uint8_t* band) {
                libyuv::RGB24ToARGB(frame + static_cast<std::size_t>(row) * width * 3, width * 3, band, stride, width,
                                    rows);
            });
            return true;
        case pixel::rgb16:
            decodeInBands(height, width, out, [&](int row, int rows, std::uint8_t* band) {
                libyuv::RGB565ToARGB(frame + static_cast<std::size_t>(row) * width * 2, width * 2, band, stride,
                                     width, rows);
            });
            return true;
        case pixel::rgb: {
            const std::size_t pixels = static_cast<std::size_t>(width) * height;
            for (std::size_t i = 0; i < pixels; ++i) {
                out[i * 4] = frame[i * 3];
                out[i * 4 + 1] = frame[i * 3 + 1];
                out[i * 4 + 2] = frame[i * 3 + 2];
                out[i * 4 + 3] = 0xFF;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace zv::rgba
