// One camera frame shows the same colours on the texture path (framepost) and on the software path
// (the software-render sink's copy, then the frame decoder).
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"
#include "plugin_fixture.h"

namespace zv {
namespace {

using ColourAgreementTest = test::VideoPluginTest;

struct Counts {
    int white = 0;
    int black = 0;
};

// Exact white and black pixels of the bottom row, which shows the bars without the frame counter.
Counts exactWhiteAndBlack(const QImage& image) {
    Counts counts;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const std::uint8_t* row = rgba.constScanLine(rgba.height() - 1);
    for (int x = 0; x < rgba.width(); ++x) {
        const std::uint8_t* p = row + x * 4;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++counts.white;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++counts.black;
    }
    return counts;
}

TEST_F(ColourAgreementTest, ColourBarFrameGivesTheSameRgbaOnTheTextureAndTheSoftwarePath) {
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    using FreeFn = void (*)(std::uint8_t*);
    auto grab = reinterpret_cast<GrabFn>(host_->resolveSymbol("zantrisdk", "getImageFromCamera"));
    auto release = reinterpret_cast<FreeFn>(host_->resolveSymbol("zantrisdk", "freeImageBuffer"));
    ASSERT_NE(grab, nullptr);
    ASSERT_NE(release, nullptr);
    const int handle = openStreamingCamera();
    const int w = kCameraWidth, h = kCameraHeight;

    int cameraId = 1000;
    for (const auto& [format, name] : {std::pair{1, "YUY2"}, std::pair{2, "UYVY"}, std::pair{3, "NV12"}}) {
        SCOPED_TRACE(name);
        const std::int64_t textureId = test::await(Framepost::createTextureForCamera(cameraId, w, h));
        ASSERT_GT(textureId, 0);

        int size = 0;
        std::uint8_t* frame = grab(handle, &size, 1000, format, w, h);
        ASSERT_NE(frame, nullptr);
        ASSERT_GT(size, 0);
        const QByteArray copy(reinterpret_cast<const char*>(frame), size);
        release(frame);
        const auto decoded =
            LocalCameraFrameDecoder::decodeNow(localCameraImageFormatFromValue(format), copy, w, h);
        ASSERT_TRUE(decoded.isSuccess()) << decoded.message().toStdString();
        const QImage software = decoded.image().convertToFormat(QImage::Format_RGBA8888);

        // The texture path takes its own buffer over, so it gets a copy of the same frame.
        auto* owned = static_cast<std::uint8_t*>(std::malloc(size));
        std::memcpy(owned, copy.constData(), size);
        Framepost::uploadFrameForCamera(cameraId, owned, size, w, h, format);
        std::free(owned);  // not an SDK buffer: the SDK ignores it when framepost gives it back
        const QImage texture = shown(textureId).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(texture.size(), QSize(w, h));

        int worst = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* a = texture.constScanLine(y);
            const std::uint8_t* b = software.constScanLine(y);
            for (int i = 0; i < w * 4; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        }
        EXPECT_LE(worst, 1) << "largest difference of one channel";

        // Full range: the white bar is 255 and the black bar 0 on both paths, not 235 and 16.
        for (const QImage& image : {texture, software}) {
            const Counts counts = exactWhiteAndBlack(image);
            EXPECT_GE(counts.white, w / 8 - 2);
            EXPECT_GE(counts.black, w / 8 - 2);
        }
        ++cameraId;
    }
}

}  // namespace
}  // namespace zv
