/*
 * Checks the conversion of camera frames to RGBA in three ways: uniform red must stay red, random
 * and exhaustive frames must equal a plain libyuv decode byte for byte, and scaled output must
 * stay within a few levels of a full conversion scaled afterwards. The references come from
 * wholeFrameRgba and from libyuv's own scaler. The switch for the own kernels outlives a single
 * test, so whoever turns them off has to turn them on again for the tests that follow.
 */
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/row.h>
#include <libyuv/scale_argb.h>

#include "frame_samples.h"
#include "rgba_frame_converter.h"

namespace zv {
namespace {

using test::samples::Format;

// Takes its formats from the shared sample list, so a format added there is tested here as well.
class RgbaConversion : public ::testing::TestWithParam<Format> {};

TEST_P(RgbaConversion, RedStaysOpaqueRedInRgbaOrder) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    const std::vector<std::uint8_t> frame = test::samples::redFrame(GetParam().code, kWidth, kHeight);
    // Ties the sample to the converter's idea of the frame size, for instance 64 bytes for YUY2
    // and 48 for NV12 at 8 x 4. A format without a sample gives an empty frame and stops here.
    ASSERT_EQ(frame.size(), media::rawFrameSize(GetParam().code, kWidth, kHeight));
    // The fill value 0x7F fails each of the four checks below, so a byte the converter leaves
    // unwritten cannot pass.
    std::vector<std::uint8_t> out(kWidth * kHeight * 4, 0x7F);
    ASSERT_TRUE(rgba::convertToRgba(frame.data(), frame.size(), kWidth, kHeight, GetParam().code, out.data(),
                                    out.size()));
    for (std::size_t i = 0; i < out.size(); i += 4) {
        ASSERT_GE(out[i], 250) << "pixel " << i / 4;
        ASSERT_LE(out[i + 1], 4) << "pixel " << i / 4;
        ASSERT_LE(out[i + 2], 4) << "pixel " << i / 4;
        // Holds for BGRX too, whose sample carries 0 in the fourth byte: the converter has to set
        // alpha itself.
        ASSERT_EQ(out[i + 3], 255) << "pixel " << i / 4;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRawFormat, RgbaConversion, ::testing::ValuesIn(test::samples::rawFormats()),
                         [](const auto& info) { return std::string(info.param.name); });

// A YUY2 frame of 8 x 4 needs 64 bytes in and 128 out. Each call breaks one condition and keeps
// the others valid: one byte too few on either side, an unknown format code, a frame that is no
// JPEG, a width of 0.
TEST(RgbaConversionLimits, RefusesShortFramesSmallOutputsAndUnknownFormats) {
    const std::vector<std::uint8_t> frame = test::samples::redFrame(1, 8, 4);
    std::vector<std::uint8_t> out(8 * 4 * 4);
    EXPECT_FALSE(rgba::convertToRgba(frame.data(), frame.size() - 1, 8, 4, 1, out.data(), out.size()));
    EXPECT_FALSE(rgba::convertToRgba(frame.data(), frame.size(), 8, 4, 1, out.data(), out.size() - 1));
    EXPECT_FALSE(rgba::convertToRgba(frame.data(), frame.size(), 8, 4, 42, out.data(), out.size()));
    EXPECT_FALSE(rgba::convertToRgba(frame.data(), frame.size(), 8, 4, 4, out.data(), out.size()))
        << "bytes that are no JPEG";
    EXPECT_FALSE(rgba::convertToRgba(frame.data(), frame.size(), 0, 4, 1, out.data(), out.size()));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The size inside the JPEG must equal the size the caller names. The same 16 x 8 picture is
// refused as 32 x 16 although the output has room for it, so there is no silent scaling or partly
// filled frame.
TEST(RgbaConversionLimits, MjpgDecodesOnlyAtTheStreamSize) {
    QImage red(16, 8, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(red.save(&buffer, "JPG", 95));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
    std::vector<std::uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(rgba::convertToRgba(bytes, jpeg.size(), 16, 8, 4, out.data(), out.size()));
    // Wider limits than for the raw formats, because JPEG is lossy even for a uniform picture.
    EXPECT_GE(out[0], 240);
    EXPECT_LE(out[2], 15);
    EXPECT_EQ(out[3], 255);
    std::vector<std::uint8_t> larger(32 * 16 * 4);
    EXPECT_FALSE(rgba::convertToRgba(bytes, jpeg.size(), 32, 16, 4, larger.data(), larger.size()));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The plain libyuv route the conversion must match byte for byte: one whole-frame decode to BGRA,
// then one whole-frame swap to RGBA. Packed 4:2:2 is full range: libyuv's reference row with its
// JPEG matrix, over the frame as one run of pixels (the rows are tightly packed).
std::vector<std::uint8_t> wholeFrameRgba(int format, const std::vector<std::uint8_t>& frame, int width,
                                         int height) {
    // libyuv reads the missing half of the last 4:2:2 pair of an odd-sized frame.
    std::vector<std::uint8_t> padded = frame;
    // For example, 17 x 9 is 153 pixels in 306 bytes, but the row functions read 77 whole pairs,
    // which is 308 bytes. The padding keeps that read inside the vector.
    padded.resize(frame.size() + 4);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> out(pixels * 4);
    const int stride = width * 4;
    switch (format) {
        case 1:
            libyuv::YUY2ToARGBRow_C(padded.data(), out.data(), &libyuv::kYuvJPEGConstants, int(pixels));
            break;
        case 2:
            libyuv::UYVYToARGBRow_C(padded.data(), out.data(), &libyuv::kYuvJPEGConstants, int(pixels));
            break;
        case 5:
        case 6:
            // BGRA is already the byte order that libyuv calls ARGB, so a copy is the whole
            // decode.
            std::copy(frame.begin(), frame.end(), out.begin());
            break;
        case 7:
            // What libyuv calls RGB24 lies in memory as B, G, R, which is format 7. Format 9 has
            // the opposite order and is unpacked by hand below.
            libyuv::RGB24ToARGB(padded.data(), width * 3, out.data(), stride, width, height);
            break;
        case 8:
            libyuv::RGB565ToARGB(padded.data(), width * 2, out.data(), stride, width, height);
            break;
        case 9:
            for (std::size_t i = 0; i < pixels; ++i) {
                out[i * 4] = frame[i * 3 + 2];  // swapped back below
                out[i * 4 + 1] = frame[i * 3 + 1];
                out[i * 4 + 2] = frame[i * 3];
                out[i * 4 + 3] = 0xFF;
            }
            break;
        default:
            ADD_FAILURE() << "no reference for format " << format;
    }
    // Swaps the first and third byte of each pixel in place and leaves alpha as it was.
    libyuv::ARGBToABGR(out.data(), stride, out.data(), stride, width, height);
    // The fourth byte of BGRX is random in these frames while the converter answers opaque pixels,
    // so the reference must be made opaque too. BGRA keeps the alpha of its frame.
    if (format == 6) {
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 0xFF;
    }
    return out;
}

// The standard fixes the output of mt19937 for a given seed, and the shifts take each word apart
// in the same order whatever the machine's byte order. A failing frame can therefore be made again
// from its seed.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; i += 4) {
        const std::uint32_t word = random();
        // The second condition stops inside the last word when the count is no multiple of four,
        // as with the 3 bytes of a 1 x 1 BGR frame.
        for (std::size_t j = 0; j < 4 && i + j < count; ++j) bytes[i + j] = std::uint8_t(word >> (8 * j));
    }
    return bytes;
}

struct Size {
    int width;
    int height;
};

// Sizes whose pixel counts leave partial 16-pixel blocks and strips, single and odd pixels, and
// rows that end inside a 4:2:2 pair (odd widths).
const Size kSizes[] = {{640, 481}, {1030, 3}, {4097, 3}, {17, 9}, {33, 7}, {6, 5}, {7, 2}, {3, 1}, {1, 1}};

// Own kernels on and off: the libyuv-only route is what processors without AVX2 take.
class RgbaMatchesWholeFrameLibyuv : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { rgba::allowOwnKernels(GetParam()); }
    // Puts the default back, since suites without this fixture count on the own kernels being
    // allowed.
    void TearDown() override { rgba::allowOwnKernels(true); }
};

// Compares the converter with the libyuv reference over every listed size, once with the own
// kernels and once without. NV12 and MJPG are left out because wholeFrameRgba has no reference for
// them.
TEST_P(RgbaMatchesWholeFrameLibyuv, EveryByteOfRandomFramesOfOddAndEvenSizes) {
    for (const int format : {1, 2, 5, 6, 7, 8, 9}) {
        for (const Size size : kSizes) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << ", " << size.width << "x" << size.height);
            const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
            // The seed depends on both size and format, so the cases do not all start from the
            // same bytes.
            const std::vector<std::uint8_t> frame =
                randomBytes(media::rawFrameSize(format, size.width, size.height), unsigned(pixels + format));
            std::vector<std::uint8_t> out(pixels * 4, 0x55);
            ASSERT_TRUE(rgba::convertToRgba(frame.data(), frame.size(), size.width, size.height, format,
                                            out.data(), out.size()));
            const std::vector<std::uint8_t> expected = wholeFrameRgba(format, frame, size.width, size.height);
            // The last pixel of an odd 4:2:2 frame has no V byte of its own (see the next test).
            const bool halfPair = (format == 1 || format == 2) && pixels % 2 == 1;
            // At 17 x 9 in a 4:2:2 format this compares 152 of the 153 pixels, or 608 bytes.
            const std::size_t compared = (halfPair ? pixels - 1 : pixels) * 4;
            // Starts at the end position, which stands for no difference found. Reporting one
            // position keeps a failure readable where comparing whole vectors would print them.
            std::size_t firstDifference = compared;
            for (std::size_t i = 0; i < compared; ++i) {
                if (out[i] != expected[i]) {
                    firstDifference = i;
                    break;
                }
            }
            ASSERT_EQ(firstDifference, compared) << "first differing pixel " << firstDifference / 4;
        }
    }
}

// Goes through all 256 * 256 * 256 combinations in both packed byte orders, because a kernel with
// its own arithmetic may round differently from libyuv for only a few of them. Each U value makes
// one frame of 65536 pixels, and the buffers are reused for all of them.
TEST(RgbaOwnKernel, EveryYuvTripleMatchesLibyuvIn422) {
    // Per U value, one 256 x 256 frame: each row one V, its 256 pixels every Y in 128 pairs.
    constexpr int kSide = 256;
    std::vector<std::uint8_t> frame(kSide * kSide * 2);
    std::vector<std::uint8_t> out(kSide * kSide * 4);
    for (const int format : {1, 2}) {
        // Offset of the first Y in a group. YUY2 is Y U Y V, so 0 puts Y at 0 and 2, U at 1 and V
        // at 3; UYVY is U Y V Y, so 1 puts Y at 1 and 3, U at 0 and V at 2.
        const int luma = format == 1 ? 0 : 1;
        for (int u = 0; u < 256; ++u) {
            std::size_t at = 0;
            for (int v = 0; v < 256; ++v) {
                // Two neighbouring pixels share one U and V, so a pair carries y and y + 1, and
                // 128 pairs cover every Y value in a row.
                for (int y = 0; y < 256; y += 2, at += 4) {
                    frame[at + luma] = std::uint8_t(y);
                    frame[at + luma + 2] = std::uint8_t(y + 1);
                    frame[at + 1 - luma] = std::uint8_t(u);
                    frame[at + 3 - luma] = std::uint8_t(v);
                }
            }
            ASSERT_TRUE(rgba::convertToRgba(frame.data(), frame.size(), kSide, kSide, format, out.data(),
                                            out.size()));
            const std::vector<std::uint8_t> expected = wholeFrameRgba(format, frame, kSide, kSide);
            const auto mismatch = std::mismatch(out.begin(), out.end(), expected.begin());
            // The failing triple follows from the position: byte 2060 is pixel 515, which is row 2
            // and column 3, so V 2 and Y 3.
            ASSERT_TRUE(mismatch.first == out.end())
                << "format " << format << ", U " << u << ", V " << (mismatch.first - out.begin()) / 4 / kSide
                << ", Y " << (mismatch.first - out.begin()) / 4 % kSide;
        }
    }
}

// Covers the pixel that the random comparison leaves out. It has a Y and a U but no V, so the
// converter must borrow chroma from the pair before it instead of reading past the frame.
TEST_P(RgbaMatchesWholeFrameLibyuv, LastPixelOfAnOddFrameTakesItsChromaFromThePreviousPairAndReadsNoFurther) {
    for (const Size size : {Size{5, 3}, Size{33, 7}}) {
        const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
        // Red pairs, cut after the last pixel's Y and U: the frame ends inside a pair.
        for (const auto& [format, pair] : {std::pair{1, std::vector<std::uint8_t>{76, 85, 76, 255}},
                                           std::pair{2, std::vector<std::uint8_t>{85, 76, 255, 76}}}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << ", " << size.width << "x" << size.height);
            // The frame sits at the very end of a larger buffer whose next bytes would turn red blue.
            std::vector<std::uint8_t> buffer;
            // Rounds up to whole pairs: 5 x 3 is 15 pixels, so 8 pairs or 32 bytes.
            for (std::size_t i = 0; i < (pixels + 1) / 2; ++i)
                buffer.insert(buffer.end(), pair.begin(), pair.end());
            // Cuts the last pair back to the real frame size, 30 bytes at 5 x 3. The missing V
            // would have been one of the two bytes dropped.
            buffer.resize(pixels * 2);
            buffer.insert(buffer.end(), {0, 0, 0, 0});
            std::vector<std::uint8_t> out(pixels * 4);
            // The size passed leaves out the four zero bytes behind the frame. A read beyond the
            // end would take its V from them and change the colour, where a buffer ending there
            // might hide it.
            ASSERT_TRUE(rgba::convertToRgba(buffer.data(), pixels * 2, size.width, size.height, format,
                                            out.data(), out.size()));
            const std::uint8_t* last = out.data() + (pixels - 1) * 4;
            EXPECT_GE(last[0], 250);
            EXPECT_LE(last[1], 4);
            EXPECT_LE(last[2], 4);
            EXPECT_EQ(last[3], 255);
            // Stricter than the limits above: the last pixel must equal the first in every byte,
            // so the handling of the odd end has to round as the rest of the row does.
            EXPECT_EQ(std::vector<std::uint8_t>(last, last + 4),
                      std::vector<std::uint8_t>(out.data(), out.data() + 4))
                << "the lone pixel decodes like every other red pixel";
        }
    }
}

// Runs each test of the suite with false and with true; the names tell in the test list which
// route failed.
INSTANTIATE_TEST_SUITE_P(OwnKernels, RgbaMatchesWholeFrameLibyuv, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Allowed" : "LibyuvOnly"; });

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A smooth picture (horizontal and vertical ramps of each channel) in a camera format, so that
// scaling in YUV and scaling in RGB agree to a level or two.
std::vector<std::uint8_t> rampFrame(int format, int width, int height) {
    QImage rgb(width, height, QImage::Format_RGB32);
    // The ramps stay away from both ends of the range: red goes from 40 to below 210, green from
    // 200 to above 50, blue from 60 to below 150. Clipping at 0 or 255 would otherwise make the
    // order of scaling and converting matter.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgb.setPixel(
                x, y,
                qRgb(40 + 170 * x / width, 200 - 150 * y / height, 60 + 90 * (x + y) / (width + height)));
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> frame(media::rawFrameSize(format, width, height));
    const int stride = static_cast<int>(rgb.bytesPerLine());
    if (format == 1) {
        // The frame need not decode to exactly the ramps drawn above, since the test compares two
        // conversions of this same frame with each other.
        libyuv::ARGBToYUY2(rgb.constBits(), stride, frame.data(), width * 2, width, height);
    } else if (format == 2) {
        libyuv::ARGBToUYVY(rgb.constBits(), stride, frame.data(), width * 2, width, height);
    } else if (format == 3) {
        // The interleaved chroma plane starts right after the luma bytes. Its stride is also the
        // width, because half as many U V pairs take two bytes each.
        libyuv::ARGBToNV12(rgb.constBits(), stride, frame.data(), width, frame.data() + pixels, width, width,
                           height);
    } else {  // 7: B, G, R
        libyuv::ARGBToRGB24(rgb.constBits(), stride, frame.data(), width * 3, width, height);
    }
    return frame;
}

// Makes each case twice, as RGBA and as BGRA. The two must be exact swaps of each other, while the
// distance from the full-frame reference only has to stay within a limit, since scaling before
// conversion rounds at other points than scaling after it.
TEST(RgbaScaledConversion, BgraOrderIsTheRgbaPictureSwappedAndScalesLikeTheFullFrame) {
    struct Case {
        int format;
        Size from;
        Size to;
    };
    // Made smaller by the ratios of the preview (3 and 6 times), made larger, left alone, odd sizes.
    const Case cases[] = {{1, {192, 108}, {64, 36}}, {1, {384, 216}, {64, 36}}, {2, {192, 108}, {64, 36}},
                          {3, {192, 108}, {64, 36}}, {3, {384, 216}, {64, 36}}, {7, {192, 108}, {64, 36}},
                          {1, {64, 36}, {96, 54}},   {3, {64, 36}, {96, 54}},   {1, {64, 36}, {64, 36}},
                          {2, {33, 7}, {33, 7}},     {3, {64, 36}, {64, 36}},   {1, {33, 7}, {16, 3}}};
    for (const bool ownKernels : {true, false}) {
        // Set inside the test instead of through a fixture, so that every case runs on both
        // routes.
        rgba::allowOwnKernels(ownKernels);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "format " << c.format << ", " << c.from.width << "x" << c.from.height << " to "
                         << c.to.width << "x" << c.to.height << (ownKernels ? "" : ", libyuv only"));
            const std::vector<std::uint8_t> frame = rampFrame(c.format, c.from.width, c.from.height);
            const std::size_t outBytes = static_cast<std::size_t>(c.to.width) * c.to.height * 4;
            std::vector<std::uint8_t> rgbaOut(outBytes, 0x55);
            std::vector<std::uint8_t> bgraOut(outBytes, 0x55);
            // New for each case but shared by its two conversions, so the second one runs on a
            // scratch that has already been used.
            rgba::ScaleScratch scratch;
            ASSERT_TRUE(rgba::convertToRgbaScaled(frame.data(), frame.size(), c.from.width, c.from.height,
                                                  c.format, rgbaOut.data(), outBytes, c.to.width, c.to.height,
                                                  scratch));
            ASSERT_TRUE(rgba::convertToRgbaScaled(frame.data(), frame.size(), c.from.width, c.from.height,
                                                  c.format, bgraOut.data(), outBytes, c.to.width, c.to.height,
                                                  scratch, rgba::ByteOrder::bgra));
            std::vector<std::uint8_t> swapped(outBytes);
            // Treats the whole picture as one row of pixels, which is why both strides can be 0.
            libyuv::ARGBToABGR(rgbaOut.data(), 0, swapped.data(), 0, int(outBytes / 4), 1);
            const auto mismatch = std::mismatch(bgraOut.begin(), bgraOut.end(), swapped.begin());
            ASSERT_TRUE(mismatch.first == bgraOut.end())
                << "first differing byte " << (mismatch.first - bgraOut.begin());

            // Reference: the full frame converted, then scaled bilinearly in RGB.
            std::vector<std::uint8_t> full(static_cast<std::size_t>(c.from.width) * c.from.height * 4);
            ASSERT_TRUE(rgba::convertToRgba(frame.data(), frame.size(), c.from.width, c.from.height, c.format,
                                            full.data(), full.size()));
            std::vector<std::uint8_t> reference(outBytes);
            // The scaler filters each of the four bytes on its own, so it can work on RGBA data
            // although its name says ARGB.
            libyuv::ARGBScale(full.data(), c.from.width * 4, c.from.width, c.from.height, reference.data(),
                              c.to.width * 4, c.to.width, c.to.height, libyuv::kFilterBilinear);
            int worst = 0;
            for (std::size_t i = 0; i < outBytes; ++i)
                worst = std::max(worst, std::abs(rgbaOut[i] - reference[i]));
            // Enlarged NV12 chroma is scaled as its own half-size plane, whose samples sit a little
            // apart from those of a scaled RGB picture.
            const bool enlarged = c.to.width > c.from.width;
            // Bounds the worst single byte, not an average, so one misplaced pixel or row is
            // enough to fail. The wider limit of 8 applies to each enlarged case, such as 64 x 36
            // to 96 x 54; equal and smaller sizes must stay within 4.
            EXPECT_LE(worst, enlarged ? 8 : 4);
        }
    }
    rgba::allowOwnKernels(true);
}

}  // namespace
}  // namespace zv
