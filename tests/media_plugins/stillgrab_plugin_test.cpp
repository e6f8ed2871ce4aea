/*
 * Captures drawn frames through the loaded stillgrab plug-in and examines the files that appear in
 * its download folder. The fixture loads the plug-in, asks for the folder and clears it
 * afterwards. captureImage answers only a status, so capture() finds the new file by comparing the
 * folder's listing before and after. Some tests count all files there, so the folder must be empty
 * when they start and must not be used by anything else meanwhile.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include "camera_frames.h"
#include "embedder/plugin_host.h"
#include "stillgrab/stillgrab.h"
#include "support/test_support.h"

using namespace zv;
namespace frames = zv::test::frames;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class StillgrabPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Loading comes first, because the folder request on the next line is answered by the
        // plug-in.
        ASSERT_TRUE(host_.loadPlugin(QStringLiteral("stillgrab"), &error)) << error.toStdString();
        folder_ = zv::test::await(stillgrab_.getDownloadDirectory());
        ASSERT_FALSE(folder_.isEmpty());
    }
    void TearDown() override {
        // The folder is the plug-in's own; leave it empty for the next test.
        for (const QFileInfo& file : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile::remove(file.absoluteFilePath());
        }
        host_.shutdown();
    }

    // Hidden files count too, so a leftover dot file would also be noticed.
    QStringList files() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); }

    // Captures one frame and answers the one file it added (fails the test otherwise).
    QString capture(int imageFormat, const std::vector<std::uint8_t>& frame, int pixelFormat) {
        // EXPECT is used throughout because the ASSERT macros return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_EQ(stillgrab_.setImageFormatPreference(imageFormat), 0);
        const QStringList before = files();
        const int rc = stillgrab_.captureImage(frame.data(), static_cast<int>(frame.size()), kWidth, kHeight,
                                               pixelFormat);
        EXPECT_EQ(rc, 0);
        QStringList added;
        for (const QString& name : files()) {
            if (!before.contains(name)) added << name;
        }
        EXPECT_EQ(added.size(), 1) << added.join(QLatin1Char(',')).toStdString();
        // After a failed capture the path is empty, so the caller's own checks on the file fail as
        // well instead of reading an older one.
        return added.isEmpty() ? QString() : QDir(folder_).filePath(added.first());
    }

    PluginHost host_;
    // Built from the address of host_, so it must be declared after it; members are destroyed in
    // reverse order, which also lets it go first.
    Stillgrab stillgrab_{&host_};
    QString folder_;
};

// Preference codes with the file suffix each must produce. Code 3 is tested separately, because it
// stores the frame's bytes and not a picture.
const std::vector<std::pair<int, const char*>> kImageFormats{{0, "bmp"}, {1, "png"}, {2, "jpg"}};

}  // namespace

TEST_F(StillgrabPluginTest, DownloadFolderIsPrivateAndStable) {
    struct stat info {};
    ASSERT_EQ(::stat(folder_.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits. What remains must be full access for the owner and none
    // for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(zv::test::await(stillgrab_.getDownloadDirectory()), folder_);
}

TEST_F(StillgrabPluginTest, EachImageFormatDecodesBackToTheSource) {
    const QImage source = frames::sharpPattern(kWidth, kHeight);
    for (const auto& [format, extension] : kImageFormats) {
        SCOPED_TRACE(extension);
        const QString path = capture(format, frames::encode(source, frames::rgb), frames::rgb);
        EXPECT_EQ(QFileInfo(path).suffix(), QString::fromLatin1(extension));
        QImage decoded(path);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), source.size());
        // JPEG is lossy, so only the mean difference is limited; BMP and PNG must match pixel for
        // pixel.
        if (format == 2) {
            EXPECT_LT(frames::meanAbsoluteDifference(decoded, source), 4.0);
        } else {
            // QImage equality also compares the pixel format, and the decoder chooses its own, so
            // the picture is converted first.
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), source);
        }
    }
}

TEST_F(StillgrabPluginTest, RawKeepsTheFrameBytes) {
    for (int pixelFormat : {frames::nv12, frames::mjpg, frames::bgra}) {
        SCOPED_TRACE(pixelFormat);
        const auto frame = frames::encode(frames::sharpPattern(kWidth, kHeight), pixelFormat);
        const QString path = capture(3, frame, pixelFormat);
        EXPECT_EQ(QFileInfo(path).suffix(), QStringLiteral("raw"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The explicit length matters: without it the array would end at the first zero byte of
        // the frame.
        EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(frame.data()),
                                    static_cast<qsizetype>(frame.size())));
    }
}

TEST_F(StillgrabPluginTest, EveryCameraFormatBecomesTheSamePicture) {
    // Colour bars check the channel order and the YUV matrix, not only brightness.
    QImage source(kWidth, kHeight, QImage::Format_RGB32);
    const QRgb bars[] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 50, 210), qRgb(230, 230, 230)};
    // The bars are 16 pixels wide: x from 0 to 15 gives bar 0, and x = 16 gives 64 / 64 = bar 1.
    // The edges fall on even columns, so two pixels that share colour values in a YUV format lie
    // in the same bar.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) source.setPixel(x, y, bars[(x * 4) / kWidth]);
    struct Row {
        int format;
        double tolerance;  // mean per-channel difference allowed by the format's own precision
    };
    // The 8-bit RGB formats must come back exactly. The YUV formats and JPEG lose a little to
    // rounding and shared colour, and rgb16 has fewer bits per channel.
    const std::vector<Row> rows{{frames::yuy2, 6}, {frames::uyvy, 6},  {frames::nv12, 6},
                                {frames::mjpg, 6}, {frames::bgra, 0},  {frames::bgrx, 0},
                                {frames::bgr, 0},  {frames::rgb16, 4}, {frames::rgb, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // Preference 1 is PNG, which is lossless, so any difference comes from the camera format
        // and its conversion.
        const QString path = capture(1, frames::encode(source, row.format), row.format);
        const QImage decoded(path);
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_LE(frames::meanAbsoluteDifference(decoded, source), row.tolerance);
        // Each bar keeps its dominant channel.
        for (int bar = 0; bar < 3; ++bar) {
            // Samples the middle of the bar, at x = 8, 24 and 40, away from the blending at its
            // edges. The fourth bar is nearly white and has no dominant channel, so the loop
            // leaves it out.
            const QRgb p = decoded.pixel(bar * kWidth / 4 + kWidth / 8, kHeight / 2);
            const int channels[] = {qRed(p), qGreen(p), qBlue(p)};
            EXPECT_GT(channels[bar], 150) << "bar " << bar;
            // Checks green in the red bar, blue in the green bar and red in the blue bar. With red
            // and blue swapped, the red bar would read about 30 where more than 150 is needed.
            EXPECT_LT(channels[(bar + 1) % 3], 90) << "bar " << bar;
        }
    }
}

TEST_F(StillgrabPluginTest, RefusalsWriteNothing) {
    const auto frame = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::yuy2);
    const int size = static_cast<int>(frame.size());
    EXPECT_NE(stillgrab_.setImageFormatPreference(4), 0);
    EXPECT_NE(stillgrab_.setImageFormatPreference(-1), 0);
    // Sets a valid preference after the two refused ones, so the refusals below can only come from
    // the capture arguments.
    ASSERT_EQ(stillgrab_.setImageFormatPreference(1), 0);
    const std::vector<std::uint8_t> notJpeg(300, 7);
    struct Row {
        const char* name;
        const std::uint8_t* data;
        int size, width, height, format;
    };
    // The frame holds 64 x 48 x 2 = 6144 bytes. That is more than the 6048 a width of 63 would
    // need, so that row is refused for the odd width: YUY2 stores pixels in pairs.
    const std::vector<Row> rows{
        {"no frame", nullptr, size, kWidth, kHeight, frames::yuy2},
        {"short frame", frame.data(), size - 2, kWidth, kHeight, frames::yuy2},
        {"zero height", frame.data(), size, kWidth, 0, frames::yuy2},
        {"unknown format", frame.data(), size, kWidth, kHeight, 42},
        {"odd YUY2 width", frame.data(), size, kWidth - 1, kHeight, frames::yuy2},
        {"broken JPEG", notJpeg.data(), 300, kWidth, kHeight, frames::mjpg},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(stillgrab_.captureImage(row.data, row.size, row.width, row.height, row.format), 0);
        // Checked after every row, so a file left half written is blamed on the input that caused
        // it.
        EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(StillgrabPluginTest, QuickSuccessiveCapturesNeverShareAFile) {
    const auto frame = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::bgr);
    ASSERT_EQ(stillgrab_.setImageFormatPreference(0), 0);
    // The captures follow each other without a pause, so file names taken from a coarse clock
    // alone would repeat. An overwritten file would leave fewer than five in the folder.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(stillgrab_.captureImage(frame.data(), static_cast<int>(frame.size()), kWidth, kHeight,
                                          frames::bgr),
                  0);
    }
    EXPECT_EQ(files().size(), 5);
}
