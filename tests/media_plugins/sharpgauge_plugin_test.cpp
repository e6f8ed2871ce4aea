/*
 * Scores drawn pictures through a default-constructed SharpgaugePlugin, with no fake entry point.
 * A picture is drawn as a QImage, encoded into a camera format and handed on as bytes. From there
 * score() serves the cases that must succeed, and failureCode() turns the plug-in's exception into
 * its number for those that must not. Sharpness is mostly judged by comparing scores with each
 * other, since the scale depends on the algorithm.
 */
#include <gtest/gtest.h>

#include "camera_frames.h"
#include "sharpgauge/sharpgauge.h"

using namespace zv;
namespace frames = zv::test::frames;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
// Regions are fractions of the frame, given as left, top, width and height, so this one fits a
// picture of any size.
const SharpgaugeRoi kWholeFrame{0, 0, 1, 1};

// Nothing is caught here, so an exception from the plug-in fails the calling test. The default
// width and height hold only for frames encoded from a picture of kWidth x kHeight.
double score(SharpgaugeAlgorithm algorithm, const std::vector<std::uint8_t>& frame, int format,
             SharpgaugeRoi roi = kWholeFrame, int width = kWidth, int height = kHeight) {
    SharpgaugePlugin plugin;
    return plugin
        .evaluateFrame(algorithm, frame.data(), static_cast<int>(frame.size()), width, height, format, roi)
        .score;
}

// Takes a bare pointer and size so that a test can pass null or a size that does not match the
// data. It answers 0 when nothing is thrown, which no caller expects; exceptions of another type
// pass through and fail the test.
int failureCode(SharpgaugeAlgorithm algorithm, const std::uint8_t* frame, int size, int width, int height,
                int format, SharpgaugeRoi roi) {
    SharpgaugePlugin plugin;
    try {
        plugin.evaluateFrame(algorithm, frame, size, width, height, format, roi);
    } catch (const SharpgaugePluginException& e) {
        return e.code();
    }
    return 0;
}

const std::vector<SharpgaugeAlgorithm> kAlgorithms{
    SharpgaugeAlgorithm::tenengrad, SharpgaugeAlgorithm::brenner, SharpgaugeAlgorithm::laplacian};

}  // namespace

TEST(SharpgaugePluginTest, SharpPatternOutscoresItsBlurredCopyForEveryAlgorithmAndFormat) {
    const QImage sharp = frames::sharpPattern(kWidth, kHeight);
    const QImage soft = frames::blurred(sharp);
    const QImage softer = frames::blurred(sharp, 8);
    for (const auto& format : frames::allFormats()) {
        const auto sharpFrame = frames::encode(sharp, format.code);
        const auto softFrame = frames::encode(soft, format.code);
        const auto softerFrame = frames::encode(softer, format.code);
        for (SharpgaugeAlgorithm algorithm : kAlgorithms) {
            SCOPED_TRACE(format.name + (" " + debugText(algorithm).toStdString()));
            const double s = score(algorithm, sharpFrame, format.code);
            const double b = score(algorithm, softFrame, format.code);
            const double bb = score(algorithm, softerFrame, format.code);
            // The factor of two leaves room for what the lossy formats change: a blurred score of
            // 50 needs a sharp one above 100. The two blurred copies only have to be in the right
            // order.
            EXPECT_GT(s, 2.0 * b);
            EXPECT_GT(b, bb);
            EXPECT_GE(bb, 0.0);
        }
    }
}

TEST(SharpgaugePluginTest, OnlyTheRegionCounts) {
    // Left half flat grey, right half the pattern.
    QImage picture = frames::solid(kWidth, kHeight, QColor(128, 128, 128));
    const QImage pattern = frames::sharpPattern(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x) picture.setPixel(x, y, pattern.pixel(x, y));
    const auto frame = frames::encode(picture, frames::rgb);
    for (SharpgaugeAlgorithm algorithm : kAlgorithms) {
        SCOPED_TRACE(debugText(algorithm).toStdString());
        // 0.4 of 96 columns ends near column 38, well before the pattern starts at 48. Flat grey
        // has no differences to measure, hence exactly zero.
        EXPECT_DOUBLE_EQ(score(algorithm, frame, frames::rgb, {0.0, 0.0, 0.4, 1.0}), 0.0);
        // This region starts near column 57, so the edge between the two halves lies in neither
        // region and cannot add to either score.
        EXPECT_GT(score(algorithm, frame, frames::rgb, {0.6, 0.0, 0.4, 1.0}), 100.0);
    }
}

TEST(SharpgaugePluginTest, BadArgumentsGiveEachNegativeCode) {
    const auto good = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::yuy2);
    const int size = static_cast<int>(good.size());
    // A JPEG begins with the bytes FF D8, so this filler cannot be decoded.
    const std::vector<std::uint8_t> notJpeg(500, 0x5A);
    const double nan = std::nan("");
    struct Row {
        const char* name;
        const std::uint8_t* frame;
        // The algorithm is a plain int so that rows can hold 3 and -1, which are outside the three
        // known codes; the loop casts it.
        int size, width, height, format, algorithm;
        SharpgaugeRoi roi;
        int code;
    };
    // Each row spoils one thing and keeps the rest valid, so the code can only come from that. The
    // region past the edge reaches 0.8 + 0.5 = 1.3, and the narrow one covers 0.01 x 96 = 0.96 of
    // a pixel.
    const std::vector<Row> rows{
        {"no frame", nullptr, size, kWidth, kHeight, frames::yuy2, 0, kWholeFrame, -1},
        {"zero width", good.data(), size, 0, kHeight, frames::yuy2, 0, kWholeFrame, -1},
        {"frame shorter than its size", good.data(), size - 1, kWidth, kHeight, frames::yuy2, 0, kWholeFrame,
         -1},
        {"negative size", good.data(), -5, kWidth, kHeight, frames::yuy2, 0, kWholeFrame, -1},
        {"format none", good.data(), size, kWidth, kHeight, 0, 0, kWholeFrame, -2},
        {"format beyond the list", good.data(), size, kWidth, kHeight, 10, 0, kWholeFrame, -2},
        {"region past the right edge",
         good.data(),
         size,
         kWidth,
         kHeight,
         frames::yuy2,
         0,
         {0.8, 0, 0.5, 1},
         -3},
        {"empty region", good.data(), size, kWidth, kHeight, frames::yuy2, 0, {0.2, 0.2, 0, 0.5}, -3},
        {"negative corner", good.data(), size, kWidth, kHeight, frames::yuy2, 0, {-0.1, 0, 0.5, 0.5}, -3},
        {"not a number", good.data(), size, kWidth, kHeight, frames::yuy2, 0, {nan, 0, 0.5, 0.5}, -3},
        {"one pixel wide", good.data(), size, kWidth, kHeight, frames::yuy2, 0, {0.5, 0, 0.01, 1}, -3},
        {"algorithm 3", good.data(), size, kWidth, kHeight, frames::yuy2, 3, kWholeFrame, -4},
        {"algorithm -1", good.data(), size, kWidth, kHeight, frames::yuy2, -1, kWholeFrame, -4},
        {"not a JPEG", notJpeg.data(), 500, kWidth, kHeight, frames::mjpg, 0, kWholeFrame, -5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureCode(static_cast<SharpgaugeAlgorithm>(row.algorithm), row.frame, row.size, row.width,
                              row.height, row.format, row.roi),
                  row.code);
    }
}

TEST(SharpgaugePluginTest, JpegOfAnotherSizeIsUndecodable) {
    // The JPEG itself is intact but holds 96 x 64 pixels while the call claims 192 x 64. The
    // mismatch shows only once the picture's own size is known, and it is reported as a decoding
    // error, not as bad parameters.
    const auto jpeg = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::mjpg);
    EXPECT_EQ(failureCode(SharpgaugeAlgorithm::brenner, jpeg.data(), static_cast<int>(jpeg.size()),
                          kWidth * 2, kHeight, frames::mjpg, kWholeFrame),
              -5);
}
