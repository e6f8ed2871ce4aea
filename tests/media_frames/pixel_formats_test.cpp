/*
 * Holds the pixel-format functions to a hand-written table: frame size, name and code must agree
 * for each format, and a name must lead back to its code in upper or lower case. Further tests
 * cover input outside that table, where a lookup gives 0, an empty name or -1, and sides so large
 * that int arithmetic would overflow.
 */
#include "media_frames/pixel_formats.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zv::media {
namespace {

// The SDK's numbering, written out here rather than read from the library.
struct Format {
    int code;
    const char* name;
    // Bytes at 640 x 480, 1 x 1, 3 x 5 and 7 x 2: even and odd sides, NV12's chroma rounded up.
    std::size_t vga, onePixel, threeByFive, sevenByTwo;
};

// NV12 at 7 x 2 has 14 luma bytes and 4 x 1 chroma pairs, so 14 + 8 = 22. MJPG is compressed: its
// length does not follow from its sides, hence the zeros.
const std::vector<Format> kFormats{
    {1, "YUY2", 614400, 2, 30, 28}, {2, "UYVY", 614400, 2, 30, 28},  {3, "NV12", 460800, 3, 27, 22},
    {4, "MJPG", 0, 0, 0, 0},        {5, "BGRA", 1228800, 4, 60, 56}, {6, "BGRX", 1228800, 4, 60, 56},
    {7, "BGR", 921600, 3, 45, 42},  {8, "RGB16", 614400, 2, 30, 28}, {9, "RGB", 921600, 3, 45, 42},
};

TEST(PixelFormats, EveryFormatHasItsFrameSizeItsCodeAndItsName) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(rawFrameSize(f.code, 640, 480), f.vga);
        EXPECT_EQ(rawFrameSize(f.code, 1, 1), f.onePixel);
        EXPECT_EQ(rawFrameSize(f.code, 3, 5), f.threeByFive);
        EXPECT_EQ(rawFrameSize(f.code, 7, 2), f.sevenByTwo);
        EXPECT_TRUE(isKnownFormat(f.code));
        EXPECT_EQ(pixelFormatName(f.code), f.name);
        EXPECT_EQ(pixelFormatCode(f.name), f.code);
        std::string lower = f.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(pixelFormatCode(lower), f.code) << lower;
    }
    EXPECT_EQ(pixelFormatCode("MJPEG"), pixel::mjpg);
    EXPECT_EQ(pixelFormatCode("mjpeg"), pixel::mjpg);
}

TEST(PixelFormats, NoneIsNamedButCarriesNoFrame) {
    EXPECT_EQ(pixel::none, 0);
    EXPECT_EQ(pixelFormatName(pixel::none), "NONE");
    EXPECT_EQ(pixelFormatCode("none"), pixel::none);
    EXPECT_FALSE(isKnownFormat(pixel::none));
    EXPECT_EQ(rawFrameSize(pixel::none, 640, 480), 0u);
}

TEST(PixelFormats, UnknownCodesNamesAndSidesGiveNothing) {
    for (const int code : {-1, 10, 42, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(isKnownFormat(code));
        EXPECT_EQ(rawFrameSize(code, 640, 480), 0u);
        EXPECT_TRUE(pixelFormatName(code).empty());
    }
    // The answer is -1 because 0 is already the code of NONE. Names match whole, so neither a
    // prefix nor a trailing space passes.
    for (const char* name : {"", "YUY", "YUY2 ", "RGBA", "JPEG", "10"})
        EXPECT_EQ(pixelFormatCode(name), -1) << name;
    // -640 x -480 has a positive product, so testing the area alone would let it through.
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{0, 480}, {640, 0}, {-640, -480}, {-1, 1}}) {
        EXPECT_EQ(rawFrameSize(pixel::bgra, width, height), 0u) << width << " x " << height;
    }
}

TEST(PixelFormats, LargeSidesCountWithoutOverflow) {
    EXPECT_EQ(rawFrameSize(pixel::bgra, 65536, 65536), std::size_t{1} << 34);
    // The chroma is 2^30 pairs, or INT_MAX + 1 bytes, on top of INT_MAX luma bytes.
    EXPECT_EQ(rawFrameSize(pixel::nv12, INT_MAX, 1), std::size_t{INT_MAX} + std::size_t{INT_MAX} + 1);
    EXPECT_EQ(rawFrameSize(pixel::nv12, 1, INT_MAX), std::size_t{INT_MAX} + std::size_t{INT_MAX} + 1);
    // More bytes than a size can count.
    EXPECT_EQ(rawFrameSize(pixel::bgra, INT_MAX, INT_MAX), 0u);
}

}  // namespace
}  // namespace zv::media
