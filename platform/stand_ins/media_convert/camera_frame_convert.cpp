/*
 * Turns one camera frame into BGRA bytes, I420 planes or a plane of luma alone. The conversions
 * first check the geometry, and the two that take a format also check that it is known and that
 * the buffer is long enough for it, before libyuv or a copy loop touches the data. JPEG frames
 * pass through 4:2:0 planes, packed 4:2:2 goes row by row through a kernel chosen once for the
 * processor, and the remaining formats use whole-frame libyuv calls. Luma is copied straight from
 * YUV input, while RGB input takes a detour through BGRA. Apart from that once-chosen kernel
 * table, no state is kept between calls.
 */
#include "camera_frame_convert.h"

#include <limits>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/planar_functions.h>
#include <libyuv/row.h>

namespace zv::media {

namespace {

bool validGeometry(const std::uint8_t* data, std::size_t size, int width, int height) {
    if (data == nullptr || size == 0 || width <= 0 || height <= 0) return false;
    // Keep every row and plane offset well inside int for libyuv.
    constexpr long long kMaxPixels = std::numeric_limits<int>::max() / 8;
    // The product is formed in 64 bits, so large sizes cannot wrap before the test. The limit is
    // 268435455 pixels; at 4 bytes each that is 1073741820 bytes, about half of what an int holds.
    return static_cast<long long>(width) * height <= kMaxPixels;
}

// Tightly packed 4:2:0 planes: the stride of y is the frame width, that of u and v is chromaWidth.
struct Planes {
    std::vector<std::uint8_t> y, u, v;
    int chromaWidth = 0;
};

// Any JPEG subsampling ends up as 4:2:0 planes of exactly width x height.
ConvertStatus decodeJpeg(const std::uint8_t* data, std::size_t size, int width, int height, Planes& planes) {
    int jpegWidth = 0;
    int jpegHeight = 0;
    if (libyuv::MJPGSize(data, size, &jpegWidth, &jpegHeight) != 0) return ConvertStatus::decodeFailed;
    // The planes below are sized from the caller's dimensions, so a JPEG of another size is
    // refused rather than scaled or cropped.
    if (jpegWidth != width || jpegHeight != height) return ConvertStatus::decodeFailed;
    // Chroma rounds up in both directions so that an odd last column or row keeps its sample: 5 x
    // 3 pixels give 15 luma bytes and 3 x 2 = 6 bytes in each chroma plane.
    planes.chromaWidth = (width + 1) / 2;
    const std::size_t chroma = static_cast<std::size_t>(planes.chromaWidth) * ((height + 1) / 2);
    planes.y.resize(static_cast<std::size_t>(width) * height);
    planes.u.resize(chroma);
    planes.v.resize(chroma);
    if (libyuv::MJPGToI420(data, size, planes.y.data(), width, planes.u.data(), planes.chromaWidth,
                           planes.v.data(), planes.chromaWidth, width, height, width, height) != 0) {
        return ConvertStatus::decodeFailed;
    }
    return ConvertStatus::ok;
}

// Camera YUV is full range (JFIF): libyuv's JPEG matrix. It has no whole-frame packed 4:2:2 call
// that takes a matrix, so its row kernels are picked the way its own calls pick them.
using Packed422Row = void (*)(const std::uint8_t*, std::uint8_t*, const libyuv::YuvConstants*, int);

Packed422Row packed422Row(bool yuy2) {
    struct Rows {
        Packed422Row yuy2 = libyuv::YUY2ToARGBRow_C;
        Packed422Row uyvy = libyuv::UYVYToARGBRow_C;
    };
    // Chosen on the first call and then reused; initialisation of a function's static is
    // thread-safe. The tests run from slowest to fastest, so a later match replaces an earlier one
    // and the C rows remain where neither applies. The "Any" variants also take widths that are
    // not a multiple of the vector step.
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

void packed422ToBgra(const std::uint8_t* data, int width, int height, bool yuy2, std::uint8_t* dst) {
    const Packed422Row row = packed422Row(yuy2);
    for (int y = 0; y < height; ++y) {
        // Rows are taken as unpadded, 2 bytes per pixel in and 4 out. The offsets are computed in
        // size_t, starting with the cast of y.
        row(data + static_cast<std::size_t>(y) * width * 2, dst + static_cast<std::size_t>(y) * width * 4,
            &libyuv::kYuvJPEGConstants, width);
    }
}

}  // namespace

static bool packedChroma(int format) { return format == pixel::yuy2 || format == pixel::uyvy; }

// Pixel pairs share one chroma sample in the packed 4:2:2 formats, so their rows hold an even
// number of pixels.
static bool frameFits(std::size_t size, int width, int height, int format) {
    // A width of 5 would leave the last pixel with half of a 4-byte pair, so odd widths are
    // refused.
    if (packedChroma(format) && width % 2 != 0) return false;
    // A compressed frame has no size that follows from its dimensions; decodeJpeg compares those
    // with the JPEG's own header instead.
    return format == pixel::mjpg || size >= rawFrameSize(format, width, height);
}

// The output is untouched when one of the first three checks fails. After them it already has its
// full size, so a JPEG that cannot be decoded leaves it filled with zeros.
ConvertStatus toBgra(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out) {
    if (!validGeometry(data, size, width, height)) return ConvertStatus::invalidArguments;
    if (!isKnownFormat(format)) return ConvertStatus::unsupportedFormat;
    if (!frameFits(size, width, height, format)) return ConvertStatus::invalidArguments;

    out.assign(static_cast<std::size_t>(width) * height * 4, 0);
    std::uint8_t* dst = out.data();
    const int dstStride = width * 4;
    int rc = 0;
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy:
            packed422ToBgra(data, width, height, format == pixel::yuy2, dst);
            break;
        case pixel::nv12: {
            // Bytes per row of interleaved U and V, rounded up to whole pairs: a width of 5 gives
            // 3 pairs, 6 bytes. The chroma plane starts right after the width * height luma bytes.
            const int chromaStride = ((width + 1) / 2) * 2;
            rc = libyuv::NV12ToARGBMatrix(data, width, data + static_cast<std::size_t>(width) * height,
                                          chromaStride, dst, dstStride, &libyuv::kYuvJPEGConstants, width,
                                          height);
            break;
        }
        case pixel::mjpg: {
            Planes planes;
            const ConvertStatus status = decodeJpeg(data, size, width, height, planes);
            if (status != ConvertStatus::ok) return status;
            // J420 is libyuv's full-range 4:2:0, which matches the JPEG matrix used for the other
            // YUV formats here.
            rc = libyuv::J420ToARGB(planes.y.data(), width, planes.u.data(), planes.chromaWidth,
                                    planes.v.data(), planes.chromaWidth, dst, dstStride, width, height);
            break;
        }
        case pixel::bgra:
        case pixel::bgrx:
            rc = libyuv::ARGBCopy(data, width * 4, dst, dstStride, width, height);
            if (format == pixel::bgrx) {
                // The fourth byte of bgrx carries no alpha, so it is made opaque; bgra keeps the
                // alpha it came with.
                for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
            }
            break;
        case pixel::bgr:
            // libyuv's RGB24 is B, G, R in memory.
            rc = libyuv::RGB24ToARGB(data, width * 3, dst, dstStride, width, height);
            break;
        case pixel::rgb:
            // libyuv's RAW is R, G, B in memory.
            rc = libyuv::RAWToARGB(data, width * 3, dst, dstStride, width, height);
            break;
        case pixel::rgb16:
            rc = libyuv::RGB565ToARGB(data, width * 2, dst, dstStride, width, height);
            break;
        default:
            return ConvertStatus::unsupportedFormat;
    }
    // The packed 4:2:2 path reports no result of its own and leaves rc at 0.
    return rc == 0 ? ConvertStatus::ok : ConvertStatus::invalidArguments;
}

// Decodes straight into the caller's planes, without the copy that decodeJpeg's vectors would
// need. No capacities are passed, so the caller must provide height rows of luma and (height + 1)
// / 2 rows in each chroma plane.
ConvertStatus jpegToI420(const std::uint8_t* data, std::size_t size, int width, int height, std::uint8_t* y,
                         int yStride, std::uint8_t* u, int uStride, std::uint8_t* v, int vStride) {
    if (!validGeometry(data, size, width, height) || !y || !u || !v) return ConvertStatus::invalidArguments;
    int jpegWidth = 0;
    int jpegHeight = 0;
    if (libyuv::MJPGSize(data, size, &jpegWidth, &jpegHeight) != 0) return ConvertStatus::decodeFailed;
    if (jpegWidth != width || jpegHeight != height) return ConvertStatus::decodeFailed;
    if (libyuv::MJPGToI420(data, size, y, yStride, u, uStride, v, vStride, width, height, width, height) != 0)
        return ConvertStatus::decodeFailed;
    return ConvertStatus::ok;
}

ConvertStatus toLuma(const std::uint8_t* data, std::size_t size, int width, int height, int format,
                     std::vector<std::uint8_t>& out) {
    if (!validGeometry(data, size, width, height)) return ConvertStatus::invalidArguments;
    if (!isKnownFormat(format)) return ConvertStatus::unsupportedFormat;
    if (!frameFits(size, width, height, format)) return ConvertStatus::invalidArguments;

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    switch (format) {
        case pixel::nv12:
            // The first plane of NV12 is the luma itself, without row padding.
            out.assign(data, data + pixels);
            return ConvertStatus::ok;
        case pixel::mjpg: {
            Planes planes;
            const ConvertStatus status = decodeJpeg(data, size, width, height, planes);
            // Takes over the decoded plane without copying it; a failed decode leaves the output
            // as it was.
            if (status == ConvertStatus::ok) out = std::move(planes.y);
            return status;
        }
        case pixel::yuy2:
        case pixel::uyvy: {
            out.resize(pixels);
            const std::size_t stride = static_cast<std::size_t>(width) * 2;
            // YUY2 stores Y, U, Y, V and UYVY stores U, Y, V, Y, so luma sits on even or odd
            // bytes: pixel 3 is byte 6 in YUY2 and byte 7 in UYVY.
            const std::size_t lumaOffset = format == pixel::yuy2 ? 0 : 1;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = data + y * stride;
                std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * width;
                for (int x = 0; x < width; ++x) o[x] = row[static_cast<std::size_t>(x) * 2 + lumaOffset];
            }
            return ConvertStatus::ok;
        }
        default: {
            std::vector<std::uint8_t> bgra;
            const ConvertStatus status = toBgra(data, size, width, height, format, bgra);
            if (status != ConvertStatus::ok) return status;
            out.resize(pixels);
            // J400 is full-range grey, so luma computed from RGB spans 0 to 255 like that of the
            // full-range YUV formats.
            if (libyuv::ARGBToJ400(bgra.data(), width * 4, out.data(), width, width, height) != 0) {
                return ConvertStatus::invalidArguments;
            }
            return ConvertStatus::ok;
        }
    }
}

}  // namespace zv::media
