#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "camera_frames.h"
#include "clipwright/clipwright.h"
#include "embedder/plugin_host.h"
#include "mapped_libraries.h"
#include "support/test_support.h"

using namespace zv;
using namespace std::chrono_literals;
namespace frames = zv::test::frames;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 10;

// ffprobe's view of a file: key=value pairs of the first video stream and of the container.
QMap<QString, QString> probe(const QString& path) {
    QProcess process;
    process.start(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
         QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,pix_fmt,width,height,nb_read_frames:format=format_name,duration"),
         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
    QMap<QString, QString> values;
    if (!process.waitForFinished(zv::test::scaledMs(60000)) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed: " << process.readAllStandardError().toStdString();
        return values;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

// Every frame of a recording decoded to RGB by ffmpeg.
QList<QImage> decodedFrames(const QString& path, int width, int height) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("rgb24"), QStringLiteral("-")});
    QList<QImage> images;
    if (!process.waitForFinished(zv::test::scaledMs(60000)) || process.exitCode() != 0) return images;
    const QByteArray bytes = process.readAllStandardOutput();
    const qsizetype frameBytes = static_cast<qsizetype>(width) * height * 3;
    for (qsizetype offset = 0; offset + frameBytes <= bytes.size(); offset += frameBytes) {
        images << QImage(reinterpret_cast<const uchar*>(bytes.constData() + offset), width, height, width * 3,
                         QImage::Format_RGB888)
                      .copy();
    }
    return images;
}

// A moving picture so that consecutive frames differ.
QImage movingPattern(int index) {
    QImage image = frames::sharpPattern(kWidth, kHeight, 8 + index % 8);
    return image;
}

// A test of this process ran before (it may have recorded: the writer library then stays mapped).
bool g_recorderUsed = false;

class ClipwrightPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host_.loadPlugin(QStringLiteral("clipwright"), &error)) << error.toStdString();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        host_.shutdown();
        g_recorderUsed = true;
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    int add(const std::vector<std::uint8_t>& frame, int format, int width = kWidth, int height = kHeight) {
        return clipwright_.addFrameToRecording(frame.data(), static_cast<int>(frame.size()), width, height,
                                               format);
    }

    PluginHost host_;
    Clipwright clipwright_{std::make_shared<MethodChannelClipwright>(&host_)};
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ClipwrightPluginTest, RecordsAPlayableAviWithEachCodec) {
    struct Row {
        int codec;
        const char* codecName;
        int format;
    };
    const std::vector<Row> rows{
        {0, "ffv1", frames::yuy2}, {1, "h264", frames::nv12}, {1, "h264", frames::mjpg}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.codecName) + " from format " + std::to_string(row.format));
        const QString file = path(row.codecName);
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(row.codec), 0);
        ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
                  ClipwrightError::success);
        const int frameCount = 3 * kFps;
        for (int i = 0; i < frameCount; ++i) {
            ASSERT_EQ(add(frames::encode(movingPattern(i), row.format), row.format), 0) << "frame " << i;
        }
        const ClipwrightStopResult stopped = zv::test::await(clipwright_.stopRecordingWithResult(3s));
        EXPECT_EQ(stopped.error, ClipwrightError::success);
        EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(3s));

        const auto info = probe(file);
        EXPECT_EQ(info.value(QStringLiteral("format_name")), QStringLiteral("avi"));
        EXPECT_EQ(info.value(QStringLiteral("codec_name")), QString::fromLatin1(row.codecName));
        EXPECT_EQ(info.value(QStringLiteral("width")).toInt(), kWidth);
        EXPECT_EQ(info.value(QStringLiteral("height")).toInt(), kHeight);
        EXPECT_EQ(info.value(QStringLiteral("nb_read_frames")).toInt(), frameCount);
        EXPECT_NEAR(info.value(QStringLiteral("duration")).toDouble(), 3.0, 0.01);
    }
}

TEST_F(ClipwrightPluginTest, FfmpegIsMappedOnlyOnceARecordingStarts) {
    if (g_recorderUsed) GTEST_SKIP() << "an earlier test of this process may have recorded";
    constexpr const char* kWriter = "libclipwright_avi.so";
    EXPECT_FALSE(zv::test::libraryMapped(kWriter)) << "the plug-in's load must not map the writer";
    ASSERT_EQ(zv::test::await(clipwright_.startRecording(path("first.avi"), kWidth, kHeight, kFps)),
              ClipwrightError::success);
    EXPECT_TRUE(zv::test::libraryMapped(kWriter));
    EXPECT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::success);
}

// FFV1 is the lossless choice: it keeps the camera's chroma sampling. Rows of alternating colour
// tell 4:2:2 from 4:2:0, which would mix each pair of rows into one colour. H.264 stays 4:2:0 for
// every player.
TEST_F(ClipwrightPluginTest, Ffv1KeepsTheCameraChromaSampling) {
    QImage stripes(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const QRgb colour = y % 2 == 0 ? qRgb(200, 40, 40) : qRgb(40, 40, 200);
        for (int x = 0; x < kWidth; ++x) stripes.setPixel(x, y, colour);
    }
    struct Row {
        int codec;
        int format;
        const char* storedAs;
        bool rowsKeepTheirColour;
    };
    const std::vector<Row> rows{{0, frames::yuy2, "yuv422p", true},
                                {0, frames::uyvy, "yuv422p", true},
                                {0, frames::nv12, "yuv420p", false},
                                {0, frames::bgra, "yuv444p", true},
                                {1, frames::yuy2, "yuv420p", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("codec " + std::to_string(row.codec) + " from format " + std::to_string(row.format));
        const QString file = path(
            ("sampling-" + std::to_string(row.codec) + "-" + std::to_string(row.format) + ".avi").c_str());
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(row.codec), 0);
        ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
                  ClipwrightError::success);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(add(frames::encode(stripes, row.format), row.format), 0);
        ASSERT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::success);
        const auto info = probe(file);
        EXPECT_EQ(info.value(QStringLiteral("pix_fmt")).toStdString(), row.storedAs);
        EXPECT_EQ(info.value(QStringLiteral("nb_read_frames")).toInt(), 3);
        const QList<QImage> decoded = decodedFrames(file, kWidth, kHeight);
        ASSERT_EQ(decoded.size(), 3);
        const double difference = frames::meanAbsoluteDifference(decoded.front(), stripes);
        if (row.rowsKeepTheirColour) {
            EXPECT_LT(difference, 6.0);
        } else {
            EXPECT_GT(difference, 30.0) << "4:2:0 mixes the rows: this row checks that the test can tell";
        }
    }
}

// The first frame decides how the file stores its pictures: a recording of each format alone
// still shows the camera's picture, in the colours and levels the camera sent.
TEST_F(ClipwrightPluginTest, ARecordingOfEachFormatAloneShowsThePicture) {
    const QImage picture = frames::sharpPattern(kWidth, kHeight);
    for (const int codec : {0, 1}) {
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(codec), 0);
        for (const auto& format : frames::allFormats()) {
            SCOPED_TRACE(std::string(format.name) + " with codec " + std::to_string(codec));
            const QString file =
                path(("alone-" + std::to_string(codec) + "-" + format.name + ".avi").c_str());
            ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
                      ClipwrightError::success);
            ASSERT_EQ(add(frames::encode(picture, format.code), format.code), 0);
            ASSERT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::success);
            const QList<QImage> decoded = decodedFrames(file, kWidth, kHeight);
            ASSERT_EQ(decoded.size(), 1);
            EXPECT_LT(frames::meanAbsoluteDifference(decoded.front(), picture), codec == 0 ? 8.0 : 12.0);
        }
    }
}

TEST_F(ClipwrightPluginTest, OneRecordingTakesFramesOfEveryPixelFormat) {
    ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
    const QString file = path("mixed.avi");
    ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
              ClipwrightError::success);
    const QImage picture = frames::sharpPattern(kWidth, kHeight);
    for (const auto& format : frames::allFormats()) {
        EXPECT_EQ(add(frames::encode(picture, format.code), format.code), 0) << format.name;
    }
    const auto stopped = zv::test::await(clipwright_.stopRecordingWithResult());
    EXPECT_EQ(stopped.error, ClipwrightError::success);
    const int count = static_cast<int>(frames::allFormats().size());
    EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(count * 100ms));
    EXPECT_EQ(probe(file).value(QStringLiteral("nb_read_frames")).toInt(), count);
    const QList<QImage> decoded = decodedFrames(file, kWidth, kHeight);
    ASSERT_EQ(decoded.size(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(frames::allFormats()[i].name);
        // 4:2:0 storage blurs colour edges a little; the picture itself must be the same.
        EXPECT_LT(frames::meanAbsoluteDifference(decoded[i], picture), 8.0);
    }
}

TEST_F(ClipwrightPluginTest, FramesAreCopiedBeforeTheCallReturns) {
    ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
    const QString file = path("copy.avi");
    ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
              ClipwrightError::success);
    const QImage red = frames::solid(kWidth, kHeight, QColor(220, 20, 20));
    const QImage blue = frames::solid(kWidth, kHeight, QColor(20, 20, 220));
    std::vector<std::uint8_t> buffer = frames::encode(red, frames::rgb);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(add(buffer, frames::rgb), 0);
        // Reused at once, as the stream does with its frame buffers.
        const auto next = frames::encode(i % 2 == 0 ? blue : red, frames::rgb);
        std::copy(next.begin(), next.end(), buffer.begin());
    }
    ASSERT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::success);
    const QList<QImage> decoded = decodedFrames(file, kWidth, kHeight);
    ASSERT_EQ(decoded.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(frames::meanAbsoluteDifference(decoded[i], i % 2 == 0 ? red : blue), 4.0);
    }
}

TEST_F(ClipwrightPluginTest, RecordingStateErrors) {
    const auto frame = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::bgra);
    EXPECT_EQ(add(frame, frames::bgra), -2);
    EXPECT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::notRecording);

    ASSERT_EQ(zv::test::await(clipwright_.startRecording(path("a.avi"), kWidth, kHeight, kFps)),
              ClipwrightError::success);
    EXPECT_EQ(zv::test::await(clipwright_.startRecording(path("b.avi"), kWidth, kHeight, kFps)),
              ClipwrightError::alreadyRecording);
    EXPECT_FALSE(QFile::exists(path("b.avi")));
    EXPECT_EQ(add(frame, frames::bgra), 0);
    EXPECT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::success);
    EXPECT_EQ(add(frame, frames::bgra), -2);
    EXPECT_EQ(probe(path("a.avi")).value(QStringLiteral("nb_read_frames")).toInt(), 1);
}

TEST_F(ClipwrightPluginTest, RefusedArguments) {
    EXPECT_EQ(clipwright_.setVideoEncodingPreference(2), -4);
    EXPECT_EQ(clipwright_.setVideoEncodingPreference(-1), -4);

    struct StartRow {
        const char* name;
        QString file;
        int width, height, fps;
        ClipwrightError expected;
    };
    const std::vector<StartRow> starts{
        {"empty path", QString(), kWidth, kHeight, kFps, ClipwrightError::invalidArguments},
        {"zero width", path("w.avi"), 0, kHeight, kFps, ClipwrightError::invalidArguments},
        {"zero fps", path("f.avi"), kWidth, kHeight, 0, ClipwrightError::invalidArguments},
        {"missing folder", path("no/such/folder/x.avi"), kWidth, kHeight, kFps,
         ClipwrightError::initializationFailed},
    };
    for (const StartRow& row : starts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(zv::test::await(clipwright_.startRecording(row.file, row.width, row.height, row.fps)),
                  row.expected);
    }
    // Nothing was left recording by the refusals.
    EXPECT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::notRecording);

    ASSERT_EQ(zv::test::await(clipwright_.startRecording(path("ok.avi"), kWidth, kHeight, kFps)),
              ClipwrightError::success);
    const auto frame = frames::encode(frames::sharpPattern(kWidth, kHeight), frames::uyvy);
    const int size = static_cast<int>(frame.size());
    struct FrameRow {
        const char* name;
        const std::uint8_t* data;
        int size, width, height, format;
    };
    const std::vector<FrameRow> frameRows{
        {"no frame", nullptr, size, kWidth, kHeight, frames::uyvy},
        {"short frame", frame.data(), size - 1, kWidth, kHeight, frames::uyvy},
        {"zero width", frame.data(), size, 0, kHeight, frames::uyvy},
        {"unknown format", frame.data(), size, kWidth, kHeight, 0},
    };
    for (const FrameRow& row : frameRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clipwright_.addFrameToRecording(row.data, row.size, row.width, row.height, row.format), -4);
    }
    const auto stopped = zv::test::await(clipwright_.stopRecordingWithResult());
    EXPECT_EQ(stopped.error, ClipwrightError::success);
    EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(0us));
}

TEST_F(ClipwrightPluginTest, ShuttingDownMidRecordingFinishesTheFile) {
    ASSERT_EQ(clipwright_.setVideoEncodingPreference(1), 0);
    const QString file = path("cut.avi");
    ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
              ClipwrightError::success);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(add(frames::encode(movingPattern(i), frames::bgr), frames::bgr), 0);
    host_.shutdown();
    EXPECT_EQ(probe(file).value(QStringLiteral("nb_read_frames")).toInt(), 7);
}
