#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>

// Test pictures in the camera's pixel formats, made here independently of the plug-ins.
namespace zv::test::frames {

inline constexpr int yuy2 = 1, uyvy = 2, nv12 = 3, mjpg = 4, bgra = 5, bgrx = 6, bgr = 7, rgb16 = 8, rgb = 9;

struct FormatCase {
    int code;
    const char* name;
};
// Every pixel format a camera delivers.
const std::vector<FormatCase>& allFormats();

// Black and white squares of `cell` pixels with a thin diagonal line: strong edges everywhere.
QImage sharpPattern(int width, int height, int cell = 8);
// The same picture smeared by repeated 5-pixel box blurs.
QImage blurred(const QImage& image, int passes = 3);
// A flat colour.
QImage solid(int width, int height, QColor colour);

// The picture in a camera pixel format (BT.601 studio range for the YUV formats, JPEG for MJPG).
std::vector<std::uint8_t> encode(const QImage& image, int format);

// Mean absolute difference per channel between two pictures of one size (RGB only).
double meanAbsoluteDifference(const QImage& a, const QImage& b);

}  // namespace zv::test::frames
