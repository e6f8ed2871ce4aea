#pragma once

#include <QString>

namespace zv {

// Pixel format of a delivered frame: the SDK's codes 1 to 9, plus RGBA for frames converted for
// software rendering.
enum class LocalCameraImageFormat {
    yuy2 = 1,
    uyvy = 2,
    nv12 = 3,
    mjpg = 4,
    bgra = 5,
    bgrx = 6,
    bgr = 7,
    rgb16 = 8,
    rgb = 9,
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
