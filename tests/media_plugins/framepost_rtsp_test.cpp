// RTSP playback of the video output stand-in against the simulated Bralix camera's RTSP server on
// loopback, through the real plug-in host and Framepost's channel.
#include <cstdlib>
#include <utility>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "framepost/framepost.h"
#include "mapped_libraries.h"
#include "sim_camera.h"
#include "support/bralix_camera_rig.h"
#include "support/test_support.h"

using namespace zv;
using zv::test::waitUntil;

namespace {

constexpr int kRtspCamera = 1000;
constexpr int kDefaultOpenLimitMs = 10000;  // the plug-in's own, without the setting

// Threads of this process whose name says they decode RTSP for framepost.
int rtspWorkers() {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "framepost-rtsp") ++count;
    }
    return count;
}

// Waits until that many RTSP workers run. A worker names itself as it begins, and a joined one may
// stay listed in /proc/self/task for a moment after the join: a single reading can be early.
bool rtspWorkersBecome(int count, int timeoutMs = 5000) {
    return waitUntil([count] { return rtspWorkers() == count; }, timeoutMs);
}

// A stream was started earlier in this process (the decoder library then stays mapped).
bool g_streamStarted = false;

struct Figures {
    std::int64_t decoded = 0;
    std::int64_t shown = 0;
};

class FramepostRtspTest : public ::testing::Test {
protected:
    // The plug-in's limits, read from the environment when it loads. A peer that never answers
    // gives up within a second, not ten.
    virtual std::vector<std::pair<const char*, const char*>> limits() const {
        return {{"FRAMEPOST_RTSP_OPEN_TIMEOUT_MS", "1500"}};
    }

    void SetUp() override {
        for (const auto& [name, value] : limits()) ::setenv(name, value, 1);
        QString error;
        ASSERT_TRUE(host_.loadPlugin(QStringLiteral("framepost"), &error)) << error.toStdString();
        for (const auto& [name, value] : limits()) ::unsetenv(name);
        Framepost::useHost(&host_);
        stats_ = reinterpret_cast<StatsFn>(
            host_.resolveSymbol(QStringLiteral("framepost"), "framepost_rtsp_stream_stats"));
        ASSERT_NE(stats_, nullptr);
        ASSERT_TRUE(rig_.start());
    }
    void TearDown() override {
        host_.shutdown();
        Framepost::useHost(nullptr);
    }

    // The camera streams in this codec and format; answers its RTSP address once it is served.
    QString stream(const char* codec, int width = 320, int height = 180, int fps = 25) {
        bralixsim::CameraState& state = camera_->state();
        const bralixsim::StreamFormat format{QStringLiteral("NV12"), width, height, fps};
        state.formats.append(format);
        state.selectedFormat = format;
        state.selectedCodec = QString::fromLatin1(codec);
        state.running = true;
        camera_->syncVideo();
        EXPECT_TRUE(waitUntil(
            [&] {
                camera_->syncVideo();
                return camera_->video() != nullptr;
            },
            30000))
            << camera_->videoError().toStdString();
        return camera_->rtspUrl();
    }

    std::int64_t textureFor(int cameraId, int width, int height) {
        EncodableMap args;
        args.insert_or_assign(EncodableValue(std::string("cameraId")),
                              EncodableValue(std::int32_t(cameraId)));
        args.insert_or_assign(EncodableValue(std::string("width")), EncodableValue(std::int32_t(width)));
        args.insert_or_assign(EncodableValue(std::string("height")), EncodableValue(std::int32_t(height)));
        const EncodableValue id = zv::test::await(host_.invokeMethod(QStringLiteral("framepost"),
                                                                     QStringLiteral("createTextureForCamera"),
                                                                     EncodableValue(std::move(args))));
        return id.getIf<std::int64_t>() ? *id.getIf<std::int64_t>() : -1;
    }

    // The error text of a start, or empty when it played.
    QString start(int cameraId, const QString& uri, int width, int height) {
        g_streamStarted = true;
        try {
            zv::test::await(Framepost::startRtspStreamForCamera(cameraId, uri, width, height));
            return {};
        } catch (const AppError& e) {
            return e.toText();
        }
    }

    // Stops the camera's stream; whether its worker ended with the stop rather than running on to a
    // read or open limit. The stop's own join limit is a duration a busy machine can overrun, so a
    // worker that ends a moment after it counts too; a second more (times the time scale) stays
    // below the read limit on a machine that is not loaded.
    bool stopEndsTheWorker(int cameraId) {
        zv::test::await(Framepost::stopRtspStreamForCamera(cameraId));
        return rtspWorkersBecome(0, 1000);
    }

    Figures figures(int cameraId) const {
        Figures f;
        stats_(cameraId, &f.decoded, &f.shown, nullptr, nullptr);
        return f;
    }

    QImage shown(std::int64_t textureId) { return host_.textures().sharedFrame(textureId); }

    using StatsFn = int (*)(std::int32_t, std::int64_t*, std::int64_t*, double*, double*);
    PluginHost host_;
    StatsFn stats_ = nullptr;
    zv::test::BralixCameraRig rig_;
    bralixsim::SimCamera* camera_ = rig_.camera();
};

TEST_F(FramepostRtspTest, FramesOfTheAskedSizeReachTheCameraIdsTextureUntilTheStop) {
    const QString url = stream("h264");
    const std::int64_t texture = textureFor(kRtspCamera, 256, 144);
    ASSERT_GT(texture, 0);
    ASSERT_EQ(start(kRtspCamera, url, 256, 144), QString());
    EXPECT_TRUE(rtspWorkersBecome(1));

    // While the frame not yet shown is being written again, there is nothing new to hand out.
    QImage first;
    ASSERT_TRUE(waitUntil(
        [&] { return figures(kRtspCamera).shown >= 3 && !(first = shown(texture)).isNull(); }, 10000));
    EXPECT_EQ(first.size(), QSize(256, 144));
    QImage later;
    ASSERT_TRUE(waitUntil(
        [&] { return figures(kRtspCamera).shown >= 30 && !(later = shown(texture)).isNull(); }, 10000));
    EXPECT_EQ(later.size(), QSize(256, 144));
    EXPECT_NE(first, later) << "the camera's picture moves";

    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
    const Figures atStop = figures(kRtspCamera);
    // Nothing to wait for: a few frame periods (40 ms) pass without a frame.
    waitUntil([&] { return figures(kRtspCamera).shown != atStop.shown; }, 200);
    EXPECT_EQ(figures(kRtspCamera).shown, atStop.shown) << "no frame after the stop";
}

TEST_F(FramepostRtspTest, FfmpegIsMappedOnlyOnceAStreamStarts) {
    if (g_streamStarted) GTEST_SKIP() << "an earlier test of this process started a stream";
    constexpr const char* kDecoder = "libframepost_rtsp.so";
    EXPECT_FALSE(zv::test::libraryMapped(kDecoder)) << "the plug-in's load must not map the decoder";
    const QString url = stream("h264");
    textureFor(kRtspCamera, 160, 90);
    ASSERT_EQ(start(kRtspCamera, url, 160, 90), QString());
    EXPECT_TRUE(zv::test::libraryMapped(kDecoder));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
}

TEST_F(FramepostRtspTest, ANewStartOnABusyCameraIdReplacesItsStream) {
    const QString url = stream("mjpeg");
    const std::int64_t texture = textureFor(kRtspCamera, 160, 90);
    ASSERT_EQ(start(kRtspCamera, url, 160, 90), QString());
    ASSERT_TRUE(waitUntil([&] { return shown(texture).size() == QSize(160, 90); }, 10000));

    ASSERT_EQ(textureFor(kRtspCamera, 320, 180), texture) << "one texture per camera id";
    ASSERT_EQ(start(kRtspCamera, url, 320, 180), QString());
    EXPECT_TRUE(rtspWorkersBecome(1)) << "the replaced stream's worker ends";
    EXPECT_TRUE(waitUntil([&] { return shown(texture).size() == QSize(320, 180); }, 10000));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
}

// A camera that stalls, while the plug-in's read and open limits are far out of reach: a worker seen
// running has not ended by itself, and one gone within a stop's wait was ended by the stop.
class FramepostRtspStallTest : public FramepostRtspTest {
protected:
    std::vector<std::pair<const char*, const char*>> limits() const override {
        return {{"FRAMEPOST_RTSP_OPEN_TIMEOUT_MS", "120000"}, {"FRAMEPOST_RTSP_READ_TIMEOUT_MS", "120000"}};
    }
};

TEST_F(FramepostRtspStallTest, AStopEndsTheWorkerWithinItsBoundWhileTheCameraStalls) {
    // Stalled while playing: the session stays open, no more pictures come.
    camera_->state().rtspStallAfterFrames = 40;
    const QString url = stream("mjpeg");
    textureFor(kRtspCamera, 160, 90);
    ASSERT_EQ(start(kRtspCamera, url, 160, 90), QString());
    ASSERT_TRUE(waitUntil([&] { return camera_->video() && camera_->video()->picturesMade() >= 40; }, 10000));
    // The pictures made, the player drains what is on its way: decoding holds still.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto before = figures(kRtspCamera).decoded;
            waitUntil([&] { return figures(kRtspCamera).decoded != before; }, 100);
            return before > 0 && figures(kRtspCamera).decoded == before;
        },
        10000));
    EXPECT_TRUE(rtspWorkersBecome(1));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));

    // Stalled while opening: a peer that accepts and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString silentUrl = QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(silent.serverPort());
    auto starting = Framepost::startRtspStreamForCamera(kRtspCamera, silentUrl, 160, 90);
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }, 5000));
    EXPECT_TRUE(rtspWorkersBecome(1));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
    try {
        zv::test::await(std::move(starting));
        ADD_FAILURE() << "a stream stopped while opening must not answer as playing";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), "RTSP_STOPPED");
    }
}

TEST_F(FramepostRtspTest, RefusedUnreachableAndNonRtspAddressesAnswerAnError) {
    const QString refusedUrl = stream("h264");
    camera_->state().rtspRefused = true;
    camera_->syncVideo();
    ASSERT_EQ(camera_->video(), nullptr);
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    textureFor(kRtspCamera, 160, 90);

    struct Case {
        const char* name;
        QString uri;
        int cameraId;
        QString errorStart;
    };
    const Case cases[] = {
        {"refused", refusedUrl, kRtspCamera, "PlatformException(RTSP_OPEN_FAILED, Cannot open " + refusedUrl},
        {"never answers", QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(silent.serverPort()), kRtspCamera,
         "PlatformException(RTSP_OPEN_FAILED, Cannot open"},
        {"a file", QStringLiteral("file:///etc/passwd"), kRtspCamera, "PlatformException(RTSP_INVALID_URI, "},
        {"http", QStringLiteral("http://127.0.0.1:1/stream"), kRtspCamera,
         "PlatformException(RTSP_INVALID_URI, "},
        {"concat", QStringLiteral("concat:rtsp://127.0.0.1:1/a|file:///etc/passwd"), kRtspCamera,
         "PlatformException(RTSP_INVALID_URI, "},
        {"a line break", QStringLiteral("rtsp://127.0.0.1:1/a\r\nX-Header: 1"), kRtspCamera,
         "PlatformException(RTSP_INVALID_URI, "},
        {"no texture for the camera id", refusedUrl, 4242, "PlatformException(NO_TEXTURE, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const QString error = start(c.cameraId, c.uri, 160, 90);
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
        // Generous for a loaded machine, and still short of the plug-in's default open limit: the
        // limit set here (1.5 s) is the one that ends a silent peer.
        EXPECT_LT(clock.elapsed(), kDefaultOpenLimitMs) << "the open limit ends a silent peer";
        EXPECT_TRUE(rtspWorkersBecome(0, 10000));
    }
    EXPECT_EQ(figures(kRtspCamera).shown, 0);
}

// A camera that sets its stream up slowly answers DESCRIBE after longer than the read limit, but
// within the open limit: the opening waits for it, and the stream plays. (The open limit is far out
// of reach; the read limit leaves the pictures that follow room on a busy machine.)
class FramepostRtspSlowCameraTest : public FramepostRtspTest {
protected:
    std::vector<std::pair<const char*, const char*>> limits() const override {
        return {{"FRAMEPOST_RTSP_OPEN_TIMEOUT_MS", "120000"}, {"FRAMEPOST_RTSP_READ_TIMEOUT_MS", "1000"}};
    }
};

TEST_F(FramepostRtspSlowCameraTest, TheOpeningHasTheOpenLimitNotTheReadLimit) {
    camera_->state().rtspDescribeDelayMs = 2500;
    const QString url = stream("mjpeg");
    const std::int64_t texture = textureFor(kRtspCamera, 160, 90);
    ASSERT_EQ(start(kRtspCamera, url, 160, 90), QString());
    EXPECT_TRUE(waitUntil([&] { return shown(texture).size() == QSize(160, 90); }, 10000));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
}

// A camera whose RTSP answers have a header that never ends, as one line or as lines, while the open
// limit is far out of reach: the open ends at the header's bound and says so, the camera sees the
// connection closed, the worker ends, and the stream plays once the camera answers as it should.
class FramepostRtspEndlessHeadTest : public FramepostRtspTest {
protected:
    std::vector<std::pair<const char*, const char*>> limits() const override {
        return {{"FRAMEPOST_RTSP_OPEN_TIMEOUT_MS", "120000"}};
    }
};

TEST_F(FramepostRtspEndlessHeadTest, AnAnswersHeaderThatNeverEndsEndsTheOpenAtItsBound) {
    const QString url = stream("mjpeg");
    const std::int64_t texture = textureFor(kRtspCamera, 160, 90);
    for (const auto kind : {bralixsim::EndlessHead::line, bralixsim::EndlessHead::lines}) {
        SCOPED_TRACE(kind == bralixsim::EndlessHead::line ? "one line" : "lines");
        camera_->state().rtspEndlessHead = kind;
        camera_->syncVideo();
        ASSERT_EQ(camera_->video(), nullptr);
        EXPECT_EQ(start(kRtspCamera, url, 160, 90).toStdString(),
                  ("PlatformException(RTSP_OPEN_FAILED, Cannot open " + url +
                   ": the RTSP answer's header is larger than 64 KiB, null, null)")
                      .toStdString());
        EXPECT_TRUE(rtspWorkersBecome(0));
        EXPECT_TRUE(waitUntil([&] { return camera_->openRtspConnections() == 0; }, 10000))
            << "the camera still holds the connection";
    }
    camera_->state().rtspEndlessHead = bralixsim::EndlessHead::none;
    ASSERT_TRUE(waitUntil([&] { return camera_->video() != nullptr; }, 30000));
    ASSERT_EQ(start(kRtspCamera, url, 160, 90), QString());
    EXPECT_TRUE(waitUntil([&] { return shown(texture).size() == QSize(160, 90); }, 10000));
    EXPECT_TRUE(stopEndsTheWorker(kRtspCamera));
}

// An answer whose header does end, but only after the open limit: the open ends at its limit and
// says what did not happen in time; the peer sees the connection closed.
TEST_F(FramepostRtspTest, AnAnswersHeaderSlowerThanTheOpenLimitEndsTheOpen) {
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QPointer<QTcpSocket> peer;
    bool peerSawClose = false;
    QTimer trickle;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        peer = slow.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::disconnected, [&] { peerSawClose = true; });
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            if (!peer->readAll().contains("\r\n\r\n") || trickle.isActive()) return;
            peer->write("RTSP/1.0 200 OK\r\nCSeq: 1\r\nX-Slow: ");
            trickle.start(50);
        });
    });
    // Twenty bytes a second: the line would end after minutes.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (peer) peer->write("s");
    });
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(slow.serverPort());
    textureFor(kRtspCamera, 160, 90);
    EXPECT_EQ(start(kRtspCamera, url, 160, 90).toStdString(),
              ("PlatformException(RTSP_OPEN_FAILED, Cannot open " + url +
               ": the RTSP session was not set up within 1500 ms, null, null)")
                  .toStdString());
    EXPECT_TRUE(rtspWorkersBecome(0, 10000));
    EXPECT_TRUE(waitUntil([&] { return peerSawClose; }, 10000));
}

TEST_F(FramepostRtspTest, UnloadingStopsEveryWorker) {
    const QString url = stream("mjpeg");
    for (int id : {kRtspCamera, kRtspCamera + 1}) {
        textureFor(id, 160, 90);
        ASSERT_EQ(start(id, url, 160, 90), QString());
    }
    EXPECT_TRUE(rtspWorkersBecome(2));
    host_.shutdown();
    // The unload joined them; a worker left running would play on for as long as the camera streams.
    EXPECT_TRUE(rtspWorkersBecome(0, 1000));
}

}  // namespace
