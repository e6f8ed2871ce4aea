/*
 * Draws a test picture of eight colour bars that scroll with the frame number, with the number in
 * the top-left corner, and delivers it as RGB, in a raw pixel format or as a JPEG. The renderers
 * start from patternLines(), which reduces the picture to one plain line plus the few top lines
 * whose left part differs. renderPatternRgb() expands that into RGB triplets, which
 * renderJpegFrame() encodes; renderRawFrameInto() converts the plain line once and copies it down
 * the frame. Nothing is kept between calls, so equal arguments give an equal picture.
 */
#include "frame_pattern.h"

#include <algorithm>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace zantrisim {
namespace {

// Indexed by digit, then by glyph row from the top; drawCounterLine() reads columns 0 to 4 from
// bit 4 down to bit 0.
constexpr std::uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Full-intensity bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::uint8_t kBars[8][3] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};

struct Yuv {
    std::uint8_t y, u, v;
};

// The clamp is needed at the top end: pure blue gives a Cb of (32768 * 255 + 32768) >> 16 = 128,
// plus 128 = 256, which would wrap to 0 as a byte.
std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Full-range BT.601 (JFIF), as cameras' JPEG frames are: Y, Cb and Cr each take all of 0..255.
Yuv convertRgb(const std::uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    // Weights are scaled by 65536, and the added 32768 rounds to nearest. The luma weights sum to
    // 65536 and each chroma row to 0, so greys keep their level and get neutral chroma 128.
    return Yuv{clampByte((19595 * r + 38470 * g + 7471 * b + 32768) >> 16),
               clampByte(((-11058 * r - 21710 * g + 32768 * b + 32768) >> 16) + 128),
               clampByte(((32768 * r - 27439 * g - 5329 * b + 32768) >> 16) + 128)};
}

// The picture is runs of equal colours: a line's converter remembers the last one.
class YuvConverter {
public:
    Yuv operator()(const std::uint8_t* p) {
        if (p[0] != rgb_[0] || p[1] != rgb_[1] || p[2] != rgb_[2]) {
            rgb_[0] = p[0], rgb_[1] = p[1], rgb_[2] = p[2];
            last_ = convertRgb(p);
        }
        return last_;
    }

private:
    // The starting pair must agree: black converts to Y 0 with both chroma values 128, so a line
    // that begins with black needs no conversion.
    std::uint8_t rgb_[3] = {0, 0, 0};
    Yuv last_{0, 128, 128};
};

// One row of the moving bars, as RGB triplets.
std::vector<std::uint8_t> barsRow(int width, std::uint64_t frameNumber) {
    // At least 1, as widths below 8 would divide by zero. When the width is no multiple of 8 the
    // colours wrap: at width 100 a bar is 12 wide, and columns 96 to 99 of frame 0 are white
    // again.
    const int barWidth = std::max(1, width / 8);
    // The bars move left by this many pixels a frame: at width 1920 that is 16, so the picture of
    // the bars repeats after 120 frames.
    const std::uint64_t shift = frameNumber * static_cast<std::uint64_t>(std::max(1, width / 120));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        const auto& c = kBars[((x + shift) / barWidth) % 8];
        std::copy(c, c + 3, row.begin() + x * 3);
    }
    return row;
}

struct CounterBox {
    std::string text;
    int scale = 1;
    int width = 0;
    int height = 0;
};

// A digit takes 6 cells across (5 columns and a gap) after a one-cell margin, and 9 cells down (7
// rows between two margins). At 1080 lines a cell is 18 pixels, so frame 123 gets a box of 342 by
// 162. Small pictures cut the box off at their edges.
CounterBox counterBox(int width, int height, std::uint64_t frameNumber) {
    CounterBox box;
    box.text = std::to_string(frameNumber);
    box.scale = std::max(1, height / 60);
    box.width = std::min(width, static_cast<int>(box.text.size()) * 6 * box.scale + box.scale);
    box.height = std::min(height, 9 * box.scale);
    return box;
}

// Overwrites the start of an RGB row with the counter box's pixels of line y.
void drawCounterLine(const CounterBox& box, int y, std::uint8_t* rgbRow) {
    // Cell row -1 is the top margin and 7 the bottom one; both stay black because the test below
    // admits only 0 to 6.
    const int gy = y / box.scale - 1;
    for (int x = 0; x < box.width; ++x) {
        const int gx = x / box.scale - 1;
        bool on = false;
        if (gx >= 0 && gy >= 0 && gy < 7) {
            const std::size_t digit = static_cast<std::size_t>(gx / 6);
            const int col = gx % 6;
            if (digit < box.text.size() && col < 5)
                on = (kDigits[box.text[digit] - '0'][gy] >> (4 - col)) & 1;
        }
        std::uint8_t* p = rgbRow + x * 3;
        p[0] = p[1] = p[2] = on ? 255 : 0;
    }
}

// Converts one RGB row into a packed pixel format (every format but NV12 and MJPG).
void packRow(int format, const std::uint8_t* rgb, int width, std::uint8_t* out) {
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy: {
            const bool yFirst = format == pixel::yuy2;
            YuvConverter toYuv;
            // Two neighbouring pixels share one U and one V, the average of both. With an odd
            // width the last pixel is paired with itself, and only its own two bytes are written
            // so that the row does not overrun.
            for (int x = 0; x < width; x += 2) {
                const Yuv a = toYuv(rgb + x * 3);
                const Yuv b = toYuv(rgb + std::min(x + 1, width - 1) * 3);
                const std::uint8_t u = static_cast<std::uint8_t>((a.u + b.u) / 2);
                const std::uint8_t v = static_cast<std::uint8_t>((a.v + b.v) / 2);
                std::uint8_t* q = out + x * 2;
                if (yFirst) {
                    q[0] = a.y, q[1] = u;
                    if (x + 1 < width) q[2] = b.y, q[3] = v;
                } else {
                    q[0] = u, q[1] = a.y;
                    if (x + 1 < width) q[2] = v, q[3] = b.y;
                }
            }
            break;
        }
        case pixel::bgra:
        case pixel::bgrx:
            for (int x = 0; x < width; ++x) {
                out[x * 4] = rgb[x * 3 + 2], out[x * 4 + 1] = rgb[x * 3 + 1], out[x * 4 + 2] = rgb[x * 3];
                out[x * 4 + 3] = 255;
            }
            break;
        case pixel::bgr:
            for (int x = 0; x < width; ++x) {
                out[x * 3] = rgb[x * 3 + 2], out[x * 3 + 1] = rgb[x * 3 + 1], out[x * 3 + 2] = rgb[x * 3];
            }
            break;
        case pixel::rgb:
            std::copy(rgb, rgb + static_cast<std::size_t>(width) * 3, out);
            break;
        case pixel::rgb16:
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = rgb + x * 3;
                // Five, six and five bits with red on top, stored low byte first: pure red becomes
                // 0xF800 and is written as 00 F8.
                const std::uint16_t v =
                    static_cast<std::uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
                out[x * 2] = static_cast<std::uint8_t>(v & 0xFF),
                        out[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
        default:
            break;
    }
}

}  // namespace

namespace {

// The picture as its distinct RGB lines: the first `topRows` lines (the counter and, when
// blurred, the lines it bleeds into) differ from the plain line only in their first `topColumns`
// pixels, which `top` holds (topColumns pixels a line); every other pixel equals `plain`.
struct PatternLines {
    std::vector<std::uint8_t> top;
    int topRows = 0;
    int topColumns = 0;  // even, or the width
    std::vector<std::uint8_t> plain;

    const std::uint8_t* topLine(int y) const { return &top[static_cast<std::size_t>(y) * topColumns * 3]; }
};

// Horizontal box blur of one RGB line; edges repeat the outermost pixel.
void blurRow(const std::uint8_t* in, int width, int radius, std::uint8_t* out) {
    // Keeps a running sum of the window, so the cost per pixel does not depend on the radius. `in`
    // and `out` must not overlap, because the pixel leaving the window is read after its place in
    // `out` was written.
    const int n = 2 * radius + 1;
    auto at = [&](int x, int c) { return static_cast<int>(in[std::clamp(x, 0, width - 1) * 3 + c]); };
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += at(k, c);
        for (int x = 0; x < width; ++x) {
            out[x * 3 + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
            // With radius 1 the first window is pixels 0, 0, 1; moving on adds pixel 2 and drops
            // one copy of pixel 0.
            sum += at(x + radius + 1, c) - at(x - radius, c);
        }
    }
}

PatternLines patternLines(int width, int height, std::uint64_t frameNumber, int blur) {
    blur = std::max(0, blur);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::vector<std::uint8_t> bars = barsRow(width, frameNumber);
    const CounterBox box = counterBox(width, height, frameNumber);
    PatternLines lines;
    // The counter plus the blur's reach, taken to an even count so that no chroma pair is split
    // between the converted and the copied part. A box of 342 with blur 3 reaches 345 columns and
    // keeps 346.
    lines.topColumns = std::min(width, (box.width + blur + 2) / 2 * 2);
    const std::size_t topBytes = static_cast<std::size_t>(lines.topColumns) * 3;
    // The sharp lines are drawn as wide as the blur reaches into the kept columns.
    const int span = std::min(width, lines.topColumns + blur);
    const std::size_t spanBytes = static_cast<std::size_t>(span) * 3;
    auto sharpRows = [&](int count) {
        std::vector<std::uint8_t> rows(spanBytes * static_cast<std::size_t>(count));
        for (int y = 0; y < count; ++y) {
            std::uint8_t* row = &rows[static_cast<std::size_t>(y) * spanBytes];
            // A glyph line spans `scale` lines: drawn once, then copied.
            if (y > 0 && y % box.scale != 0) {
                std::copy_n(row - spanBytes, spanBytes, row);
                continue;
            }
            std::copy(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(spanBytes), row);
            if (y < box.height) drawCounterLine(box, y, row);
        }
        return rows;
    };
    if (blur == 0) {
        lines.topRows = box.height;
        const std::vector<std::uint8_t> rows = sharpRows(box.height);
        lines.top.resize(topBytes * static_cast<std::size_t>(box.height));
        for (int y = 0; y < box.height; ++y) {
            std::copy_n(&rows[static_cast<std::size_t>(y) * spanBytes], topBytes, &lines.top[y * topBytes]);
        }
        lines.plain = bars;
        return lines;
    }

    // Separable: blur along each line, then down the columns. Only lines near the counter
    // differ from the plain one, so only those are blurred vertically.
    const int region = std::min(height, box.height + 2 * blur);
    std::vector<std::uint8_t> across = sharpRows(region);
    std::vector<std::uint8_t> scratch(spanBytes);
    for (int y = 0; y < region; ++y) {
        std::uint8_t* row = &across[static_cast<std::size_t>(y) * spanBytes];
        std::copy(row, row + spanBytes, scratch.begin());
        // When `span` is narrower than the picture, the blur repeats a pixel at a false right
        // edge. That spoils only the last `blur` columns, which lie beyond topColumns and are not
        // kept.
        blurRow(scratch.data(), span, blur, row);
    }
    lines.plain.resize(rowBytes);
    blurRow(bars.data(), width, blur, lines.plain.data());

    // Lines outside the picture repeat its first or last line, as blurRow() does with columns;
    // below the region the blurred plain line stands in.
    auto rowAt = [&](int y) -> const std::uint8_t* {
        y = std::clamp(y, 0, height - 1);
        return y < region ? &across[static_cast<std::size_t>(y) * spanBytes] : lines.plain.data();
    };
    lines.topRows = std::min(height, box.height + blur);
    lines.top.resize(topBytes * static_cast<std::size_t>(lines.topRows));
    const int n = 2 * blur + 1;
    std::vector<int> sums(topBytes, 0);
    for (int k = -blur; k <= blur; ++k) {
        const std::uint8_t* r = rowAt(k);
        for (std::size_t i = 0; i < topBytes; ++i) sums[i] += r[i];
    }
    for (int y = 0; y < lines.topRows; ++y) {
        std::uint8_t* out = &lines.top[static_cast<std::size_t>(y) * topBytes];
        const std::uint8_t* enter = rowAt(y + blur + 1);
        const std::uint8_t* leave = rowAt(y - blur);
        // The output is taken before the window moves, since the sums still describe line y at
        // this point.
        for (std::size_t i = 0; i < topBytes; ++i) {
            out[i] = static_cast<std::uint8_t>((sums[i] + n / 2) / n);
            sums[i] += enter[i] - leave[i];
        }
    }
    return lines;
}

}  // namespace

std::vector<std::uint8_t> renderPatternRgb(int width, int height, std::uint64_t frameNumber, int blur) {
    const PatternLines lines = patternLines(width, height, frameNumber, blur);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t topBytes = static_cast<std::size_t>(lines.topColumns) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * rowBytes];
        std::copy(lines.plain.begin(), lines.plain.end(), row);
        if (y < lines.topRows) std::copy_n(lines.topLine(y), topBytes, row);
    }
    return rgb;
}

// Every line below the counter is the same, so a frame is mostly copies of one converted line.
std::vector<std::uint8_t> renderRawFrame(int format, int width, int height, std::uint64_t frameNumber,
                                         int blur) {
    std::vector<std::uint8_t> out(rawFrameSize(format, width, height));
    // A frame size of zero and a refusal by renderRawFrameInto(), as for MJPG, both end in an
    // empty vector.
    if (out.empty() || !renderRawFrameInto(format, width, height, frameNumber, out.data(), blur)) return {};
    return out;
}

// Only the top lines' left part (the counter) differs from the plain line: that part is converted
// per line, the rest of every line copied from the one converted plain line.
bool renderRawFrameInto(int format, int width, int height, std::uint64_t frameNumber, std::uint8_t* out,
                        int blur) {
    const std::size_t size = rawFrameSize(format, width, height);
    if (size == 0 || format == pixel::mjpg) return false;
    const PatternLines lines = patternLines(width, height, frameNumber, blur);
    const int dirty = lines.topColumns;

    if (format == pixel::nv12) {
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        // Rounded up, so that an odd last column still has its chroma pair: width 5 needs 3 pairs.
        const int cw = (width + 1) / 2;
        auto lumaRow = [&](const std::uint8_t* rgb, std::uint8_t* dst, int columns) {
            YuvConverter toYuv;
            for (int x = 0; x < columns; ++x) dst[x] = toYuv(&rgb[x * 3]).y;
        };
        // Takes the chroma of the left pixel of a pair without averaging, unlike packRow().
        auto chromaRow = [&](const std::uint8_t* rgb, std::uint8_t* dst, int columns) {
            YuvConverter toYuv;
            for (int x = 0; x < columns; x += 2) {
                const Yuv c = toYuv(&rgb[x * 3]);
                dst[x / 2 * 2] = c.u, dst[x / 2 * 2 + 1] = c.v;
            }
        };
        std::vector<std::uint8_t> plainY(width), plainUv(static_cast<std::size_t>(cw) * 2);
        lumaRow(lines.plain.data(), plainY.data(), width);
        chromaRow(lines.plain.data(), plainUv.data(), width);
        std::uint8_t* uv = &out[pixels];
        for (int y = 0; y < height; ++y) {
            std::uint8_t* yRow = &out[static_cast<std::size_t>(y) * width];
            std::uint8_t* uvRow = uv + static_cast<std::size_t>(y / 2) * cw * 2;
            const int own = y < lines.topRows ? dirty : 0;
            if (own > 0) lumaRow(lines.topLine(y), yRow, own);
            std::copy(plainY.begin() + own, plainY.end(), yRow + own);
            // Two luma lines share one chroma row, filled from the upper one; an odd last line
            // therefore still gets its row.
            if (y % 2 == 0) {
                if (own > 0) chromaRow(lines.topLine(y), uvRow, own);
                // `own` is even or the full width. At an odd width of 5 it rounds up to 6 bytes,
                // the whole row, and nothing is left to copy.
                const std::size_t ownUv = static_cast<std::size_t>((own + 1) / 2) * 2;
                std::copy(plainUv.begin() + static_cast<std::ptrdiff_t>(ownUv), plainUv.end(), uvRow + ownUv);
            }
        }
        return true;
    }

    // Packed formats have a single plane, so the frame size yields both steps: 614400 bytes for
    // 640x480 YUY2 are 1280 a row and 2 a pixel.
    const std::size_t stride = size / static_cast<std::size_t>(height);
    const std::size_t bytesPerPixel = stride / static_cast<std::size_t>(width);
    std::vector<std::uint8_t> plain(stride);
    packRow(format, lines.plain.data(), width, plain.data());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &out[static_cast<std::size_t>(y) * stride];
        const int own = y < lines.topRows ? dirty : 0;
        if (own > 0) packRow(format, lines.topLine(y), own, row);
        const std::size_t ownBytes = static_cast<std::size_t>(own) * bytesPerPixel;
        std::copy(plain.begin() + static_cast<std::ptrdiff_t>(ownBytes), plain.end(), row + ownBytes);
    }
    return true;
}

std::vector<std::uint8_t> renderJpegFrame(int width, int height, std::uint64_t frameNumber, int blur) {
    const std::vector<std::uint8_t> rgb = renderPatternRgb(width, height, frameNumber, blur);
    // The image only refers to `rgb`, which must outlive it. The row length is passed because
    // QImage otherwise expects rows aligned to 4 bytes, and a width of 5 has rows of 15.
    const QImage image(rgb.data(), width, height, width * 3, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80)) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace zantrisim
