/*
 * Compares rendered frames with the RGB picture of the same size, frame number and blur, which
 * serves as the reference. Each raw format is unpacked by its own byte layout, and YUV values are
 * held against luma and chroma computed here in floating point. A second test checks the
 * brightness range of the bars.
 */
#include "frame_pattern.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zantrisim {
namespace {

// Full-range (JFIF) luma and chroma, from the definition.
int lumaOf(const std::uint8_t* p) {
    return std::clamp(int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5), 0, 255);
}
int cbOf(const std::uint8_t* p) {
    // Adding 256 before the cut to int and taking it off afterwards makes the cut go downwards for
    // negative sums too. Pure blue reaches 128 + 127.5 + 0.5 = 256, which the clamp brings back to
    // 255.
    return std::clamp(int(128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2] + 0.5 + 256) - 256, 0, 255);
}
int crOf(const std::uint8_t* p) {
    return std::clamp(int(128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2] + 0.5 + 256) - 256, 0, 255);
}

struct Case {
    int width, height, blur;
};

// Every raw format is the RGB picture, counter included, pixel for pixel: BGRA and BGR as its
// channels, YUY2 and NV12 as full-range YUV (within one level of the definition).
TEST(FramePattern, RawFormatsCarryTheWholePictureInFullRangeYuv) {
    for (const Case c : {Case{1920, 1080, 0}, Case{320, 240, 3}, Case{97, 61, 0}, Case{64, 48, 5}}) {
        for (const std::uint64_t frame : {std::uint64_t(7), std::uint64_t(12345)}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " blur " +
                         std::to_string(c.blur) + " frame " + std::to_string(frame));
            const std::vector<std::uint8_t> rgb = renderPatternRgb(c.width, c.height, frame, c.blur);
            const std::vector<std::uint8_t> bgra =
                renderRawFrame(pixel::bgra, c.width, c.height, frame, c.blur);
            const std::vector<std::uint8_t> bgr =
                renderRawFrame(pixel::bgr, c.width, c.height, frame, c.blur);
            const std::vector<std::uint8_t> yuy2 =
                renderRawFrame(pixel::yuy2, c.width, c.height, frame, c.blur);
            const std::vector<std::uint8_t> nv12 =
                renderRawFrame(pixel::nv12, c.width, c.height, frame, c.blur);
            int wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const std::size_t i = std::size_t(y) * c.width + x;
                    const std::uint8_t* p = &rgb[i * 3];
                    bool ok = bgra[i * 4] == p[2] && bgra[i * 4 + 1] == p[1] && bgra[i * 4 + 2] == p[0] &&
                              bgra[i * 4 + 3] == 255;
                    ok = ok && bgr[i * 3] == p[2] && bgr[i * 3 + 1] == p[1] && bgr[i * 3 + 2] == p[0];
                    ok = ok && std::abs(yuy2[i * 2] - lumaOf(p)) <= 1 && std::abs(nv12[i] - lumaOf(p)) <= 1;
                    // NV12 keeps one Cb/Cr pair per 2x2 block; it is compared with the block's
                    // top-left pixel.
                    if (x % 2 == 0 && y % 2 == 0) {
                        // The pairs follow the luma plane, (width + 1) / 2 to a row. At 97x61,
                        // pixel (2,2) has its pair at 5917 + (1 * 49 + 1) * 2 = 6017.
                        const std::uint8_t* pair =
                            &nv12[std::size_t(c.width) * c.height +
                                  (std::size_t(y / 2) * ((c.width + 1) / 2) + x / 2) * 2];
                        ok = ok && std::abs(pair[0] - cbOf(p)) <= 1 && std::abs(pair[1] - crOf(p)) <= 1;
                    }
                    // Wrong pixels are all counted but only the first three are named, so a broken
                    // frame doesn't flood the output.
                    if (!ok && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(FramePattern, BarsSpanBlackToWhite) {
    const std::vector<std::uint8_t> yuy2 = renderRawFrame(pixel::yuy2, 160, 120, 1);
    const std::uint8_t* lastRow = &yuy2[std::size_t(119) * 160 * 2];
    int lowest = 255, highest = 0;
    // YUY2 has luma in the even bytes. Limited-range video would span 16 to 235 and fail both
    // checks below.
    for (int x = 0; x < 160; ++x)
        lowest = std::min<int>(lowest, lastRow[x * 2]), highest = std::max<int>(highest, lastRow[x * 2]);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
}

}  // namespace
}  // namespace zantrisim
