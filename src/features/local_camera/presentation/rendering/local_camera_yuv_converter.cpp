#include "features/local_camera/presentation/rendering/local_camera_yuv_converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_YUV_AVX2 1
#endif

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

#ifdef ZV_YUV_AVX2
// Sixteen pixels at a time with the same results as the tables. Each chroma term is formed in
// fixed point and rounded up at .5, then added to Y; the saturating pack clamps. Red and blue:
// the chroma value plus the rounded product of it and the coefficient's fraction (15 fraction
// bits, one rounding multiply for both); the one blue term that lies exactly on a half and would
// round down that way is put right. Green: 22 fraction bits in 32-bit lanes (coefficients split
// into a high and a low part so that 16-bit multiply-adds form the sum exactly), with a small
// bias. Checked against the double formula for every input: all agree except the one chroma pair
// whose green term lies exactly on a half (the double sum then rounds either way with Y), which
// the tables handle.
namespace simd {

constexpr int kHalfPairU = 78;
constexpr int kHalfPairV = 178;

bool available() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

// The rounded chroma terms of 8 pairs, each in both 16-bit words of its pair's 32-bit lane, i.e.
// for both pixels that share the pair.
struct Terms {
    __m256i r, g, b;
};

class Kernel {
public:
    __attribute__((target("avx2"))) Kernel() {
        // Per lane (U word, V word): the fractions of the blue and the red coefficient.
        blueRedFraction_ =
            _mm256_set1_epi32(words(int(std::lround(0.772 * 32768.0)), int(std::lround(0.402 * 32768.0))));
        // U - 128 = -125: 1.772 x -125 = -221.5 exactly, which the rounding multiply takes to -222.
        blueOnHalf_ = _mm256_set1_epi32(words(-125, 0x7FFF));
        // Green, 22 fraction bits: c = high * 256 + low, low in 0..255.
        const int gu = int(std::lround(-0.344136 * double(1 << 22)));
        const int gv = int(std::lround(-0.714136 * double(1 << 22)));
        greenHigh_ = _mm256_set1_epi32(words(gu >> 8, gv >> 8));
        greenLow_ = _mm256_set1_epi32(words(gu - ((gu >> 8) << 8), gv - ((gv >> 8) << 8)));
        lowWordTwice_ = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5,
                                         4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        highWordTwice_ = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3,
                                          6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
        halfPair_ = _mm256_set1_epi32(kHalfPairU | (kHalfPairV << 16));
        allOnes_ = _mm256_set1_epi32(-1);
        chromaZero_ = _mm256_set1_epi16(128);
        rounding22_ = _mm256_set1_epi32((1 << 21) + 64);
        opaque_ = _mm256_set1_epi16(255);
    }

    // From the raw chroma words (U, V per 32-bit lane). False when a pair must take the tables.
    __attribute__((target("avx2"))) bool terms(__m256i rawChroma, Terms& out) const {
        if (!_mm256_testz_si256(_mm256_cmpeq_epi32(rawChroma, halfPair_), allOnes_)) return false;
        const __m256i chroma = _mm256_sub_epi16(rawChroma, chromaZero_);
        // Words (blue term, red term) per lane.
        __m256i blueRed = _mm256_add_epi16(chroma, _mm256_mulhrs_epi16(chroma, blueRedFraction_));
        blueRed = _mm256_sub_epi16(blueRed, _mm256_cmpeq_epi16(chroma, blueOnHalf_));
        const __m256i g = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(_mm256_madd_epi16(chroma, greenHigh_), 8),
                                              _mm256_madd_epi16(chroma, greenLow_)),
                             rounding22_),
            22);
        out.r = _mm256_shuffle_epi8(blueRed, highWordTwice_);
        out.g = _mm256_shuffle_epi8(g, lowWordTwice_);
        out.b = _mm256_shuffle_epi8(blueRed, lowWordTwice_);
        return true;
    }

    // 16 RGBA pixels from 16 Y words and the terms of the pairs they use.
    __attribute__((target("avx2"))) void writeRgba(__m256i y, const Terms& t, std::uint8_t* out) const {
        const __m256i r = _mm256_add_epi16(y, t.r);
        const __m256i g = _mm256_add_epi16(y, t.g);
        const __m256i b = _mm256_add_epi16(y, t.b);
        const __m256i rb = _mm256_packus_epi16(r, b);        // r0..r7 b0..b7 per lane
        const __m256i ga = _mm256_packus_epi16(g, opaque_);  // g0..g7 a..a
        const __m256i rg = _mm256_unpacklo_epi8(rb, ga);
        const __m256i ba = _mm256_unpackhi_epi8(rb, ga);
        const __m256i first = _mm256_unpacklo_epi16(rg, ba);   // pixels 0-3 | 8-11
        const __m256i second = _mm256_unpackhi_epi16(rg, ba);  // pixels 4-7 | 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }

private:
    // Two 16-bit words as one 32-bit lane, the first in the low half.
    static int words(int low, int high) {
        return int(std::uint32_t(std::uint16_t(std::int16_t(low))) |
                   (std::uint32_t(std::uint16_t(std::int16_t(high))) << 16));
    }

    __m256i blueRedFraction_, blueOnHalf_, greenHigh_, greenLow_, lowWordTwice_, highWordTwice_, halfPair_,
        allOnes_, chromaZero_, rounding22_, opaque_;
};

// 16-pixel blocks of packed 4:2:2 (Y in the high bytes of each word for UYVY) from `first` on,
// until `end` or a block that must take the tables; answers where it stopped. Kept free of calls
// so that the constants stay in registers.
template <bool kUyvy>
__attribute__((target("avx2"))) std::int64_t packed422Run(const Kernel& kernel, const std::uint8_t* src,
                                                          std::int64_t first, std::int64_t end,
                                                          std::uint8_t* rgba) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    Terms terms;
#pragma GCC unroll 4
    for (std::int64_t i = first; i < end; ++i) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 32));
        const __m256i low = _mm256_and_si256(in, lowBytes);
        const __m256i high = _mm256_srli_epi16(in, 8);
        if (!kernel.terms(kUyvy ? low : high, terms)) [[unlikely]]
            return i;
        kernel.writeRgba(kUyvy ? high : low, terms, rgba + i * 64);
    }
    return end;
}

template <bool kUyvy>
__attribute__((target("avx2"))) void packed422(const Tables& t, const std::uint8_t* src, std::int64_t blocks,
                                               std::uint8_t* rgba) {
    const Kernel kernel;
    for (std::int64_t i = 0; i < blocks; ++i) {
        i = packed422Run<kUyvy>(kernel, src, i, blocks, rgba);
        if (i == blocks) break;
        const std::uint8_t* g = src + i * 32;
        std::uint8_t* out = rgba + i * 64;
        for (int k = 0; k < 32; k += 4, out += 8) {
            const int y0 = g[k + (kUyvy ? 1 : 0)], y1 = g[k + (kUyvy ? 3 : 2)];
            const int u = g[k + (kUyvy ? 0 : 1)], v = g[k + (kUyvy ? 2 : 3)];
            write(t, y0, u, v, out);
            write(t, y1, u, v, out + 4);
        }
    }
}

// Columns from `first` on (16 at a time, up to `end`) of the rows that share one chroma row, one
// or two, until a block that must take the tables; answers where it stopped. Free of calls.
__attribute__((target("avx2"))) int nv12Run(const Kernel& kernel, const std::uint8_t* const* yRows,
                                            std::uint8_t* const* outRows, int rows, const std::uint8_t* cRow,
                                            int first, int end) {
    Terms terms;
#pragma GCC unroll 2
    for (int c = first; c < end; c += 16) {
        const __m256i chroma =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cRow + c)));
        if (!kernel.terms(chroma, terms)) [[unlikely]]
            return c;
        for (int row = 0; row < rows; ++row) {
            const __m256i y =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(yRows[row] + c)));
            kernel.writeRgba(y, terms, outRows[row] + std::int64_t(c) * 4);
        }
    }
    return end;
}

// The first `columns` (a multiple of 16) pixels of the rows that share one chroma row.
__attribute__((target("avx2"))) void nv12Rows(const Tables& t, const Kernel& kernel,
                                              const std::uint8_t* const* yRows, std::uint8_t* const* outRows,
                                              int rows, const std::uint8_t* cRow, int columns) {
    for (int c = 0; c < columns; c += 16) {
        c = nv12Run(kernel, yRows, outRows, rows, cRow, c, columns);
        if (c == columns) break;
        for (int row = 0; row < rows; ++row) {
            for (int k = 0; k < 16; ++k) {
                const std::uint8_t* pair = cRow + c + (k / 2) * 2;
                write(t, yRows[row][c + k], pair[0], pair[1], outRows[row] + std::int64_t(c + k) * 4);
            }
        }
    }
}

}  // namespace simd
#endif

}  // namespace

void LocalCameraYuvConverter::pixel(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* rgba) {
    write(tables(), y, u, v, rgba);
}

void LocalCameraYuvConverter::packed422(const std::uint8_t* src, std::int64_t srcBytes, bool uyvy,
                                        std::uint8_t* rgba, std::int64_t pixels) {
    const Tables& t = tables();
    std::int64_t i = 0;
    std::int64_t written = 0;
#ifdef ZV_YUV_AVX2
    if (simd::available()) {
        const std::int64_t blocks = std::min(srcBytes / 32, pixels / 16);
        if (uyvy) {
            simd::packed422<true>(t, src, blocks, rgba);
        } else {
            simd::packed422<false>(t, src, blocks, rgba);
        }
        i = blocks * 32;
        written = blocks * 16;
    }
#endif
    const int y0At = uyvy ? 1 : 0;
    const int uAt = uyvy ? 0 : 1;
    const int y1At = uyvy ? 3 : 2;
    const int vAt = uyvy ? 2 : 3;
    for (; i + 4 <= srcBytes && written < pixels; i += 4) {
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
    int vectorColumns = 0;
#ifdef ZV_YUV_AVX2
    std::optional<simd::Kernel> kernel;
    if (simd::available()) {
        vectorColumns = width / 16 * 16;
        kernel.emplace();
    }
#endif
    for (int r = 0; r < height; r += 2) {
        const std::uint8_t* cRow = chroma + chromaRowBytes * (r / 2);
        const bool pair = r + 1 < height;
#ifdef ZV_YUV_AVX2
        if (vectorColumns > 0) {
            const std::uint8_t* yRows[2] = {src + w * r, pair ? src + w * (r + 1) : nullptr};
            std::uint8_t* outRows[2] = {rgba + w * r * 4, pair ? rgba + w * (r + 1) * 4 : nullptr};
            simd::nv12Rows(t, *kernel, yRows, outRows, pair ? 2 : 1, cRow, vectorColumns);
        }
#endif
        for (int row = r; row < r + (pair ? 2 : 1); ++row) {
            const std::uint8_t* yRow = src + w * row;
            std::uint8_t* out = rgba + w * row * 4;
            for (int c = vectorColumns; c < width; ++c) {
                const std::uint8_t* chromaPair = cRow + (c / 2) * 2;
                write(t, yRow[c], chromaPair[0], chromaPair[1], out + std::int64_t(c) * 4);
            }
        }
    }
}

}  // namespace zv
