#include "rgba_frame_converter.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/mjpeg_decoder.h>
#include <libyuv/planar_functions.h>
#include <libyuv/row.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_RGBA_AVX2_KERNEL 1
#endif

namespace zv::rgba {

namespace pixel = media::pixel;

namespace {

std::atomic<bool> g_ownKernelsAllowed{true};

// The cameras' YUV is full range (JFIF), so every YUV route takes libyuv's JPEG matrix.
const libyuv::YuvConstants& fullRange() { return libyuv::kYuvJPEGConstants; }

// libyuv has no whole-frame packed 4:2:2 call that takes a matrix, so its row kernels are picked
// here the way its own calls pick them.
using Packed422Row = void (*)(const std::uint8_t*, std::uint8_t*, const libyuv::YuvConstants*, int);

Packed422Row packed422Row(bool yuy2) {
    struct Rows {
        Packed422Row yuy2 = libyuv::YUY2ToARGBRow_C;
        Packed422Row uyvy = libyuv::UYVYToARGBRow_C;
    };
    static const Rows rows = [] {
        Rows r;
#if defined(HAS_YUY2TOARGBROW_SSSE3) && defined(HAS_UYVYTOARGBROW_SSSE3)
        if (libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3))
            r = {libyuv::YUY2ToARGBRow_Any_SSSE3, libyuv::UYVYToARGBRow_Any_SSSE3};
#endif
#if defined(HAS_YUY2TOARGBROW_AVX2) && defined(HAS_UYVYTOARGBROW_AVX2)
        if (libyuv::TestCpuFlag(libyuv::kCpuHasAVX2))
            r = {libyuv::YUY2ToARGBRow_Any_AVX2, libyuv::UYVYToARGBRow_Any_AVX2};
#endif
        return r;
    }();
    return yuy2 ? rows.yuy2 : rows.uyvy;
}

// Pixels per strip. libyuv has no RGBA (memory order) kernel for RGB565, nor for packed 4:2:2
// (taken here when the AVX2 kernel below cannot run), so each strip is decoded to BGRA in a stack
// buffer small enough to stay in L1 and swapped from there into the output: the output is still
// written once, as with a one-call conversion.
constexpr int kStripPixels = 1024;

// Runs decode(firstPixel, pixels, bgra) over pixels [first, end) of the frame taken as one long
// row (the formats are tightly packed, so rows need no separate handling) and swaps each strip
// into out. With an even first, strips start at even pixels, so 4:2:2 pairs are never split.
template <class Decode>
void decodeInStrips(std::size_t first, std::size_t end, std::uint8_t* out, Decode decode) {
    alignas(64) std::uint8_t strip[kStripPixels * 4];
    for (; first < end; first += kStripPixels) {
        const int count = static_cast<int>(std::min<std::size_t>(kStripPixels, end - first));
        decode(first, count, strip);
        libyuv::ARGBToABGR(strip, 0, out + first * 4, 0, count, 1);
    }
}

#ifdef ZV_RGBA_AVX2_KERNEL
bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

// YUY2 / UYVY straight to RGBA, 16 pixels per step: libyuv's full-range BT.601 arithmetic (its
// JPEG constants, the same multiply-add and saturation steps as its AVX2 row kernel, so the bytes
// are identical) with the channels stored in RGBA order, which spares the second, swapping pass.
__attribute__((target("avx2"))) void packed422ToRgbaAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                                         std::size_t blocks, bool yuy2) {
    const libyuv::YuvConstants& k = fullRange();
    const __m256i toB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.kUVToB));
    const __m256i toG = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.kUVToG));
    const __m256i toR = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.kUVToR));
    const __m256i yScale = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.kYToRgb));
    const __m256i yBias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.kYBiasToRgb));
    const __m256i chromaZero = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i opaque = _mm256_set1_epi16(255);
    // Per 128-bit lane (8 pixels): each Y twice (y * 257 as a word), and the pair's U, V per pixel.
    const __m256i pickY = yuy2 ? _mm256_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 0, 0,
                                                  2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14)
                               : _mm256_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15, 1, 1,
                                                  3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
    const __m256i pickUV = yuy2 ? _mm256_setr_epi8(1, 3, 1, 3, 5, 7, 5, 7, 9, 11, 9, 11, 13, 15, 13, 15, 1, 3,
                                                   1, 3, 5, 7, 5, 7, 9, 11, 9, 11, 13, 15, 13, 15)
                                : _mm256_setr_epi8(0, 2, 0, 2, 4, 6, 4, 6, 8, 10, 8, 10, 12, 14, 12, 14, 0, 2,
                                                   0, 2, 4, 6, 4, 6, 8, 10, 8, 10, 12, 14, 12, 14);
    for (std::size_t i = 0; i < blocks; ++i) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 32));
        const __m256i uv = _mm256_sub_epi8(_mm256_shuffle_epi8(in, pickUV), chromaZero);
        const __m256i y = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_shuffle_epi8(in, pickY), yScale), yBias);
        const __m256i b = _mm256_srai_epi16(_mm256_adds_epi16(y, _mm256_maddubs_epi16(toB, uv)), 6);
        const __m256i g = _mm256_srai_epi16(_mm256_subs_epi16(y, _mm256_maddubs_epi16(toG, uv)), 6);
        const __m256i r = _mm256_srai_epi16(_mm256_adds_epi16(y, _mm256_maddubs_epi16(toR, uv)), 6);
        const __m256i rb = _mm256_packus_epi16(r, b);       // r0..r7 b0..b7 per lane
        const __m256i ga = _mm256_packus_epi16(g, opaque);  // g0..g7 a..a
        const __m256i rg = _mm256_unpacklo_epi8(rb, ga);
        const __m256i ba = _mm256_unpackhi_epi8(rb, ga);
        const __m256i first = _mm256_unpacklo_epi16(rg, ba);   // pixels 0-3 | 8-11
        const __m256i second = _mm256_unpackhi_epi16(rg, ba);  // pixels 4-7 | 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 64),
                            _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 64 + 32),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
}
#endif

// Packed 4:2:2 (YUY2 or UYVY). An odd pixel count leaves the last pixel without its V byte; it
// borrows the previous pair's V instead of reading past the frame.
bool packed422ToRgba(const std::uint8_t* frame, std::size_t pixels, bool yuy2, std::uint8_t* out,
                     ByteOrder order = ByteOrder::rgba) {
    const Packed422Row row = packed422Row(yuy2);
    const auto decodeRun = [row](const std::uint8_t* src, std::uint8_t* bgra, int count) {
        row(src, bgra, &fullRange(), count);
    };
    const std::size_t paired = pixels & ~std::size_t{1};
    const bool swap = order == ByteOrder::rgba;
    std::size_t done = 0;
    if (!swap) {
        // libyuv's own order: straight into the output.
        for (; done < paired; done += kStripPixels * 64) {
            const int count = static_cast<int>(std::min<std::size_t>(kStripPixels * 64, paired - done));
            decodeRun(frame + done * 2, out + done * 4, count);
        }
    }
#ifdef ZV_RGBA_AVX2_KERNEL
    if (swap && haveAvx2() && g_ownKernelsAllowed.load(std::memory_order_relaxed)) {
        packed422ToRgbaAvx2(frame, out, paired / 16, yuy2);
        done = paired / 16 * 16;
    }
#endif
    decodeInStrips(done, paired, out, [&](std::size_t first, int count, std::uint8_t* bgra) {
        decodeRun(frame + first * 2, bgra, count);
    });
    if (paired == pixels) return true;

    const std::uint8_t* last = frame + paired * 2;
    const std::uint8_t* previous = paired >= 2 ? last - 4 : nullptr;
    std::uint8_t pair[4];
    if (yuy2) {  // Y0 U Y1 V
        pair[0] = last[0];
        pair[1] = last[1];
        pair[2] = last[0];
        pair[3] = previous ? previous[3] : 128;
    } else {  // U Y0 V Y1
        pair[0] = last[0];
        pair[1] = last[1];
        pair[2] = previous ? previous[2] : 128;
        pair[3] = last[1];
    }
    std::uint8_t bgra[8];
    decodeRun(pair, bgra, 2);
    if (swap) {
        libyuv::ARGBToABGR(bgra, 0, out + paired * 4, 0, 1, 1);
    } else {
        std::copy_n(bgra, 4, out + paired * 4);
    }
    return true;
}

// convertToRgba in either byte order; formats without a kernel of the order are swapped after.
bool convertInOrder(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                    std::uint8_t* out, std::size_t capacity, ByteOrder order) {
    // The BGRA order is declared opaque, so a camera's alpha byte must not reach it.
    if (order == ByteOrder::bgra && format == pixel::bgra) format = pixel::bgrx;
    if (order == ByteOrder::rgba ||
        (format != pixel::yuy2 && format != pixel::uyvy && format != pixel::nv12)) {
        if (!convertToRgba(frame, size, width, height, format, out, capacity)) return false;
        if (order == ByteOrder::bgra) libyuv::ARGBToABGR(out, width * 4, out, width * 4, width, height);
        return true;
    }
    if (frame == nullptr || out == nullptr || width <= 0 || height <= 0) return false;
    if (width > 32768 || height > 32768) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (capacity < pixels * 4) return false;
    if (size < media::rawFrameSize(format, width, height)) return false;
    if (format == pixel::nv12) {
        return libyuv::NV12ToARGBMatrix(frame, width, frame + pixels, 2 * ((width + 1) / 2), out, width * 4,
                                        &fullRange(), width, height) == 0;
    }
    return packed422ToRgba(frame, pixels, format == pixel::yuy2, out, ByteOrder::bgra);
}

}  // namespace

void allowOwnKernels(bool allowed) { g_ownKernelsAllowed.store(allowed, std::memory_order_relaxed); }

bool convertToRgba(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                   std::uint8_t* out, std::size_t capacity) {
    if (frame == nullptr || out == nullptr || width <= 0 || height <= 0) return false;
    if (width > 32768 || height > 32768) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t needed = pixels * 4;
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

    const std::size_t expected = media::rawFrameSize(format, width, height);
    if (expected == 0 || size < expected) return false;

    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy:
            return packed422ToRgba(frame, pixels, format == pixel::yuy2, out);
        case pixel::nv12: {
            const std::uint8_t* uv = frame + pixels;
            const int uvStride = 2 * ((width + 1) / 2);
            // libyuv writes RGBA from NV12 as BGRA from NV21 with the mirrored (VU) matrix.
            return libyuv::NV21ToARGBMatrix(frame, width, uv, uvStride, out, stride,
                                            &libyuv::kYvuJPEGConstants, width, height) == 0;
        }
        case pixel::bgra:
            return libyuv::ARGBToABGR(frame, stride, out, stride, width, height) == 0;
        case pixel::bgrx:
            // Alpha is set strip by strip, while the swapped bytes are still in cache.
            for (std::size_t first = 0; first < pixels; first += kStripPixels) {
                const int count = static_cast<int>(std::min<std::size_t>(kStripPixels, pixels - first));
                std::uint8_t* strip = out + first * 4;
                libyuv::ARGBToABGR(frame + first * 4, 0, strip, 0, count, 1);
                for (int i = 3; i < count * 4; i += 4) strip[i] = 0xFF;
            }
            return true;
        // libyuv's "RAW" is R, G, B in memory and comes out B, G, R, A: fed B, G, R bytes, the
        // output is R, G, B, A.
        case pixel::bgr:
            return libyuv::RAWToARGB(frame, width * 3, out, stride, width, height) == 0;
        // libyuv's "RGB24" is B, G, R in memory and is only widened, so R, G, B keeps its order.
        case pixel::rgb:
            return libyuv::RGB24ToARGB(frame, width * 3, out, stride, width, height) == 0;
        case pixel::rgb16:
            decodeInStrips(0, pixels, out, [&](std::size_t first, int count, std::uint8_t* bgra) {
                libyuv::RGB565ToARGB(frame + first * 2, 0, bgra, 0, count, 1);
            });
            return true;
        default:
            return false;
    }
}

namespace {
// The source row above output row y and the weight (0..255) of the one below it, centres aligned
// as in bilinear scaling.
void sourceRow(int y, int outHeight, int height, int& first, int& weight) {
    const std::int64_t fixed =
        ((2 * std::int64_t(y) + 1) * height * 256) / (2 * std::int64_t(outHeight)) - 128;
    const std::int64_t clamped = std::clamp<std::int64_t>(fixed, 0, std::int64_t(height - 1) * 256);
    first = static_cast<int>(clamped >> 8);
    weight = first + 1 < height ? static_cast<int>(clamped & 255) : 0;
}
}  // namespace

void fitInside(int width, int height, int boxWidth, int boxHeight, int& fittedWidth, int& fittedHeight) {
    fittedWidth = width;
    fittedHeight = height;
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
    // Same integer steps as QSize::scaled(..., Qt::KeepAspectRatio), so the view finds the size it asked for.
    const std::int64_t byHeight = std::int64_t(boxHeight) * width / height;
    if (byHeight <= boxWidth) {
        fittedWidth = static_cast<int>(byHeight);
        fittedHeight = boxHeight;
    } else {
        fittedWidth = boxWidth;
        fittedHeight = static_cast<int>(std::int64_t(boxWidth) * height / width);
    }
    fittedWidth = std::max(1, fittedWidth);
    fittedHeight = std::max(1, fittedHeight);
}

bool convertToRgbaScaled(const std::uint8_t* frame, std::size_t size, int width, int height, int format,
                         std::uint8_t* out, std::size_t capacity, int outWidth, int outHeight,
                         ScaleScratch& scratch, ByteOrder order) {
    if (outWidth == width && outHeight == height)
        return convertInOrder(frame, size, width, height, format, out, capacity, order);
    if (frame == nullptr || out == nullptr || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0)
        return false;
    if (width > 32768 || height > 32768 || outWidth > 32768 || outHeight > 32768) return false;
    if (capacity < static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t outPixels = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight);
    const int outStride = outWidth * 4;
    // Bilinear, as a smooth-scaling painter would draw it.
    const auto filter = libyuv::kFilterBilinear;

    // Odd widths pair pixels across rows, and enlarging is cheaper from a whole converted frame:
    // those go the general way below.
    if ((format == pixel::yuy2 || format == pixel::uyvy) && width % 2 == 0 && outWidth <= width &&
        outHeight <= height) {
        if (size < media::rawFrameSize(format, width, height)) return false;
        // Row by row: the two source rows around the output row are blended as they are (a linear
        // mix of packed YUV is the mix of its pixels), that one row is converted, then scaled
        // across. Only as many rows as the output has are converted.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
        scratch.source.resize(rowBytes);
        scratch.scaled.resize(static_cast<std::size_t>(width) * 4);
        std::uint8_t* blended = scratch.source.data();
        std::uint8_t* wide = scratch.scaled.data();
        const bool yuy2 = format == pixel::yuy2;
        for (int y = 0; y < outHeight; ++y) {
            int first = 0;
            int weight = 0;
            sourceRow(y, outHeight, height, first, weight);
            const std::uint8_t* row = frame + static_cast<std::size_t>(first) * rowBytes;
            if (weight > 0) {
                libyuv::InterpolatePlane(row, 0, row + rowBytes, 0, blended, 0, static_cast<int>(rowBytes), 1,
                                         weight);
                row = blended;
            }
            packed422ToRgba(row, static_cast<std::size_t>(width), yuy2, wide, order);
            if (libyuv::ARGBScale(wide, width * 4, width, 1, out + static_cast<std::size_t>(y) * outStride,
                                  outStride, outWidth, 1, libyuv::kFilterLinear) != 0) {
                return false;
            }
        }
        return true;
    }
    if (format == pixel::nv12) {
        if (size < media::rawFrameSize(format, width, height)) return false;
        const int uvStride = 2 * ((width + 1) / 2);
        const int outUvStride = 2 * ((outWidth + 1) / 2);
        scratch.scaled.resize(outPixels + static_cast<std::size_t>(outUvStride) * ((outHeight + 1) / 2));
        std::uint8_t* sy = scratch.scaled.data();
        std::uint8_t* suv = sy + outPixels;
        if (libyuv::NV12Scale(frame, width, frame + pixels, uvStride, width, height, sy, outWidth, suv,
                              outUvStride, outWidth, outHeight, filter) != 0) {
            return false;
        }
        if (order == ByteOrder::bgra) {
            return libyuv::NV12ToARGBMatrix(sy, outWidth, suv, outUvStride, out, outStride, &fullRange(),
                                            outWidth, outHeight) == 0;
        }
        return libyuv::NV21ToARGBMatrix(sy, outWidth, suv, outUvStride, out, outStride,
                                        &libyuv::kYvuJPEGConstants, outWidth, outHeight) == 0;
    }
    scratch.source.resize(pixels * 4);
    if (!convertInOrder(frame, size, width, height, format, scratch.source.data(), scratch.source.size(),
                        order))
        return false;
    // The ARGB scaler treats the four channels alike, so it scales RGBA as well.
    return libyuv::ARGBScale(scratch.source.data(), width * 4, width, height, out, outStride, outWidth,
                             outHeight, filter) == 0;
}

}  // namespace zv::rgba
