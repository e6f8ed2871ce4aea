#pragma once

#include <QString>

#include "media_frames/pixel_formats.h"

namespace zv {

// Pixel format of a delivered frame: the SDK's codes 1 to 9, plus RGBA for frames converted for
// software rendering.
enum class LocalCameraImageFormat {
    yuy2 = media::pixel::yuy2,
    uyvy = media::pixel::uyvy,
    nv12 = media::pixel::nv12,
    mjpg = media::pixel::mjpg,
    bgra = media::pixel::bgra,
    bgrx = media::pixel::bgrx,
    bgr = media::pixel::bgr,
    rgb16 = media::pixel::rgb16,
    rgb = media::pixel::rgb,
    rgba = 10,
    unknown = -1,
};

inline int localCameraImageFormatValue(LocalCameraImageFormat format) { return static_cast<int>(format); }
// unknown for any value that names no member.
LocalCameraImageFormat localCameraImageFormatFromValue(int value);
// "rgba"
QString localCameraImageFormatName(LocalCameraImageFormat format);
// "LocalCameraImageFormat.rgba"
QString localCameraImageFormatText(LocalCameraImageFormat format);

}  // namespace zv
