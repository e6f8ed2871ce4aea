#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "frame_samples.h"
#include "rgba_frame_converter.h"

namespace zv {
namespace {

using test::samples::Format;

class RgbaConversion : public ::testing::TestWithParam<Format> {};

TEST_P(RgbaConversion, RedStaysOpaqueRedInRgbaOrder) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    const std::vector<std::uint8_t> frame = test::samples::redFrame(GetParam().code, kWidth, kHeight);
    ASSERT_EQ(frame.size(), rgba::rawFrameSize(GetParam().code, kWidth, kHeight));
    std::vector<std::uint8_t> out(kWidth * kHeight * 4, 0x7F);
    ASSERT_TRUE(rgba::convertToRgba(frame.data(), frame.size(), kWidth, kHeight, GetParam().code, out.data(),
                                    out.size()));
    for (std::size_t i = 0; i < out.size(); i += 4) {
        ASSERT_GE(out[i], 250) << "pixel " << i / 4;
        ASSERT_LE(out[i + 1], 4) << "pixel " << i / 4;
        ASSERT_LE(out[i + 2], 4) << "pixel " << i / 4;
        ASSERT_EQ(out[i + 3], 255) << "pixel " << i / 4;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRawFormat, RgbaConversion, ::testing::ValuesIn(test::samples::rawFormats()),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_GE(out[0], 240);
    EXPECT_LE(out[2], 15);
    EXPECT_EQ(out[3], 255);
    std::vector<std::uint8_t> larger(32 * 16 * 4);
    EXPECT_FALSE(rgba::convertToRgba(bytes, jpeg.size(), 32, 16, 4, larger.data(), larger.size()));
}

}  // namespace
}  // namespace zv
