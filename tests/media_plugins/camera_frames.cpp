/*
 * Draws synthetic pictures, turns them into the byte layouts of the camera formats and measures
 * how far two pictures differ. A test typically draws a picture, passes it through encode, hands
 * the bytes to the code under test and compares what comes back with meanAbsoluteDifference.
 * Pictures are brought to Format_RGB32 before their pixels are read, so the helpers accept other
 * QImage formats too. Nothing is shared between calls except the constant format list.
 */
#include "camera_frames.h"

#include <algorithm>
#include <cstdlib>

#include <QBuffer>
#include <QPainter>

namespace zv::test::frames {

namespace {

struct Yuv {
    int y, u, v;
};

// Full range (JFIF), as cameras deliver it.
Yuv toYuv(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    // Fixed-point weights scaled by 65536, with 32768 added to round to nearest. The luma weights
    // sum to 65536, so white stays 255; each chroma row sums to 0, so greys land on 128.
    return {(19595 * r + 38470 * g + 7471 * b + 32768) >> 16,
            ((-11058 * r - 21710 * g + 32768 * b + 32768) >> 16) + 128,
            ((32768 * r - 27439 * g - 5329 * b + 32768) >> 16) + 128};
}

// Pure blue gives a U of 256, which would wrap to 0 without the clamp.
std::uint8_t byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order follows the codes, 1 to 9.
const std::vector<FormatCase>& allFormats() {
    static const std::vector<FormatCase> formats{{yuy2, "YUY2"}, {uyvy, "UYVY"},   {nv12, "NV12"},
                                                 {mjpg, "MJPG"}, {bgra, "BGRA"},   {bgrx, "BGRX"},
                                                 {bgr, "BGR"},   {rgb16, "RGB16"}, {rgb, "RGB"}};
    return formats;
}

QImage sharpPattern(int width, int height, int cell) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With a cell of 8, pixel (8, 0) sums to 1 and is dark, while (8, 8) sums to 2 and is
            // light. A cell of 0 would divide by zero.
            const bool white = ((x / cell) + (y / cell)) % 2 == 0;
            image.setPixel(x, y, white ? qRgb(235, 235, 235) : qRgb(20, 20, 20));
        }
    }
    // Drawn after the squares so that it stays on top. The shorter side bounds it: at 160 x 120 it
    // ends at (119, 119).
    for (int i = 0; i < std::min(width, height); ++i) image.setPixel(i, i, qRgb(200, 30, 30));
    return image;
}

QImage blurred(const QImage& source, int passes) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass writes into a second image, because blurring in place would feed already
        // smeared pixels into their neighbours.
        QImage next(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        // Clamping repeats the border pixels, so n is 25 even in a corner: at x =
                        // 0 the columns read are 0, 0, 0, 1 and 2.
                        const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                        const QRgb p = image.pixel(sx, sy);
                        r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
                    }
                }
                next.setPixel(x, y, qRgb(r / n, g / n, b / n));
            }
        }
        image = next;
    }
    return image;
}

QImage solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Rows are packed without padding, so the raw sizes follow from width and height alone. An unknown
// format gives an empty vector.
std::vector<std::uint8_t> encode(const QImage& source, int format) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    std::vector<std::uint8_t> out;
    switch (format) {
        case yuy2:
        case uyvy: {
            out.resize(pixels * 2);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; x += 2) {
                    const Yuv a = toYuv(image.pixel(x, y)), b = toYuv(image.pixel(std::min(x + 1, w - 1), y));
                    std::uint8_t* q = &out[(static_cast<std::size_t>(y) * w + x) * 2];
                    // Two neighbouring pixels share one U and one V, the mean of both; only the
                    // luma is kept per pixel.
                    const auto u = byte((a.u + b.u) / 2), v = byte((a.v + b.v) / 2);
                    if (format == yuy2) {
                        q[0] = byte(a.y), q[1] = u, q[2] = byte(b.y), q[3] = v;
                    } else {
                        q[0] = u, q[1] = byte(a.y), q[2] = v, q[3] = byte(b.y);
                    }
                }
            }
            break;
        }
        case nv12: {
            // Rounding up gives an odd last column or row its own chroma pair: 3 x 5 needs 2 x 3
            // pairs.
            const int cw = (w + 1) / 2, ch = (h + 1) / 2;
            out.resize(pixels + static_cast<std::size_t>(cw) * ch * 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out[static_cast<std::size_t>(y) * w + x] = byte(toYuv(image.pixel(x, y)).y);
            for (int y = 0; y < ch; ++y) {
                for (int x = 0; x < cw; ++x) {
                    // The top left pixel of each 2 x 2 block supplies the chroma, without
                    // averaging. Rows of alternating colour therefore all take the colour of the
                    // even rows.
                    const Yuv c = toYuv(image.pixel(x * 2, y * 2));
                    out[pixels + (static_cast<std::size_t>(y) * cw + x) * 2] = byte(c.u);
                    out[pixels + (static_cast<std::size_t>(y) * cw + x) * 2 + 1] = byte(c.v);
                }
            }
            break;
        }
        case mjpg: {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 95);
            out.assign(bytes.begin(), bytes.end());
            break;
        }
        case bgra:
        case bgrx:
            out.resize(pixels * 4);
            for (std::size_t i = 0; i < pixels; ++i) {
                // Turns the running index back into a position: at a width of 160, index 161 is
                // (1, 1).
                const QRgb p = image.pixel(static_cast<int>(i % w), static_cast<int>(i / w));
                out[i * 4] = byte(qBlue(p)), out[i * 4 + 1] = byte(qGreen(p)), out[i * 4 + 2] = byte(qRed(p));
                // BGRX leaves the fourth byte undefined; a camera may send anything there.
                out[i * 4 + 3] = format == bgra ? 255 : 0;
            }
            break;
        case bgr:
        case rgb:
            out.resize(pixels * 3);
            for (std::size_t i = 0; i < pixels; ++i) {
                const QRgb p = image.pixel(static_cast<int>(i % w), static_cast<int>(i / w));
                const bool red = format == rgb;
                out[i * 3] = byte(red ? qRed(p) : qBlue(p)), out[i * 3 + 1] = byte(qGreen(p));
                out[i * 3 + 2] = byte(red ? qBlue(p) : qRed(p));
            }
            break;
        case rgb16:
            out.resize(pixels * 2);
            for (std::size_t i = 0; i < pixels; ++i) {
                const QRgb p = image.pixel(static_cast<int>(i % w), static_cast<int>(i / w));
                // Red and blue keep their top 5 bits and green its top 6. The diagonal's (200, 30,
                // 30) becomes 25, 7 and 3, packed as 0xC8E3 and stored low byte first as E3 C8.
                const unsigned v = ((qRed(p) >> 3) << 11) | ((qGreen(p) >> 2) << 5) | (qBlue(p) >> 3);
                out[i * 2] = static_cast<std::uint8_t>(v & 0xFF),
                        out[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
        default:
            break;
    }
    return out;
}

double meanAbsoluteDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // Far above the largest possible difference of 255, so pictures of different sizes fail a
    // check for an upper limit.
    if (x.size() != y.size()) return 1e9;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Averages over the three channels as well: a picture that is off by 30 in red alone scores
    // 10.
    return sum / (3.0 * x.width() * x.height());
}

}  // namespace zv::test::frames
