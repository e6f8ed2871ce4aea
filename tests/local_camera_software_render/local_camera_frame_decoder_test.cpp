/*
 * Checks the conversion of raw camera frames to RGBA8888 images, from the single-pixel converter
 * up to whole frames and the asynchronous entry point. The expected colours come from a
 * floating-point formula kept apart from the converter; it is applied to all inputs, to random
 * frames of awkward sizes and to small frames written by hand. Those small frames pin down the
 * byte layouts: which luma byte and which chroma pair a pixel reads, also where the width or
 * height is odd. The failure table fixes the texts a refused frame carries and, through them, the
 * order of the checks.
 */
#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"

#include <random>

#include <QBuffer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/local_camera/presentation/rendering/local_camera_yuv_converter.h"
#include "software_render_test_support.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::pixelAt;
using test::referenceRgb;
using ::testing::HasSubstr;
using Fmt = LocalCameraImageFormat;

// Takes ints so that test data can be written as 0 to 255; the cast wraps values above 127 where
// char is signed, but the stored bits are the same.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

// Uses EXPECT because gtest's ASSERT macros need a void function. It demands an image of the size
// passed in, so it does not suit MJPEG, whose size comes from the data.
QImage decodeOk(Fmt format, const QByteArray& data, int width, int height) {
    auto result = LocalCameraFrameDecoder::decodeNow(format, data, width, height);
    EXPECT_TRUE(result.isSuccess()) << result.message().toStdString();
    EXPECT_EQ(result.image().format(), QImage::Format_RGBA8888);
    EXPECT_EQ(result.image().size(), QSize(width, height));
    return result.image();
}

// Every (Y, U, V) combination, against the double-precision formula.
TEST(LocalCameraYuvConverterTest, MatchesTheFullRangeFormulaForEveryInput) {
    int mismatches = 0;
    std::uint8_t out[4];
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            for (int y = 0; y < 256; ++y) {
                // About 16.8 million calls (256 x 256 x 256), one for each possible input.
                LocalCameraYuvConverter::pixel(std::uint8_t(y), std::uint8_t(u), std::uint8_t(v), out);
                const QColor want = referenceRgb(y, u, v);
                if (out[0] != want.red() || out[1] != want.green() || out[2] != want.blue() ||
                    out[3] != 255) {
                    // Counts all mismatches but reports the first five, so a systematic error does
                    // not flood the log.
                    if (++mismatches <= 5) ADD_FAILURE() << "y=" << y << " u=" << u << " v=" << v;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The formula per channel, as in the reference above but without building a colour per pixel.
bool matchesFormula(const std::uint8_t* rgba, int y, int u, int v) {
    // Rounds first, halves away from zero, and clamps afterwards. With y 128, u 128, v 0, red is
    // 128 - 179.456 = -51.456 and becomes 0, while green is 219.409 and becomes 219.
    auto channel = [](double value) { return int(std::clamp<double>(std::round(value), 0.0, 255.0)); };
    return rgba[0] == channel(y + 1.402 * (v - 128)) &&
           rgba[1] == channel(y - 0.344136 * (u - 128) - 0.714136 * (v - 128)) &&
           rgba[2] == channel(y + 1.772 * (u - 128)) && rgba[3] == 255;
}

// Whole frames go through the vectorised pass: every (Y, U, V) in every format still equals the
// formula. Per U value one frame: each row (NV12: each pair of rows) one V, its 256 pixels every Y.
TEST(LocalCameraFrameDecoderTest, WholeFramesMatchTheFormulaForEveryInputInEveryYuvFormat) {
    constexpr int kSide = 256;
    for (const Fmt format : {Fmt::yuy2, Fmt::uyvy, Fmt::nv12}) {
        const bool nv12 = format == Fmt::nv12;
        // One NV12 chroma row serves two pixel rows, so 256 values of V need 512 rows.
        const int height = nv12 ? 2 * kSide : kSide;
        // NV12 takes 256 x 512 x 3 / 2 = 196608 bytes, the packed formats 256 x 256 x 2 = 131072.
        // The memory may start uninitialised because the loops below write all of it before
        // decoding.
        QByteArray frame(nv12 ? kSide * height * 3 / 2 : kSide * height * 2, Qt::Uninitialized);
        auto* d = reinterpret_cast<std::uint8_t*>(frame.data());
        int mismatches = 0;
        for (int u = 0; u < 256; ++u) {
            if (nv12) {
                for (int r = 0; r < height; ++r) {
                    for (int c = 0; c < kSide; ++c) d[r * kSide + c] = std::uint8_t(c);
                }
                // The chroma plane starts directly after the width x height luma bytes.
                std::uint8_t* chroma = d + kSide * height;
                for (int v = 0; v < 256; ++v) {
                    // A chroma row holds 128 U,V pairs. For v = 2 and p = 3 the pair index is 259,
                    // so U goes to byte 518 of the plane and V to byte 519.
                    for (int p = 0; p < kSide / 2; ++p)
                        chroma[(v * kSide / 2 + p) * 2] = std::uint8_t(u),
                                                     chroma[(v * kSide / 2 + p) * 2 + 1] = std::uint8_t(v);
                }
            } else {
                const bool uyvy = format == Fmt::uyvy;
                // Runs on through the whole frame: a row is 128 groups of 4 bytes, and there is no
                // padding between rows.
                std::size_t at = 0;
                for (int v = 0; v < 256; ++v) {
                    for (int y = 0; y < 256; y += 2, at += 4) {
                        // A group holds two pixels that share U and V. YUY2 stores Y0 U Y1 V, UYVY
                        // stores U Y0 V Y1, hence the two sets of offsets.
                        d[at + (uyvy ? 1 : 0)] = std::uint8_t(y);
                        d[at + (uyvy ? 3 : 2)] = std::uint8_t(y + 1);
                        d[at + (uyvy ? 0 : 1)] = std::uint8_t(u);
                        d[at + (uyvy ? 2 : 3)] = std::uint8_t(v);
                    }
                }
            }
            const auto result = LocalCameraFrameDecoder::decodeNow(format, frame, kSide, height);
            ASSERT_TRUE(result.isSuccess());
            const QImage& image = result.image();
            for (int r = 0; r < height; ++r) {
                const std::uint8_t* row = image.constScanLine(r);
                // Undoes the layout written above: in NV12 rows 6 and 7 both carry V = 3.
                const int v = nv12 ? r / 2 : r;
                for (int y = 0; y < kSide; ++y) {
                    // The increment sits behind &&, so it runs for mismatching pixels only.
                    if (!matchesFormula(row + y * 4, y, u, v) && ++mismatches <= 5) {
                        ADD_FAILURE() << localCameraImageFormatName(format).toStdString() << " y=" << y
                                      << " u=" << u << " v=" << v;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Sizes that leave pixels beside the 16-pixel blocks, an odd last row, and (4:2:2) an odd pixel
// count; random bytes, so every block takes the vectorised pass.
TEST(LocalCameraFrameDecoderTest, BlocksAndRemainderPixelsAgreeInFramesOfAwkwardSizes) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const Fmt format : {Fmt::yuy2, Fmt::uyvy, Fmt::nv12}) {
        // 37 is two blocks of 16 and 5 pixels more, 49 is three blocks and one more, 15 is less
        // than a block, and 16 leaves no remainder but comes with an odd height.
        for (const QSize size : {QSize(37, 5), QSize(16, 3), QSize(49, 1), QSize(15, 2)}) {
            const int w = size.width(), h = size.height();
            const bool nv12 = format == Fmt::nv12;
            // For 37 x 5 this is 18 x 2 x 3 + 2 = 110. The bottom-right pixel reads pair 18 x 2 +
            // 18 = 54, which is bytes 108 and 109 of the plane, so the last two bytes are needed.
            const int chromaBytes =
                (w / 2) * 2 * ((h + 1) / 2) + 2;  // the last odd column reaches one pair further
            // Packed frames round the pixel count up to whole groups: 37 x 5 is 185 pixels, so 93
            // groups or 372 bytes.
            QByteArray frame(nv12 ? w * h + chromaBytes : (w * h + 1) / 2 * 4, Qt::Uninitialized);
            for (char& b : frame) b = char(random());
            const QImage image = decodeOk(format, frame, w, h);
            const auto* d = reinterpret_cast<const std::uint8_t*>(frame.constData());
            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < w; ++c) {
                    int y, u, v;
                    if (nv12) {
                        // A chroma row counts w / 2 pairs, rounded down. At width 37 the last
                        // pixel of row 0 therefore reads pair 18, which is also the first pair of
                        // the next chroma row.
                        const std::uint8_t* pair = d + w * h + ((w / 2) * (r / 2) + c / 2) * 2;
                        y = d[r * w + c], u = pair[0], v = pair[1];
                    } else {
                        // Pixels are numbered through the whole frame, not per row. At width 37,
                        // pixel 36 ends row 0 and pixel 37 begins row 1, yet both belong to group
                        // 18 and share its chroma.
                        const int i = r * w + c;
                        const std::uint8_t* group = d + (i / 2) * 4;
                        const bool uyvy = format == Fmt::uyvy;
                        y = group[(uyvy ? 1 : 0) + (i % 2) * 2], u = group[uyvy ? 0 : 1],
                        v = group[uyvy ? 2 : 3];
                    }
                    EXPECT_TRUE(matchesFormula(image.constScanLine(r) + c * 4, y, u, v))
                        << localCameraImageFormatName(format).toStdString() << " " << w << "x" << h << " at "
                        << c << "," << r;
                }
            }
        }
    }
}

// One single-row frame and its expected colours; pixels needs at least width entries, since the
// check indexes it by column.
struct PixelCase {
    const char* name;
    Fmt format;
    QByteArray data;
    int width;
    std::vector<QColor> pixels;
};

TEST(LocalCameraFrameDecoderTest, PackedFormatsGiveTheDocumentedPixels) {
    // In the clamping rows the second pixel has Y 0, U 128 and V 255: red is 1.402 x 127 = 178.05,
    // giving 178, and green is about -90.7, which is clamped to 0.
    const std::vector<PixelCase> cases = {
        {"yuy2 grey pair",
         Fmt::yuy2,
         bytes({16, 128, 235, 128}),
         2,
         {QColor(16, 16, 16), QColor(235, 235, 235)}},
        {"uyvy grey pair",
         Fmt::uyvy,
         bytes({128, 16, 128, 235}),
         2,
         {QColor(16, 16, 16), QColor(235, 235, 235)}},
        // R overflows and is clamped; G rounds 37.30 down.
        {"yuy2 clamping", Fmt::yuy2, bytes({128, 128, 0, 255}), 2, {QColor(255, 37, 128), QColor(178, 0, 0)}},
        {"uyvy clamping", Fmt::uyvy, bytes({128, 128, 255, 0}), 2, {QColor(255, 37, 128), QColor(178, 0, 0)}},
        {"yuy2 chroma shared by both",
         Fmt::yuy2,
         bytes({90, 30, 200, 220}),
         2,
         {referenceRgb(90, 30, 220), referenceRgb(200, 30, 220)}},
        // Three pixels from two groups: the second group's Y1 is beyond the output.
        {"yuy2 odd width",
         Fmt::yuy2,
         bytes({10, 100, 20, 150, 30, 60, 40, 70}),
         3,
         {referenceRgb(10, 100, 150), referenceRgb(20, 100, 150), referenceRgb(30, 60, 70)}},
        // Input past the output is ignored.
        {"yuy2 longer input",
         Fmt::yuy2,
         bytes({50, 128, 60, 128, 255, 0, 255, 0}),
         2,
         {QColor(50, 50, 50), QColor(60, 60, 60)}},
    };
    for (const auto& c : cases) {
        // Adds the name of the table row to any failure below, including those raised inside
        // decodeOk.
        SCOPED_TRACE(c.name);
        const QImage image = decodeOk(c.format, c.data, c.width, 1);
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(pixelAt(image, x, 0), c.pixels[x]) << "x=" << x;
    }
}

// Each 2 x 2 block of pixels shares the chroma pair of its block.
TEST(LocalCameraFrameDecoderTest, Nv12PixelsReadTheChromaPairOfTheirBlock) {
    const int w = 4, h = 4;
    QByteArray data;
    // Luma runs from 40 to 190 in steps of 10, so no two pixels share a value and a misplaced one
    // shows up.
    for (int i = 0; i < w * h; ++i) data.append(char(40 + i * 10));
    const QByteArray chroma = bytes({10, 240, 60, 180, 200, 30, 150, 90});
    data.append(chroma);
    ASSERT_EQ(data.size(), w * h * 3 / 2);
    const QImage image = decodeOk(Fmt::nv12, data, w, h);
    // Pair index by (row / 2, column / 2).
    const int pairOf[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {2, 2, 3, 3}, {2, 2, 3, 3}};
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const int p = pairOf[r][c];
            // The casts matter where char is signed: a stored 240 would otherwise arrive as -16.
            // The pixel in row 2, column 3 has luma 40 + 11 x 10 = 150 and pair 3, which is U 150
            // and V 90.
            const QColor want =
                referenceRgb(40 + (r * w + c) * 10, quint8(chroma[p * 2]), quint8(chroma[p * 2 + 1]));
            EXPECT_EQ(pixelAt(image, c, r), want) << "row " << r << " col " << c;
        }
    }
}

// Eight luma bytes come first, so the left 2 x 2 block reads U and V at offsets 8 and 9, in both
// rows. The right block has the neutral pair 128, 128, which is why luma 160 gives plain grey.
// With one byte fewer the last V is missing and the frame is refused.
TEST(LocalCameraFrameDecoderTest, Nv12FourByTwoNeedsTwelveBytesAndSharesOffsetsEightAndNine) {
    const QByteArray data = bytes({100, 110, 120, 130, 140, 150, 160, 170, 60, 200, 128, 128});
    const QImage image = decodeOk(Fmt::nv12, data, 4, 2);
    EXPECT_EQ(pixelAt(image, 0, 0), referenceRgb(100, 60, 200));
    EXPECT_EQ(pixelAt(image, 1, 0), referenceRgb(110, 60, 200));
    EXPECT_EQ(pixelAt(image, 0, 1), referenceRgb(140, 60, 200));
    EXPECT_EQ(pixelAt(image, 1, 1), referenceRgb(150, 60, 200));
    EXPECT_EQ(pixelAt(image, 2, 1), QColor(160, 160, 160));
    EXPECT_FALSE(LocalCameraFrameDecoder::decodeNow(Fmt::nv12, data.left(11), 4, 2).isSuccess());
}

TEST(LocalCameraFrameDecoderTest, RgbaBytesAreTakenAsTheyAre) {
    // Alpha values of 128, 0 and 4 are included, so premultiplying or forcing the frame opaque
    // would change the bytes.
    const QByteArray data = bytes({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4});
    const QImage image = decodeOk(Fmt::rgba, data, 2, 2);
    // Two rows of 8 bytes leave no padding, so the 16 bytes can be compared in one piece.
    // constBits is needed here: the non-const bits() may detach the image and would then show a
    // copy.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.constBits()), 16), data);
    EXPECT_EQ(reinterpret_cast<const char*>(image.constBits()), data.constData())
        << "shown over the bytes, not a copy";
}

TEST(LocalCameraFrameDecoderTest, MjpegDecodesTheJpegImage) {
    // Red on the left and blue on the right, so swapped channels or a mirrored image would both be
    // noticed.
    QImage source(32, 16, QImage::Format_RGB32);
    source.fill(QColor(220, 30, 30));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) source.setPixelColor(x, y, QColor(20, 40, 230));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Fatal, because without an encoded JPEG there is nothing to decode.
    ASSERT_TRUE(source.save(&buffer, "JPG", 95));

    // The given size does not matter: the JPEG carries its own.
    const auto result = LocalCameraFrameDecoder::decodeNow(Fmt::mjpg, jpeg, 1, 1);
    ASSERT_TRUE(result.isSuccess()) << result.message().toStdString();
    const QImage& image = result.image();
    ASSERT_EQ(image.size(), QSize(32, 16));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // JPEG is lossy, so each channel may be off by up to 12.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12;
    };
    // The sample points lie well away from x = 16, where compression blends the two colours.
    EXPECT_TRUE(near(pixelAt(image, 4, 8), QColor(220, 30, 30))) << pixelAt(image, 4, 8).name().toStdString();
    EXPECT_TRUE(near(pixelAt(image, 28, 8), QColor(20, 40, 230)))
        << pixelAt(image, 28, 8).name().toStdString();
}

// A frame that must be refused, the exact message and a part of the cause.
struct FailureCase {
    const char* name;
    Fmt format;
    QByteArray data;
    int width;
    int height;
    QString message;
    QString cause;  // empty: no cause
};

TEST(LocalCameraFrameDecoderTest, FailuresCarryTheirTexts) {
    // Four bytes are exactly what one RGBA pixel takes, so the unsupported formats below are not
    // refused for a lack of data.
    const QByteArray four(4, 0);
    // The order of the checks shows here: an empty MJPEG frame of size 0 x 0 reports its
    // dimensions, not its missing bytes. RGBA must match its size exactly (7 and 9 bytes both fail
    // for 8), while YUV sizes are minimums. Even so, 5 packed bytes are refused for 2 x 1, where 4
    // are enough. NV12 of 3 x 2 needs 10 bytes: 6 of luma, and column 2 reads pair 1 at bytes 8
    // and 9.
    const std::vector<FailureCase> cases = {
        {"zero width", Fmt::yuy2, four, 0, 1, "Frame dimensions must be positive.", ""},
        {"negative height", Fmt::rgba, four, 1, -1, "Frame dimensions must be positive.", ""},
        {"zero width, bytes not looked at", Fmt::mjpg, QByteArray(), 0, 0,
         "Frame dimensions must be positive.", ""},
        // Sides whose byte counts would not fit 64 bits are refused before any is computed.
        {"rgba of the largest sides", Fmt::rgba, four, 2147483647, 2147483647,
         "Frame dimensions 2147483647x2147483647 are too large.", ""},
        {"one side past the limit", Fmt::yuy2, four, 1, 32769, "Frame dimensions 1x32769 are too large.", ""},
        {"bgra", Fmt::bgra, four, 1, 1, "Unsupported local camera image format: bgra.", ""},
        {"bgrx", Fmt::bgrx, four, 1, 1, "Unsupported local camera image format: bgrx.", ""},
        {"bgr", Fmt::bgr, four, 1, 1, "Unsupported local camera image format: bgr.", ""},
        {"rgb16", Fmt::rgb16, four, 1, 1, "Unsupported local camera image format: rgb16.", ""},
        {"rgb", Fmt::rgb, four, 1, 1, "Unsupported local camera image format: rgb.", ""},
        {"unknown", Fmt::unknown, four, 1, 1, "Unsupported local camera image format: unknown.", ""},
        {"rgba short", Fmt::rgba, QByteArray(7, 0), 1, 2, "Failed to decode rgba camera frame.",
         "RGBA frame has 7 bytes; expected 8."},
        {"rgba long", Fmt::rgba, QByteArray(9, 0), 1, 2, "Failed to decode rgba camera frame.",
         "RGBA frame has 9 bytes; expected 8."},
        {"yuy2 odd count", Fmt::yuy2, QByteArray(5, 0), 2, 1, "Failed to decode yuy2 camera frame.",
         "Packed YUV frame has 5 bytes; expected at least 4."},
        {"yuy2 short", Fmt::yuy2, QByteArray(6, 0), 2, 2, "Failed to decode yuy2 camera frame.",
         "Packed YUV frame has 6 bytes; expected at least 8."},
        {"uyvy short", Fmt::uyvy, QByteArray(2, 0), 2, 1, "Failed to decode uyvy camera frame.",
         "Packed YUV frame has 2 bytes; expected at least 4."},
        {"nv12 short", Fmt::nv12, QByteArray(11, 0), 4, 2, "Failed to decode nv12 camera frame.",
         "NV12 frame has 11 bytes; expected at least 12."},
        // An odd height needs a third chroma row half: 2 x 3 reads up to byte 9.
        {"nv12 odd height", Fmt::nv12, QByteArray(9, 0), 2, 3, "Failed to decode nv12 camera frame.",
         "NV12 frame has 9 bytes; expected at least 10."},
        {"nv12 odd width", Fmt::nv12, QByteArray(9, 0), 3, 2, "Failed to decode nv12 camera frame.",
         "NV12 frame has 9 bytes; expected at least 10."},
        {"mjpg empty", Fmt::mjpg, QByteArray(), 2, 2, "Failed to decode mjpg camera frame.",
         "MJPEG frame is empty."},
        {"mjpg garbage", Fmt::mjpg, QByteArray("not a jpeg at all"), 2, 2,
         "Failed to decode mjpg camera frame.", "Invalid image data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = LocalCameraFrameDecoder::decodeNow(c.format, c.data, c.width, c.height);
        ASSERT_FALSE(result.isSuccess());
        // A refused frame carries a null image, not a partly decoded one.
        EXPECT_TRUE(result.image().isNull());
        EXPECT_EQ(result.message(), c.message);
        // An empty text in the table stands for an absent cause, not for a cause with empty text.
        if (c.cause.isEmpty()) {
            EXPECT_FALSE(result.causeText().has_value());
        } else {
            ASSERT_TRUE(result.causeText().has_value());
            // The message is compared in full, but the cause just has to contain the text, so it
            // may have more around it.
            EXPECT_THAT(result.causeText()->toStdString(), HasSubstr(c.cause.toStdString()));
        }
    }
}

TEST(LocalCameraFrameDecoderTest, OddSizedNv12WithItsChromaDecodes) {
    // 3 x 3: chroma rows hold width / 2 = 1 pair, so pixel (c, r) reads pair r / 2 + c / 2 and the
    // bottom-right pixel reaches pair 2 (bytes 13 and 14).
    QByteArray data(9, char(128));
    // Three pairs make 15 bytes in all; width x height x 3 / 2 would give 13 and stop before pair
    // 2. Luma is 128 throughout, so the colours differ through chroma alone.
    data.append(bytes({10, 240, 60, 180, 200, 30}));
    const QImage image = decodeOk(Fmt::nv12, data, 3, 3);
    // The top-right and bottom-left pixels reach the same pair 1, one through its column (0 + 1)
    // and the other through its row (1 + 0).
    EXPECT_EQ(pixelAt(image, 2, 0), referenceRgb(128, 60, 180));
    EXPECT_EQ(pixelAt(image, 0, 2), referenceRgb(128, 60, 180));
    EXPECT_EQ(pixelAt(image, 2, 2), referenceRgb(128, 200, 30));
    EXPECT_EQ(pixelAt(image, 1, 1), referenceRgb(128, 10, 240));
}

TEST(LocalCameraFrameDecoderTest, AsyncDecodeCompletesWithTheSameResult) {
    const auto& decoder = LocalCameraFrameDecoder::instance();
    const auto ok = test::await(decoder.decode(Fmt::yuy2, bytes({16, 128, 235, 128}), 2, 1));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(pixelAt(ok.image(), 1, 0), QColor(235, 235, 235));
    // A refused frame arrives as an ordinary result; awaiting it does not throw.
    const auto bad = test::await(decoder.decode(Fmt::bgra, QByteArray(4, 0), 1, 1));
    EXPECT_EQ(bad.message(), "Unsupported local camera image format: bgra.");
}

}  // namespace
}  // namespace zv
