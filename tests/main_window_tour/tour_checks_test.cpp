// The tour's checks of saved files and of what a closed window left behind.
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <thread>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/simulated_sdk_host.h"
#include "support/test_support.h"
#include "tour_exit_checks.h"
#include "tour_file_checks.h"
#include "zantrisdk/zantrisdk.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zv::tour {
namespace {

TEST(TourExitChecks, NamesEachThingLeftBehind) {
    struct Case {
        ExitCounts counts;
        QStringList expected;
    };
    // Values go into ExitCounts by position: after the flag come open handles, streaming handles,
    // RTSP workers and log export workers. The lists are compared in order, so {true, 2, 1, 0}
    // must name the streaming handle before the open ones.
    const Case cases[] = {
        {{true, 0, 0, 0}, {}},
        {{false, 0, 0, 0}, {}},
        {{true, 1, 0, 0}, {QStringLiteral("the simulated SDK still has 1 open camera handle(s)")}},
        {{true, 2, 1, 0},
         {QStringLiteral("the simulated SDK still streams 1 camera handle(s)"),
          QStringLiteral("the simulated SDK still has 2 open camera handle(s)")}},
        {{true, 0, 0, 1}, {QStringLiteral("1 RTSP worker(s) still running")}},
        {{true, 0, 0, 0, 1}, {QStringLiteral("1 log export worker(s) still running")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exitLeftovers(c.counts), c.expected) << describeExitCounts(c.counts).toStdString();
    }
}

// The counts come from the simulated SDK the program loaded, under the name the plug-in host loads it by.
TEST(TourExitChecks, ReadsTheOpenAndStreamingHandlesOfTheLoadedSimulatedSdk) {
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString loadError = test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    auto& sdk = ZantriSDK::instance();
    // Each call is awaited before the next, so the camera is open and streaming by the time
    // readExitCounts() takes its snapshot.
    test::await(sdk.discoverCameraDevices());
    const ZnCameraHandle handle = test::await(sdk.initializeCameraDevice(0));
    ASSERT_TRUE(handle.isValid());
    test::await(sdk.openCamera(handle));
    test::await(sdk.startStreaming(handle));

    const ExitCounts left = readExitCounts();
    EXPECT_TRUE(left.sdkLoaded);
    EXPECT_EQ(left.openCameras, 1);
    EXPECT_EQ(left.streamingCameras, 1);
    // One camera gives two lines here, as its handle counts both as open and as streaming.
    EXPECT_EQ(exitLeftovers(left).size(), 2);

    // Undone in the reverse order of the set-up. Both counts must fall to 0 while sdkLoaded stays
    // true, which tells a clean close from an SDK that was not loaded.
    test::await(sdk.stopStreaming(handle));
    test::await(sdk.closeCamera(handle));
    test::await(sdk.releaseCameraHandle(handle));
    const ExitCounts closed = readExitCounts();
    EXPECT_TRUE(closed.sdkLoaded);
    EXPECT_EQ(closed.openCameras, 0);
    EXPECT_EQ(closed.streamingCameras, 0);
}

// A thread named as the video output names its RTSP workers counts until it ends.
TEST(TourExitChecks, CountsRunningRtspWorkerThreads) {
    // Workers already running in this process are counted first, so the later counts are compared
    // with this number and not with 0.
    const int before = readExitCounts().rtspWorkers;
    std::atomic<bool> named{false};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // Linux takes at most 15 characters for a thread name and refuses a longer one; this one
        // has 14.
        pthread_setname_np(pthread_self(), "framepost-rtsp");
        // Set only after the name is in place: the test waits for it, so the count cannot be read
        // while the thread still has its old name.
        named = true;
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!named) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ExitCounts running = readExitCounts();
    // The thread is joined before the checks, as destroying a std::thread that is still joinable
    // ends the program.
    stop = true;
    worker.join();
    EXPECT_EQ(running.rtspWorkers, before + 1);
    EXPECT_EQ(exitLeftovers(running).size(), before + 1);
    EXPECT_EQ(readExitCounts().rtspWorkers, before);
}

// Writes `frames` FFV1 pictures of 64 x 48 into an AVI file, as the recorder does.
bool writeVideo(const QString& path, int frames) {
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", name.constData()) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    AVStream* stream = encoder ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // From here on ok carries the first failure forward: later steps are skipped, while the
    // release at the end runs either way.
    bool ok = stream && codec && frame && packet;
    if (ok) {
        codec->width = 64;
        codec->height = 48;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is a thirtieth of a second and pts counts pictures, so 12 pictures last 0.4 s.
        codec->time_base = {1, 30};
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    ok = ok && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    // Writes out the packets the encoder has ready and stops when it wants another picture or has
    // been emptied. Writing the header may have changed the stream's time base, so the timestamps
    // are rescaled from the codec's. A failed write clears ok, which also ends the picture loop.
    auto drainTo = [&] {
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0) ok = false;
        }
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own copy before it is painted over.
        ok = av_frame_make_writable(frame) >= 0;
        for (int p = 0; p < 3; ++p) {
            // YUV420P halves the height of the two colour planes: 48 rows of brightness, 24 of
            // each colour.
            const int rows = p == 0 ? 48 : 24;
            // Each row gets one value that shifts with the picture, so no two neighbouring
            // pictures are alike: row 5 of picture 2 is filled with 2 * 8 + 5 = 21.
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[p] + y * frame->linesize[p], (i * 8 + y) & 0xff, frame->linesize[p]);
        }
        frame->pts = i;
        ok = ok && avcodec_send_frame(codec, frame) >= 0;
        drainTo();
    }
    if (ok) {
        // A null frame says that no more pictures come; the encoder then gives up the packets it
        // held back, which must be written before the trailer.
        avcodec_send_frame(codec, nullptr);
        drainTo();
        ok = av_write_trailer(out) >= 0;
    }
    // The output file is closed first because avformat_free_context() does not close it. The free
    // calls accept null, so a run that stopped early can pass through here too.
    if (out && out->pb) avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(out);
    return ok;
}

// checkVideoPlays() answers with an empty string when the video is good and with the reason
// otherwise. The same 12-picture file passes when 10 are asked for and fails when 20 are.
TEST(TourFileChecks, AVideoPlaysThroughOnlyWhenItHoldsEnoughDecodablePictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.avi"));
    ASSERT_TRUE(writeVideo(good, 12));
    VideoFacts facts;
    EXPECT_EQ(checkVideoPlays(good, 10, &facts), QString());
    EXPECT_EQ(facts.frames, 12);
    EXPECT_EQ(facts.width, 64);
    EXPECT_EQ(facts.height, 48);
    EXPECT_EQ(facts.codec, QStringLiteral("ffv1"));
    EXPECT_TRUE(checkVideoPlays(good, 20).contains(QStringLiteral("holds 12 pictures, fewer than 20")));

    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The bytes of the good file are kept so that cut.avi can be the first third of a real
    // recording.
    const QByteArray bytes = whole.readAll();
    struct Bad {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    const Bad cases[] = {
        {"empty.avi", QByteArray(), "is empty"},
        {"text.avi", QByteArray("not a video at all\n").repeated(50), "does not open as a video"},
        // A recording that was never finished: its streams cannot be read to the end.
        {"cut.avi", bytes.left(bytes.size() / 3), "does not open as a video"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the check, since QFile may still hold written bytes in its buffer while
        // the check opens the path for itself.
        file.close();
        const QString why = checkVideoPlays(path, 10);
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.why))) << why.toStdString();
    }
    EXPECT_TRUE(checkVideoPlays(dir.filePath(QStringLiteral("missing.avi")), 1)
                    .contains(QStringLiteral("is not there")));
}

// As with the videos, an empty string means that the picture opens.
TEST(TourFileChecks, APictureMustOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(good));
    EXPECT_EQ(checkPictureOpens(good), QString());
    // The suffix is right and only the content is wrong, so a check that went by the file's name
    // would not pass this test.
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_TRUE(checkPictureOpens(bad).contains(QStringLiteral("does not open as a picture")));
    EXPECT_TRUE(checkPictureOpens(dir.filePath(QStringLiteral("missing.png")))
                    .contains(QStringLiteral("is not there")));
}

}  // namespace
}  // namespace zv::tour
