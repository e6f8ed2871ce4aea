#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QColor>
#include <QImage>

namespace zv::test {

// The documented full-range conversion, written out independently of the tables under test.
inline QColor referenceRgb(int y, int u, int v) {
    auto channel = [](double value) { return int(std::clamp<double>(std::round(value), 0.0, 255.0)); };
    return QColor(channel(y + 1.402 * (v - 128)), channel(y - 0.344136 * (u - 128) - 0.714136 * (v - 128)),
                  channel(y + 1.772 * (u - 128)), 255);
}

inline QColor pixelAt(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

}  // namespace zv::test
