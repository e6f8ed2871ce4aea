#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include "inference_events.h"
#include "rtsp_video_server.h"
#include "scene_picture.h"
#include "sim_client.h"
#include "support/test_support.h"

namespace bralixsim::test {
namespace {

// The camera's video is checked the way a player sees it: with FFmpeg's programs (scripts/setup),
// over RTP interleaved in the RTSP connection, as the application's player asks for it.
struct ToolRun {
    bool finished = false;  // ended by itself within the limit
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

// Runs a program with an argument list; the event loop (and so the camera's HTTP side) keeps
// running meanwhile.
ToolRun runTool(const QString& program, const QStringList& args, int limitMs = 15000) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    ToolRun run;
    run.finished = zv::test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(zv::test::scaledMs(3000));
    }
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The socket time-out keeps a test from waiting on a server that stopped talking.
QStringList rtspOptions(int socketTimeoutMs) {
    return {"-v", "error", "-rtsp_transport", "tcp", "-timeout", QString::number(socketTimeoutMs * 1000)};
}

struct Probe {
    ToolRun run;
    Json stream;  // the first stream's entries; null when the probe failed
};

Probe probe(const QString& url, int socketTimeoutMs = 5000) {
    QStringList args = rtspOptions(socketTimeoutMs);
    args << "-show_entries"
         << "stream=codec_name,width,height,r_frame_rate"
         << "-of"
         << "json" << url;
    Probe p;
    p.run = runTool("ffprobe", args);
    const Json j = Json::parse(p.run.out.toStdString(), nullptr, false);
    if (p.run.exitCode == 0 && j.is_object() && j.contains("streams") && !j["streams"].empty())
        p.stream = j["streams"][0];
    return p;
}

constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 90;

// Decoded pictures, scaled down to grey thumbnails, each once (no copies to fill gaps in time).
QList<QByteArray> grabThumbnails(const QString& url, int count, int socketTimeoutMs = 5000,
                                 ToolRun* run = nullptr) {
    QStringList args = rtspOptions(socketTimeoutMs);
    args << "-i" << url << "-frames:v" << QString::number(count) << "-vf"
         << QString("scale=%1:%2").arg(kThumbWidth).arg(kThumbHeight) << "-fps_mode"
         << "passthrough"
         << "-pix_fmt"
         << "gray"
         << "-f"
         << "rawvideo"
         << "-";
    const ToolRun r = runTool("ffmpeg", args);
    if (run) *run = r;
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + kThumbWidth * kThumbHeight <= r.out.size(); at += kThumbWidth * kThumbHeight)
        frames << r.out.mid(at, kThumbWidth * kThumbHeight);
    return frames;
}

double meanDifference(const QByteArray& a, const QByteArray& b) {
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return a.isEmpty() ? 0 : sum / double(a.size());
}

int threadCount() { return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Listening TCP sockets on a port, as "address:port" texts, from the kernel's table.
QStringList listenersOn(quint16 port) {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly)) return {"/proc/net/tcp unreadable"};
    QStringList found;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || f[3] != "0A") continue;  // 0A: LISTEN
        const QList<QByteArray> local = f[1].split(':');
        if (local.size() != 2 || local[1].toUInt(nullptr, 16) != port) continue;
        const quint32 raw = local[0].toUInt(nullptr, 16);  // in network order, read as little-endian
        const quint32 ip = ((raw & 0xFF) << 24) | ((raw & 0xFF00) << 8) | ((raw >> 8) & 0xFF00) | (raw >> 24);
        found << QString("%1:%2").arg(QHostAddress(ip).toString()).arg(port);
    }
    return found;
}

bool connectRefused(const QString& address, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    zv::test::waitUntil(
        [&] {
            return socket.state() == QAbstractSocket::UnconnectedState ||
                   socket.state() == QAbstractSocket::ConnectedState;
        },
        3000);
    return socket.error() == QAbstractSocket::ConnectionRefusedError;
}

QByteArray startBody(const char* codec, const StreamFormat& f) {
    return QString(R"({"width":%1,"height":%2,"framerate":%3,"format":"%4","codec":"%5"})")
        .arg(f.width)
        .arg(f.height)
        .arg(f.framerate)
        .arg(f.format, codec)
        .toUtf8();
}

const StreamFormat k720{"NV12", 1280, 720, 30};
const StreamFormat kSmall{"NV12", 640, 360, 25};

// The RTSP port is chosen when the camera starts but bound only when a stream starts; other
// test processes running at the same time could take that port meanwhile on a shared address.
// An address of this process's own keeps their ports apart.
QString addressOfThisProcess() {
    const qint64 pid = QCoreApplication::applicationPid();
    return QString("127.%1.%2.%3")
        .arg(1 + (pid >> 16) % 250)
        .arg((pid >> 8) & 255)
        .arg(1 + (pid & 255) % 250);
}

class RtspVideo : public SimFixture {
protected:
    void SetUp() override {
        sim.setUdpEndpoint("127.0.0.1", 0);
        CameraConfig config;
        config.address = addressOfThisProcess();
        ASSERT_TRUE(sim.addCamera(config));
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        cam().state().formats.append(kSmall);
    }
    // Starts the stream through HTTP and answers the URL its status reports, once served (the
    // first stream of a process waits for GStreamer's set-up).
    QString start(const char* codec, const StreamFormat& f) {
        EXPECT_EQ(post("/stream/start", startBody(codec, f)).status, 200);
        const Json status = get("/stream/status").json();
        EXPECT_EQ(status["running"], true);
        if (!cam().state().rtspRefused) {
            EXPECT_TRUE(zv::test::waitUntil([&] { return cam().video() != nullptr; }, 30000))
                << cam().videoError().toStdString();
        }
        return QString::fromStdString(status.value("rtsp_url", ""));
    }
};

TEST_F(RtspVideo, ServesTheRunningCodecSizeAndRateAtTheReportedUrl) {
    struct Case {
        const char* codec;
        StreamFormat format;
    };
    for (const Case& c : {Case{"h264", k720}, Case{"mjpeg", kSmall}}) {
        SCOPED_TRACE(c.codec);
        const QString url = start(c.codec, c.format);
        EXPECT_EQ(url, QString("rtsp://%1:%2/stream").arg(cam().address()).arg(cam().rtspPort()));
        EXPECT_NE(cam().rtspPort(), 0);  // a free port, chosen when the camera started
        const Probe p = probe(url);
        ASSERT_TRUE(p.stream.is_object()) << p.run.err.toStdString();
        EXPECT_EQ(p.stream["codec_name"], c.codec);
        EXPECT_EQ(p.stream["width"], c.format.width);
        EXPECT_EQ(p.stream["height"], c.format.height);
        EXPECT_EQ(p.stream["r_frame_rate"], QString("%1/1").arg(c.format.framerate).toStdString());
        EXPECT_EQ(post("/stream/stop").status, 200);
    }
}

TEST_F(RtspVideo, PictureMoves) {
    const QString url = start("h264", kSmall);
    ToolRun run;
    const QList<QByteArray> frames = grabThumbnails(url, kSmall.framerate + 1, 5000, &run);
    ASSERT_EQ(frames.size(), kSmall.framerate + 1) << run.err.toStdString();
    // A second apart, the scene has moved well beyond what encoding noise could change.
    EXPECT_GT(meanDifference(frames.first(), frames.last()), 2.0);
    EXPECT_GE(cam().video()->picturesMade(), kSmall.framerate + 1);
}

TEST_F(RtspVideo, StopRefusesAndAFormatChangeAppliesFromTheNextStart) {
    const QString url = start("h264", k720);
    // While running, a format change leaves the running video alone.
    ASSERT_EQ(put("/stream/format", startBody("h264", kSmall)).status, 200);
    Probe p = probe(url);
    EXPECT_EQ(p.stream.value("width", 0), k720.width) << p.run.err.toStdString();

    ASSERT_EQ(post("/stream/stop").status, 200);
    EXPECT_EQ(cam().video(), nullptr);
    p = probe(url);
    EXPECT_TRUE(p.stream.is_null());
    EXPECT_TRUE(p.run.err.contains("Connection refused")) << p.run.err.toStdString();

    EXPECT_EQ(start("mjpeg", kSmall), url);  // the same port again
    p = probe(url);
    EXPECT_EQ(p.stream.value("codec_name", ""), "mjpeg") << p.run.err.toStdString();
    EXPECT_EQ(p.stream.value("width", 0), kSmall.width);
    EXPECT_EQ(p.stream.value("height", 0), kSmall.height);
}

TEST_F(RtspVideo, RefusedWhileTheStatusSaysRunning) {
    cam().state().rtspRefused = true;
    const QString url = start("h264", kSmall);
    ASSERT_FALSE(url.isEmpty());
    ASSERT_TRUE(zv::test::waitUntil([] { return RtspVideoServer::isPrepared(); }, 30000));
    cam().syncVideo();  // what a round of the camera's watch does
    EXPECT_EQ(cam().video(), nullptr);
    const Probe p = probe(url);
    EXPECT_TRUE(p.run.err.contains("Connection refused")) << p.run.err.toStdString();

    cam().state().rtspRefused = false;  // the stream's video comes back at the same address
    ASSERT_TRUE(zv::test::waitUntil([&] { return cam().video() != nullptr; }, 20000));
    EXPECT_EQ(probe(url).stream.value("codec_name", ""), "h264");
}

// Every RTSP answer of the running stream has a header that never ends, for as long as the client
// reads; the port is served again by the video once the knob is off.
TEST_F(RtspVideo, AnswersWhoseHeaderNeverEnds) {
    const QString url = start("h264", kSmall);
    for (const EndlessHead kind : {EndlessHead::lines, EndlessHead::line}) {
        SCOPED_TRACE(kind == EndlessHead::line ? "line" : "lines");
        cam().state().rtspEndlessHead = kind;
        cam().syncVideo();
        ASSERT_EQ(cam().video(), nullptr);
        const RawExchange x = exchange(cam().address(), cam().rtspPort(),
                                       {"OPTIONS " + url.toUtf8() + " RTSP/1.0\r\nCSeq: 7\r\n\r\n"},
                                       [](const QByteArray& b) { return b.size() > 512 * 1024; });
        ASSERT_GT(x.bytes.size(), 512 * 1024);
        EXPECT_TRUE(x.bytes.startsWith("RTSP/1.0 200 OK\r\nCSeq: 7\r\n"));
        EXPECT_FALSE(x.bytes.contains("\r\n\r\n"));
        EXPECT_EQ(x.bytes.count('\n') > 1000, kind == EndlessHead::lines);
        EXPECT_TRUE(zv::test::waitUntil([&] { return cam().openRtspConnections() == 0; }));
    }
    cam().state().rtspEndlessHead = EndlessHead::none;
    ASSERT_TRUE(zv::test::waitUntil([&] { return cam().video() != nullptr; }, 20000));
    EXPECT_EQ(probe(url).stream.value("codec_name", ""), "h264");
}

TEST_F(RtspVideo, StallAfterPlay) {
    cam().state().rtspStallAfterFrames = 3;
    const QString url = start("mjpeg", kSmall);
    ToolRun run;
    const QList<QByteArray> frames = grabThumbnails(url, 25, 1500, &run);
    // The session is set up and played, then the pictures stop: the player gives up on its
    // socket time-out with at most the pictures made before the stall.
    EXPECT_TRUE(run.finished);
    EXPECT_LE(frames.size(), 3);
    EXPECT_EQ(cam().video()->picturesMade(), 3);
    EXPECT_GE(run.elapsedMs, 1500);
}

TEST_F(RtspVideo, SlowDescribe) {
    cam().state().rtspDescribeDelayMs = 1500;
    const QString url = start("h264", kSmall);
    // A player with a shorter socket time-out gives up; a patient one gets the stream, late.
    const Probe impatient = probe(url, 500);
    EXPECT_TRUE(impatient.stream.is_null());
    const Probe patient = probe(url, 60000);  // long past the delay, on any machine
    EXPECT_EQ(patient.stream.value("codec_name", ""), "h264") << patient.run.err.toStdString();
    EXPECT_GE(patient.run.elapsedMs, 1500);
}

TEST(RtspVideoServer, RefusesAnythingButALoopbackHostAddressAndUnknownCodecs) {
    for (const char* address :
         {"0.0.0.0", "10.1.2.3", "192.168.1.20", "::1", "localhost", "127.0.0.0", "127.255.255.255", ""}) {
        SCOPED_TRACE(address);
        RtspVideoServer server(address, 0, kSmall, "h264");
        QString error;
        EXPECT_FALSE(server.start(&error));
        EXPECT_FALSE(server.isServing());
        EXPECT_TRUE(error.startsWith("Refusing")) << error.toStdString();
    }
    RtspVideoServer h265("127.0.0.2", 0, kSmall, "h265");
    EXPECT_FALSE(h265.start());
    EXPECT_FALSE(RtspVideoServer::isCodecServed("h265"));
    RtspVideoServer zeroRate("127.0.0.2", 0, {"NV12", 640, 360, 0}, "h264");
    EXPECT_FALSE(zeroRate.start());
}

// The server binds the camera's own address only, and a peer that goes away takes its sessions,
// threads and port with it, even with a player connected.
TEST(RtspVideoServer, BindsTheCameraAddressAndLeavesNothingBehind) {
    auto makeSim = [] {
        auto sim = std::make_unique<BralixCameraSim>();
        sim->setUdpEndpoint("127.0.0.1", 0);
        CameraConfig config;
        config.address = "127.0.0.2";
        config.state = defaultCameraState(1);
        config.state.formats.append(kSmall);
        EXPECT_TRUE(sim->addCamera(config));
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        EXPECT_EQ(request(*sim->camera(0), "POST", "/stream/start", startBody("h264", kSmall)).status, 200);
        EXPECT_TRUE(zv::test::waitUntil([&] { return sim->camera(0)->video() != nullptr; }, 30000));
        return sim;
    };
    {
        // GStreamer and GLib keep a few threads for the rest of the process once used.
        auto warmUp = makeSim();
        EXPECT_TRUE(probe(warmUp->camera(0)->rtspUrl()).stream.is_object());
    }
    // Idle workers of the warm-up end within moments; count once the number holds still.
    int baseline = threadCount();
    for (int i = 0; i < 30; ++i) {
        zv::test::waitUntil([] { return false; }, 200);
        if (threadCount() == baseline) break;
        baseline = threadCount();
    }

    auto sim = makeSim();
    SimCamera& camera = *sim->camera(0);
    const quint16 port = camera.rtspPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(listenersOn(port), QStringList{QString("127.0.0.2:%1").arg(port)});

    QProcess player;
    // The player's own time-out is far past the wait for its end below, however the waits are
    // scaled: it ends only because the peer went.
    QStringList args = rtspOptions(300000);
    args << "-i" << camera.rtspUrl() << "-f"
         << "null"
         << "-";
    player.start("ffmpeg", args);
    ASSERT_TRUE(zv::test::waitUntil(
        [&] { return camera.video()->openConnections() == 1 && camera.video()->picturesMade() > 10; },
        10000));
    EXPECT_GT(threadCount(), baseline);

    sim.reset();
    EXPECT_TRUE(zv::test::waitUntil([&] { return threadCount() <= baseline; }, 20000))
        << threadCount() << " threads, " << baseline << " before";
    EXPECT_TRUE(listenersOn(port).isEmpty()) << listenersOn(port).join(", ").toStdString();
    EXPECT_TRUE(connectRefused("127.0.0.2", port));
    // The player's session ended with the peer, not with its own time-out.
    EXPECT_TRUE(zv::test::waitUntil([&] { return player.state() == QProcess::NotRunning; }, 5000));
    player.kill();
    player.waitForFinished(zv::test::scaledMs(3000));
}

// One function of time feeds the inference events and the picture: the boxes an event reports
// are drawn where the picture of the same moment shows them.
TEST(ScenePicture, BoxesOfTheEventOfTheSameMoment) {
    const int w = 640, h = 360;
    const qint64 timeMs = 1'700'000'123'456;
    const Yuv box = yuvOf(kBoxRgb[0], kBoxRgb[1], kBoxRgb[2]);
    for (const QString type : {"detection", "landmarks"}) {
        SCOPED_TRACE(type.toStdString());
        const Json event = Json::parse(inferenceFrameJson(type, 7, w, h, timeMs * 1000).toStdString());
        const Json& objects = event["result"]["objects"];
        ASSERT_FALSE(objects.empty());
        QByteArray picture(i420Size(w, h), 0);
        drawScenePicture(reinterpret_cast<uint8_t*>(picture.data()),
                         {w, h, 30, "Cam", "h264", type, 7, timeMs});
        QByteArray bare(i420Size(w, h), 0);  // no model loaded: the same scene, no boxes
        drawScenePicture(reinterpret_cast<uint8_t*>(bare.data()), {w, h, 30, "Cam", "h264", "", 7, timeMs});
        auto lumaAt = [&](const QByteArray& p, double x, double y) { return uchar(p[int(y) * w + int(x)]); };
        auto chromaAt = [&](const QByteArray& p, double x, double y) {
            const int at = w * h + int(y / 2) * ((w + 1) / 2) + int(x / 2);
            return std::pair{uchar(p[at]), uchar(p[at + ((w + 1) / 2) * ((h + 1) / 2)])};
        };
        for (const Json& o : objects) {
            // Normalised in the event; the picture draws the scene's pixel positions, tenths.
            auto pixels = [](const Json& v, int side) {
                return std::round(v.get<double>() * side * 10) / 10;
            };
            const double x = pixels(o["bbox"]["x"], w), y = pixels(o["bbox"]["y"], h),
                         bw = pixels(o["bbox"]["w"], w), bh = pixels(o["bbox"]["h"], h);
            const double midY = y + bh * 0.4;
            for (const double edgeX : {x + 1, x + bw - 1}) {
                EXPECT_EQ(lumaAt(picture, edgeX, midY), box.y) << o.dump();
                EXPECT_EQ(chromaAt(picture, edgeX, midY), std::pair(box.u, box.v)) << o.dump();
                EXPECT_NE(lumaAt(bare, edgeX, midY), box.y) << o.dump();
            }
            EXPECT_NE(lumaAt(picture, x + bw / 2, midY), box.y);  // an outline, not a filled box
        }
        // The scene moves: three seconds later the boxes are elsewhere.
        const Json later =
            Json::parse(inferenceFrameJson(type, 8, w, h, (timeMs + 3000) * 1000).toStdString());
        EXPECT_NE(later["result"]["objects"][0]["bbox"], objects[0]["bbox"]);
    }
}

TEST_F(RtspVideo, EventsNameThePictureOfTheirMoment) {
    cam().state().sseIntervalMs = 100;
    start("h264", kSmall);
    // A few pictures into the stream (pictures are drawn only for a player, so its age tells).
    ASSERT_TRUE(zv::test::waitUntil(
        [&] { return QDateTime::currentMSecsSinceEpoch() - cam().streamStartMs() >= 200; }, 5000));
    const RawExchange x = exchange(cam().address(), cam().httpPort(),
                                   {"GET /ai/inference/stream HTTP/1.1\r\nAccept: text/event-stream\r\n\r\n"},
                                   [](const QByteArray& b) { return b.count("event: inference\n") >= 2; });
    int seen = 0;
    for (const QByteArray& line : x.bytes.split('\n')) {
        if (!line.startsWith("data: ")) continue;
        const Json frame = Json::parse(line.mid(6).toStdString());
        const qint64 momentMs = frame["timestamp_us"].get<qint64>() / 1000;
        const qint64 picture = (momentMs - cam().streamStartMs()) * kSmall.framerate / 1000;
        EXPECT_EQ(frame["frame_id"], picture);
        EXPECT_EQ(frame["stream"]["width"], kSmall.width);
        ++seen;
    }
    EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace bralixsim::test
