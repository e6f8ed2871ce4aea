#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "camera_frames.h"
#include "clipwright/clipwright.h"
#include "embedder/plugin_host.h"
#include "mapped_libraries.h"
#include "support/file_size_limit.h"
#include "support/small_file_system.h"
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

// When each picture of a file is due, in seconds with one decimal ("0.0", "0.1", ...); the empty
// frames between pictures have none.
QStringList pictureTimes(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=dts_time"),
                   QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    QStringList times;
    if (!process.waitForFinished(zv::test::scaledMs(60000)) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed: " << process.readAllStandardError().toStdString();
        return times;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) times << QString::number(line.trimmed().toDouble(), 'f', 1);
    }
    return times;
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

// The clock the plug-in places frames by, in microseconds: the tests' own, so that a file's timeline
// does not depend on how fast this machine hands in frames.
std::atomic<std::int64_t> g_nowUs{0};
std::int64_t testNow() { return g_nowUs.load(); }

// Holds the encoder before each picture while closed.
struct EncoderGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
};
EncoderGate g_gate;
void passGate() {
    std::unique_lock lock(g_gate.mutex);
    ++g_gate.waiting;
    g_gate.changed.notify_all();
    g_gate.changed.wait(lock, [] { return g_gate.open; });
    --g_gate.waiting;
}

using SetHooksFn = void (*)(std::int64_t (*)(), void (*)());
using WaitEncodedFn = std::int32_t (*)(std::int32_t);

class ClipwrightPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host_.loadPlugin(QStringLiteral("clipwright"), &error)) << error.toStdString();
        ASSERT_TRUE(dir_.isValid());
        setHooks_ =
            reinterpret_cast<SetHooksFn>(host_.resolveSymbol("clipwright", "clipwright_sim_set_hooks"));
        waitEncoded_ = reinterpret_cast<WaitEncodedFn>(
            host_.resolveSymbol("clipwright", "clipwright_sim_wait_until_encoded"));
        ASSERT_TRUE(setHooks_ && waitEncoded_);
        g_nowUs = 0;
        setHooks_(&testNow, &passGate);
    }
    void TearDown() override {
        openGate();
        host_.shutdown();
        if (setHooks_) setHooks_(nullptr, nullptr);
        g_recorderUsed = true;
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // One frame at the recording's pace (each a frame's time after the one before), encoded before
    // the next is handed in.
    int add(const std::vector<std::uint8_t>& frame, int format, int width = kWidth, int height = kHeight) {
        const int answer = addNow(frame, format, width, height);
        g_nowUs += 1'000'000 / kFps;
        EXPECT_TRUE(waitEncoded_(zv::test::scaledMs(30000))) << "the encoder took no frame";
        return answer;
    }
    // A frame handed in at the test clock's time, not waiting for the encoder.
    int addNow(const std::vector<std::uint8_t>& frame, int format, int width = kWidth, int height = kHeight) {
        return clipwright_.addFrameToRecording(frame.data(), static_cast<int>(frame.size()), width, height,
                                               format);
    }
    static void closeGate() {
        std::lock_guard lock(g_gate.mutex);
        g_gate.open = false;
    }
    static void openGate() {
        std::lock_guard lock(g_gate.mutex);
        g_gate.open = true;
        g_gate.changed.notify_all();
    }
    // An FFV1 recording whose encoder holds its first frame (YUY2, at the time 0) until the gate opens.
    void startWithTheEncoderHeld(const QString& file, const std::vector<std::uint8_t>& frame) {
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
        ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
                  ClipwrightError::success);
        closeGate();
        ASSERT_EQ(addNow(frame, frames::yuy2), 0);
        ASSERT_TRUE(encoderHeld());
    }
    // Until the encoder is held at the gate with a picture.
    static bool encoderHeld() {
        std::unique_lock lock(g_gate.mutex);
        return g_gate.changed.wait_for(lock, std::chrono::milliseconds(zv::test::scaledMs(30000)),
                                       [] { return g_gate.waiting > 0; });
    }

    PluginHost host_;
    Clipwright clipwright_{std::make_shared<MethodChannelClipwright>(&host_)};
    QTemporaryDir dir_;
    SetHooksFn setHooks_ = nullptr;
    WaitEncodedFn waitEncoded_ = nullptr;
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

namespace {

// A file system that is full or fills up: a small tmpfs ("No space left on device"), or a limit on
// the size of this process's files ("File too large"), which needs no right to mount.
struct FullDisk {
    const char* name;
    bool tmpfs;
    const char* reason;
};

class ClipwrightFullDiskTest : public ClipwrightPluginTest, public ::testing::WithParamInterface<FullDisk> {
protected:
    // A folder whose files can hold about `bytes` (all of them on the tmpfs, each one under the limit).
    QString folderHolding(qint64 bytes) {
        if (GetParam().tmpfs) {
            disk_ = std::make_unique<zv::test::SmallFileSystem>(bytes);
            return disk_->mounted() ? disk_->path() : QString();
        }
        limit_ = std::make_unique<zv::test::FileSizeLimit>(bytes);
        return limit_->active() ? dir_.path() : QString();
    }
    // The limit ends before the file is read back; the tmpfs stays until the test ends.
    void endLimit() { limit_.reset(); }
    QString unavailable() const { return disk_ ? disk_->why() : QStringLiteral("cannot limit file sizes"); }

    // Noise, which FFV1 cannot make smaller: each frame takes about the same room, some 40 KiB at
    // 160 x 120 and four times that at 320 x 240.
    static std::vector<std::uint8_t> noiseFrame(int seed, int width = kWidth, int height = kHeight) {
        QImage image(width, height, QImage::Format_RGB32);
        std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(seed + 1);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                image.setPixel(x, y, 0xff000000u | (state >> 8));
            }
        }
        return frames::encode(image, frames::yuy2);
    }
    // Records frames until the plug-in refuses one; gives how many it took before that one.
    int recordUntilRefused(int width, int height, int& answer) {
        for (int i = 0; i < 500; ++i) {
            answer = add(noiseFrame(i, width, height), frames::yuy2, width, height);
            if (answer != 0) return i;
        }
        return -1;
    }

    std::unique_ptr<zv::test::SmallFileSystem> disk_;
    std::unique_ptr<zv::test::FileSizeLimit> limit_;
};

// What ffprobe reads of a file: the frames it decodes, and those the file's header counts, which the
// header only holds once the file was finished.
struct Kept {
    int decoded = 0;
    int counted = 0;
    bool indexed = false;
};

Kept keptIn(const QString& path) {
    const auto info = probe(path);
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_frames"),
                   QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    process.waitForFinished(60000);
    QFile file(path);
    const bool read = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = read ? file.readAll() : QByteArray();
    return {info.value(QStringLiteral("nb_read_frames")).toInt(),
            process.readAllStandardOutput().trimmed().toInt(), bytes.contains("idx1")};
}

}  // namespace

// No room even for the file's header: the start is refused with the system's reason, and no file
// is left behind.
TEST_P(ClipwrightFullDiskTest, AFullFileSystemRefusesTheStartWithItsReasonAndLeavesNoFile) {
    const QString folder = folderHolding(GetParam().tmpfs ? 256 * 1024 : 16 * 1024);
    if (folder.isEmpty()) {
        GTEST_SKIP() << unavailable().toStdString();
    }
    if (disk_) {
        ASSERT_TRUE(disk_->fill());
    }
    ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
    const QString file = folder + QStringLiteral("/start.avi");
    const ClipwrightStartResult started =
        zv::test::await(clipwright_.startRecordingWithResult(file, kWidth, kHeight, kFps));
    endLimit();
    EXPECT_EQ(started.error, ClipwrightError::initializationFailed);
    EXPECT_EQ(started.message,
              std::optional<QString>(QStringLiteral("Cannot write start.avi: ") + GetParam().reason));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(zv::test::await(clipwright_.stopRecordingWithResult()).error, ClipwrightError::notRecording);
}

// The file system fills during the recording: the first frame that does not fit ends the recording
// there and then. The frames before it stay a finished, playable file; a file that got none is
// removed. Later frames are refused and the stop tells why.
TEST_P(ClipwrightFullDiskTest, AFileSystemThatFillsUpEndsTheRecordingAtOnceAndKeepsWhatItHolds) {
    struct Row {
        const char* name;
        qint64 room;
        int width;
        int height;
        bool keepsFrames;
    };
    // The header and its first index have the first 68 KiB reserved, which one small frame fits.
    const std::vector<Row> rows{{"room for no frame", 80 * 1024, 320, 240, false},
                                {"room for some frames", 320 * 1024, kWidth, kHeight, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = folderHolding(row.room);
        if (folder.isEmpty()) {
            GTEST_SKIP() << unavailable().toStdString();
        }
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
        const QString file =
            folder + (row.keepsFrames ? QStringLiteral("/some.avi") : QStringLiteral("/none.avi"));
        const QString name = QFileInfo(file).fileName();
        ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, row.width, row.height, kFps)),
                  ClipwrightError::success);
        int answer = 0;
        const int taken = recordUntilRefused(row.width, row.height, answer);
        ASSERT_GE(taken, 1) << "the room was wrong for this test: every frame fitted, or none was asked";
        EXPECT_EQ(answer, -3) << "the encoder failed";
        EXPECT_EQ(add(noiseFrame(0, row.width, row.height), frames::yuy2, row.width, row.height), -3)
            << "the recording takes no frame after";
        // Finished before the stop is asked for.
        if (row.keepsFrames) {
            endLimit();
            const Kept kept = keptIn(file);
            EXPECT_GT(kept.decoded, 0);
            EXPECT_LT(kept.decoded, taken) << "a frame that did not fit is not in the file";
            EXPECT_EQ(kept.counted, kept.decoded) << "the header counts every frame: the file was finished";
            EXPECT_TRUE(kept.indexed);
        } else {
            EXPECT_FALSE(QFile::exists(file)) << "a file without a frame is not left";
        }
        const ClipwrightStopResult stopped = zv::test::await(clipwright_.stopRecordingWithResult());
        endLimit();
        EXPECT_EQ(stopped.error, ClipwrightError::generalError);
        EXPECT_EQ(stopped.message, std::optional<QString>(QStringLiteral("Cannot write ") + name +
                                                          QStringLiteral(": ") + GetParam().reason));
        if (disk_) disk_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClipwrightFullDiskTest,
                         ::testing::Values(FullDisk{"tmpfs", true, "No space left on device"},
                                           FullDisk{"sizeLimit", false, "File too large"}),
                         [](const ::testing::TestParamInfo<FullDisk>& info) {
                             return std::string(info.param.name);
                         });

// The file keeps the recording's time: a frame that never came leaves its time in the file (the
// picture before stays on screen), and the last picture lasts until the stop.
TEST_F(ClipwrightPluginTest, TheFileLastsAsLongAsTheRecordingWhateverFramesAreMissing) {
    for (const int codec : {0, 1}) {
        SCOPED_TRACE(codec == 0 ? "ffv1" : "h264");
        g_nowUs = 0;
        const QString file = path(codec == 0 ? "gaps-ffv1.avi" : "gaps-h264.avi");
        ASSERT_EQ(clipwright_.setVideoEncodingPreference(codec), 0);
        ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
                  ClipwrightError::success);
        // Frames at 0 to 0.9 s, none for two seconds, frames at 2.9 to 3.4 s; the stop at 5 s.
        int handed = 0;
        for (const int tenth : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 29, 30, 31, 32, 33, 34}) {
            g_nowUs = tenth * 100'000;
            ASSERT_EQ(addNow(frames::encode(movingPattern(tenth), frames::yuy2), frames::yuy2), 0);
            ASSERT_TRUE(waitEncoded_(zv::test::scaledMs(30000)));
            ++handed;
        }
        g_nowUs = 5'000'000;
        const ClipwrightStopResult stopped = zv::test::await(clipwright_.stopRecordingWithResult());
        ASSERT_EQ(stopped.error, ClipwrightError::success);
        EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(5s));
        EXPECT_EQ(stopped.frames, std::optional<ClipwrightFrameCounts>(ClipwrightFrameCounts{handed, 0, 0}));
        const auto info = probe(file);
        EXPECT_NEAR(info.value(QStringLiteral("duration")).toDouble(), 5.0, 0.11);
        // Each picture at the time it was handed in, and the last one once more at the end.
        EXPECT_EQ(pictureTimes(file),
                  (QStringList{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "2.9",
                               "3.0", "3.1", "3.2", "3.3", "3.4", "4.9"}));
        // A player shows 50 frames of 0.1 s.
        EXPECT_EQ(decodedFrames(file, kWidth, kHeight).size(), 50);
    }
}

// An encoder that cannot keep up never holds the caller (the stream's thread): the frames its queue
// has no room for are left out and counted, and the file still lasts as long as the recording.
TEST_F(ClipwrightPluginTest, AnEncoderThatCannotKeepUpLeavesFramesOutWithoutHoldingTheCaller) {
    const QString file = path("behind.avi");
    const auto frame = frames::encode(movingPattern(0), frames::yuy2);
    ASSERT_NO_FATAL_FAILURE(startWithTheEncoderHeld(file, frame));
    // Ten seconds of frames while the encoder holds the first: handed in from another thread, so that
    // a call that waited for the encoder shows as a time-out here rather than a test that hangs.
    auto handing = std::async(std::launch::async, [&] {
        std::vector<int> answers;
        for (int i = 1; i <= 100; ++i) {
            g_nowUs = i * 100'000;
            answers.push_back(addNow(frame, frames::yuy2));
        }
        return answers;
    });
    const bool handed =
        handing.wait_for(std::chrono::milliseconds(zv::test::scaledMs(30000))) == std::future_status::ready;
    openGate();
    ASSERT_TRUE(handed) << "a frame waited for the encoder";
    const std::vector<int> answers = handing.get();
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 0), 100);

    g_nowUs = 10'100'000;
    const ClipwrightStopResult stopped = zv::test::await(clipwright_.stopRecordingWithResult());
    ASSERT_EQ(stopped.error, ClipwrightError::success);
    const int queued = 30;
    EXPECT_EQ(stopped.frames,
              std::optional<ClipwrightFrameCounts>(ClipwrightFrameCounts{101, 100 - queued, 0}));
    EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(10100ms));
    const QStringList times = pictureTimes(file);
    ASSERT_EQ(times.size(), 1 + queued + 1) << "the pictures taken, and the last one at the end";
    EXPECT_EQ(times[queued], QStringLiteral("3.0"));
    EXPECT_EQ(times.back(), QStringLiteral("10.0"));
    EXPECT_NEAR(probe(file).value(QStringLiteral("duration")).toDouble(), 10.1, 0.01);
}

// Once stopped, the encoder finishes what waits for a limited time only: the rest is left out and
// counted, and the file is finished (the window's close never waits long on a slow encoder).
TEST_F(ClipwrightPluginTest, AStopWaitsForASlowEncoderOnlyUntilItsLimit) {
    const QString file = path("drain.avi");
    const auto frame = frames::encode(movingPattern(0), frames::yuy2);
    ASSERT_NO_FATAL_FAILURE(startWithTheEncoderHeld(file, frame));
    for (int i = 1; i <= 10; ++i) {
        g_nowUs = i * 100'000;
        ASSERT_EQ(addNow(frame, frames::yuy2), 0);
    }
    g_nowUs = 2'000'000;
    auto stopping = clipwright_.stopRecordingWithResult();
    // The stop's time runs out while the encoder still holds its first picture.
    g_nowUs = 2'000'000 + 5'000'001;
    openGate();
    const ClipwrightStopResult stopped = zv::test::await(std::move(stopping));
    ASSERT_EQ(stopped.error, ClipwrightError::success);
    EXPECT_EQ(stopped.frames, std::optional<ClipwrightFrameCounts>(ClipwrightFrameCounts{11, 10, 0}));
    EXPECT_EQ(stopped.duration, std::optional<std::chrono::microseconds>(2s));
    EXPECT_EQ(pictureTimes(file), (QStringList{"0.0", "1.9"}));
}

// Frames that come faster than the file's rate (a camera sending 30 a second into a file of 10) are
// left out beyond a short burst, and counted: the file never runs slow.
TEST_F(ClipwrightPluginTest, FramesFasterThanTheFilesRateAreLeftOutAndCounted) {
    ASSERT_EQ(clipwright_.setVideoEncodingPreference(0), 0);
    const QString file = path("fast.avi");
    ASSERT_EQ(zv::test::await(clipwright_.startRecording(file, kWidth, kHeight, kFps)),
              ClipwrightError::success);
    const auto frame = frames::encode(movingPattern(0), frames::yuy2);
    for (int i = 0; i < 90; ++i) {
        g_nowUs = i * 1'000'000LL / 30;
        ASSERT_EQ(addNow(frame, frames::yuy2), 0);
        ASSERT_TRUE(waitEncoded_(zv::test::scaledMs(30000)));
    }
    g_nowUs = 3'000'000;
    const ClipwrightStopResult stopped = zv::test::await(clipwright_.stopRecordingWithResult());
    ASSERT_EQ(stopped.error, ClipwrightError::success);
    ASSERT_TRUE(stopped.frames);
    EXPECT_EQ(stopped.frames->received, 90);
    EXPECT_EQ(stopped.frames->behindEncoder, 0);
    // The file holds one picture for each of its 30 frames, and at most a short burst ahead of them
    // (two frames, and one more where the last frame's time rounds up).
    const int kept = static_cast<int>(pictureTimes(file).size());
    EXPECT_EQ(kept, 90 - stopped.frames->overRate);
    EXPECT_GE(kept, 30);
    EXPECT_LE(kept, 30 + 3);
    ASSERT_TRUE(stopped.duration);
    EXPECT_GE(*stopped.duration, 3s);
    EXPECT_LE(*stopped.duration, 3300ms);
}
