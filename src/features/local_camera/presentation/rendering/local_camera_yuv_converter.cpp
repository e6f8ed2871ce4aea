#include "features/local_camera/presentation/rendering/local_camera_yuv_converter.h"

#include <array>
#include <cmath>

namespace zv {

namespace {

// Y is a whole number, so round(Y + c) == Y + floor(c + 0.5) wherever the sum is not negative; a
// negative sum clamps to 0 either way.
std::int16_t roundedTerm(double c) { return static_cast<std::int16_t>(std::floor(c + 0.5)); }

// A term that lies on a half: the double sum with Y then rounds either way depending on Y, so those
// few chroma pairs take the double formula itself.
bool onHalf(double c) { return std::abs(c - std::floor(c) - 0.5) < 1e-9; }

std::uint8_t channel(double value) {
    const double r = std::round(value);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

struct Tables {
    static constexpr int kClampBias = 512;

    std::array<std::int16_t, 256> r{};
    std::array<std::int16_t, 256> b{};
    std::array<std::int16_t, 256 * 256> g{};  // index u * 256 + v
    std::array<std::uint8_t, 1536> clamp{};   // index value + kClampBias
    std::array<bool, 256 * 256> exact{};      // index u * 256 + v: compute in double

    Tables() {
        for (int i = 0; i < 256; ++i) {
            r[i] = roundedTerm(1.402 * (i - 128));
            b[i] = roundedTerm(1.772 * (i - 128));
        }
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                const double gTerm = -0.344136 * (u - 128) - 0.714136 * (v - 128);
                g[u * 256 + v] = roundedTerm(gTerm);
                exact[u * 256 + v] = onHalf(gTerm) || onHalf(1.402 * (v - 128)) || onHalf(1.772 * (u - 128));
            }
        }
        for (int i = 0; i < int(clamp.size()); ++i) {
            const int value = i - kClampBias;
            clamp[i] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

inline void write(const Tables& t, int y, int u, int v, std::uint8_t* out) {
    if (t.exact[u * 256 + v]) [[unlikely]] {
        out[0] = channel(y + 1.402 * (v - 128));
        out[1] = channel(y - 0.344136 * (u - 128) - 0.714136 * (v - 128));
        out[2] = channel(y + 1.772 * (u - 128));
        out[3] = 255;
        return;
    }
    const int base = y + Tables::kClampBias;
    out[0] = t.clamp[base + t.r[v]];
    out[1] = t.clamp[base + t.g[u * 256 + v]];
    out[2] = t.clamp[base + t.b[u]];
    out[3] = 255;
}

}  // namespace

void LocalCameraYuvConverter::pixel(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* rgba) {
    write(tables(), y, u, v, rgba);
}

void LocalCameraYuvConverter::packed422(const std::uint8_t* src, std::int64_t srcBytes, bool uyvy,
                                        std::uint8_t* rgba, std::int64_t pixels) {
    const Tables& t = tables();
    const int y0At = uyvy ? 1 : 0;
    const int uAt = uyvy ? 0 : 1;
    const int y1At = uyvy ? 3 : 2;
    const int vAt = uyvy ? 2 : 3;
    std::int64_t written = 0;
    for (std::int64_t i = 0; i + 4 <= srcBytes && written < pixels; i += 4) {
        const std::uint8_t* g = src + i;
        write(t, g[y0At], g[uAt], g[vAt], rgba + written * 4);
        ++written;
        if (written < pixels) {
            write(t, g[y1At], g[uAt], g[vAt], rgba + written * 4);
            ++written;
        }
    }
}

void LocalCameraYuvConverter::nv12(const std::uint8_t* src, int width, int height, std::uint8_t* rgba) {
    const Tables& t = tables();
    const std::int64_t w = width;
    const std::uint8_t* chroma = src + w * height;
    const std::int64_t chromaRowBytes = (w / 2) * 2;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* yRow = src + w * r;
        const std::uint8_t* cRow = chroma + chromaRowBytes * (r / 2);
        std::uint8_t* out = rgba + w * r * 4;
        for (int c = 0; c < width; ++c) {
            const std::uint8_t* pair = cRow + (c / 2) * 2;
            write(t, yRow[c], pair[0], pair[1], out + std::int64_t(c) * 4);
        }
    }
}

}  // namespace zv
