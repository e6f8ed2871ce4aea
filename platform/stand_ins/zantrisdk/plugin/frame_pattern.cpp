#include "frame_pattern.h"

#include <algorithm>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace zantrisim {
namespace {

constexpr std::uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

constexpr std::uint8_t kBars[8][3] = {
    {235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
    {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {40, 40, 40},
};

struct Yuv {
    std::uint8_t y, u, v;
};

Yuv toYuv(const std::uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return Yuv{static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
               static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
               static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

}  // namespace

std::size_t rawFrameSize(int format, int width, int height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy:
        case pixel::rgb16:
            return pixels * 2;
        case pixel::nv12:
            return pixels + 2 * (static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2));
        case pixel::bgra:
        case pixel::bgrx:
            return pixels * 4;
        case pixel::bgr:
        case pixel::rgb:
            return pixels * 3;
        default:
            return 0;
    }
}

std::vector<std::uint8_t> renderPatternRgb(int width, int height, std::uint64_t frameNumber) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const int barWidth = std::max(1, width / 8);
    const std::uint64_t shift = frameNumber * static_cast<std::uint64_t>(std::max(1, width / 120));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        const auto& c = kBars[((x + shift) / barWidth) % 8];
        std::copy(c, c + 3, row.begin() + x * 3);
    }
    for (int y = 0; y < height; ++y) std::copy(row.begin(), row.end(), rgb.begin() + static_cast<std::size_t>(y) * width * 3);

    // The counter: black box, white digits, scaled with the frame height.
    const std::string text = std::to_string(frameNumber);
    const int scale = std::max(1, height / 60);
    const int boxW = std::min(width, static_cast<int>(text.size()) * 6 * scale + scale);
    const int boxH = std::min(height, 9 * scale);
    for (int y = 0; y < boxH; ++y) {
        for (int x = 0; x < boxW; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const int gx = x / scale - 1, gy = y / scale - 1;
            bool on = false;
            if (gx >= 0 && gy >= 0 && gy < 7) {
                const std::size_t digit = static_cast<std::size_t>(gx / 6);
                const int col = gx % 6;
                if (digit < text.size() && col < 5) on = (kDigits[text[digit] - '0'][gy] >> (4 - col)) & 1;
            }
            p[0] = p[1] = p[2] = on ? 255 : 0;
        }
    }
    return rgb;
}

std::vector<std::uint8_t> renderRawFrame(int format, int width, int height, std::uint64_t frameNumber) {
    const std::size_t size = rawFrameSize(format, width, height);
    if (size == 0) return {};
    const std::vector<std::uint8_t> rgb = renderPatternRgb(width, height, frameNumber);
    std::vector<std::uint8_t> out(size);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    auto px = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; };
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy: {
            const bool yFirst = format == pixel::yuy2;
            for (int y = 0; y < height; ++y) {
                std::uint8_t* o = &out[static_cast<std::size_t>(y) * width * 2];
                for (int x = 0; x < width; x += 2) {
                    const Yuv a = toYuv(px(x, y));
                    const Yuv b = toYuv(px(std::min(x + 1, width - 1), y));
                    const std::uint8_t u = static_cast<std::uint8_t>((a.u + b.u) / 2);
                    const std::uint8_t v = static_cast<std::uint8_t>((a.v + b.v) / 2);
                    std::uint8_t* q = o + x * 2;
                    if (yFirst) {
                        q[0] = a.y, q[1] = u;
                        if (x + 1 < width) q[2] = b.y, q[3] = v;
                    } else {
                        q[0] = u, q[1] = a.y;
                        if (x + 1 < width) q[2] = v, q[3] = b.y;
                    }
                }
            }
            break;
        }
        case pixel::nv12: {
            for (std::size_t i = 0; i < pixels; ++i) out[i] = toYuv(&rgb[i * 3]).y;
            std::uint8_t* uv = &out[pixels];
            const int cw = (width + 1) / 2;
            for (int y = 0; y < height; y += 2) {
                for (int x = 0; x < width; x += 2) {
                    const Yuv c = toYuv(px(x, y));
                    std::uint8_t* q = uv + (static_cast<std::size_t>(y / 2) * cw + x / 2) * 2;
                    q[0] = c.u, q[1] = c.v;
                }
            }
            break;
        }
        case pixel::bgra:
        case pixel::bgrx:
            for (std::size_t i = 0; i < pixels; ++i) {
                out[i * 4] = rgb[i * 3 + 2], out[i * 4 + 1] = rgb[i * 3 + 1], out[i * 4 + 2] = rgb[i * 3];
                out[i * 4 + 3] = 255;
            }
            break;
        case pixel::bgr:
            for (std::size_t i = 0; i < pixels; ++i) {
                out[i * 3] = rgb[i * 3 + 2], out[i * 3 + 1] = rgb[i * 3 + 1], out[i * 3 + 2] = rgb[i * 3];
            }
            break;
        case pixel::rgb:
            std::copy(rgb.begin(), rgb.end(), out.begin());
            break;
        case pixel::rgb16:
            for (std::size_t i = 0; i < pixels; ++i) {
                const std::uint16_t v = static_cast<std::uint16_t>(((rgb[i * 3] >> 3) << 11) |
                                                                   ((rgb[i * 3 + 1] >> 2) << 5) | (rgb[i * 3 + 2] >> 3));
                out[i * 2] = static_cast<std::uint8_t>(v & 0xFF), out[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
        default:
            return {};
    }
    return out;
}

std::vector<std::uint8_t> renderJpegFrame(int width, int height, std::uint64_t frameNumber) {
    const std::vector<std::uint8_t> rgb = renderPatternRgb(width, height, frameNumber);
    const QImage image(rgb.data(), width, height, width * 3, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80)) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace zantrisim
