/*
 * Runs Framepost end to end against the simulated SDK, then its channel fallback with no plug-in
 * host. The first fixture's tests make a texture for a camera id, upload frames as native buffers
 * or DMA descriptors, and read back through the host's shared frame what a view would get; the
 * SDK's counters tell whether buffers and descriptors came back. The second fixture replaces the
 * channel with a recorder that gives a canned answer. Framepost's native entries, library name and
 * channel are static, so both fixtures set all three before each test.
 */
#include <algorithm>
#include <fcntl.h>
#include <set>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/video_texture/data/services/framepost_texture_plugin.h"
#include "features/video_texture/di/video_texture_providers.h"
#include "frame_samples.h"
#include "plugin_fixture.h"

namespace zv {
namespace {

using test::await;

// Leaves room for YUV rounding: Y 76, U 85, V 255 decodes to a red of about 76 + 1.402 * 127 =
// 254, with green and blue near 0. A swapped chroma pair ends far outside these limits.
bool isRed(QRgb pixel) { return qRed(pixel) >= 250 && qGreen(pixel) <= 4 && qBlue(pixel) <= 4; }

class FramepostPluginTest : public test::VideoPluginTest {};

TEST_F(FramepostPluginTest, SdkFrameUploadedThroughTheRegistryTextureIsShownAndGivenBack) {
    // Undoes the channel that SetUp set through useHost, so it has to be connected again by
    // reading the registry provider.
    Framepost::setInvoke({});  // the provider points the channel at the application's host
    ProviderContainer container;
    // The deleter does nothing because the fixture's unique_ptr stays the owner. The container
    // dies at the end of the test body, and TearDown still calls shutdown on the host after that.
    container.overrideWith(pluginHostProvider, std::shared_ptr<PluginHost>(host_.get(), [](PluginHost*) {}));
    VideoTextureRegistry& registry = container.read(videoTextureRegistryProvider);
    const auto reservation = await(registry.acquire("/dev/video0", kCameraWidth, kCameraHeight));
    ASSERT_TRUE(reservation.has_value());
    // The grab below names 1000 as a literal while the upload uses the reservation's id; both must
    // be the same camera id for the frame to reach this texture.
    EXPECT_EQ(reservation->cameraId, 1000);
    EXPECT_TRUE(host_->textures().contains(reservation->textureId));
    EXPECT_TRUE(shown(reservation->textureId).isNull()) << "nothing is shown before the first frame";

    const int handle = openStreamingCamera();
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    // The symbol comes back as a bare address, so GrabFn alone states its signature. The compiler
    // cannot notice if the SDK function's parameters change.
    auto grab = reinterpret_cast<GrabFn>(host_->resolveSymbol("zantrisdk", "getImageFromCamera"));
    ASSERT_NE(grab, nullptr);
    int size = 0;
    std::uint8_t* frame = grab(handle, &size, 1000, 1, kCameraWidth, kCameraHeight);
    ASSERT_NE(frame, nullptr);
    // YUY2 takes two bytes per pixel: 64 * 32 * 2 = 4096.
    ASSERT_EQ(size, kCameraWidth * kCameraHeight * 2);

    // The buffer's ownership goes along with the upload: nothing in this test frees it, and the
    // counters below check that it went back to the SDK. The last argument is the format code, 1
    // for YUY2.
    container.read(videoFrameOutputProvider)
        .uploadNativeFrame(reinterpret_cast<std::uintptr_t>(frame), size, reservation->cameraId, kCameraWidth,
                           kCameraHeight, 1);
    // One buffer was grabbed, so one free and none live is the full balance. A leak would show in
    // liveBuffers, and a pointer the SDK does not know in unknownFrees.
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_EQ(s.buffersFreed, 1);
    EXPECT_EQ(s.unknownFrees, 0);
    EXPECT_EQ(s.liveBuffers, 0);

    const QImage image = shown(reservation->textureId);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kCameraWidth, kCameraHeight));
}

// The memfd holds a 16 x 8 NV12 frame: 128 luma bytes, then 32 chroma pairs, 192 bytes in all. The
// upload must close the descriptor, so the test never does. Opposite corners are checked because a
// wrong plane offset or stride would pull in bytes of the other plane and change the colour.
TEST_F(FramepostPluginTest, DmaUploadShowsTheFrameAndTakesTheDescriptorOver) {
    const std::int64_t id = await(Framepost::createTextureForCamera(1000, 16, 8));
    ASSERT_GT(id, 0);
    const int fd = memfdWith(test::samples::redFrame(3, 16, 8));
    ASSERT_GE(fd, 0);
    Framepost::uploadFrameDMABufferForCamera(1000, fd, 16, 8, 3);
    EXPECT_FALSE(isOpen(fd));
    const QImage image = shown(id);
    ASSERT_EQ(image.size(), QSize(16, 8));
    EXPECT_TRUE(isRed(image.pixel(0, 0)));
    EXPECT_TRUE(isRed(image.pixel(15, 7)));
}

// The camera's queue of DMA buffers comes round again and again: each upload shows the new picture
// in the buffer, and the closed descriptor lets the SDK fill that buffer again.
TEST_F(FramepostPluginTest, DmaFramesFromTheCamerasQueueShowEachNewPicture) {
    const std::int64_t id = await(Framepost::createTextureForCamera(1000, kCameraWidth, kCameraHeight));
    ASSERT_GT(id, 0);
    const int handle = openStreamingCamera();
    using GrabDmaFn = int (*)(int, int*, int*, int, int, int, int);
    auto grabDma = reinterpret_cast<GrabDmaFn>(host_->resolveSymbol("zantrisdk", "getImageDMAFromCamera"));
    ASSERT_NE(grabDma, nullptr);
    // Null at first, so the first comparison passes for any real picture and the check starts to
    // count with the second frame. Holding the last image also keeps its pixels from being
    // overwritten by the next upload, which would make old and new look equal.
    QImage previous;
    for (int i = 0; i < 8; ++i) {
        int fd = -1, status = 0;
        // The return value and the status are separate results, and both must be 0 before the
        // descriptor is used.
        ASSERT_EQ(grabDma(handle, &fd, &status, 1000, 1, kCameraWidth, kCameraHeight), 0);
        ASSERT_EQ(status, 0);
        Framepost::uploadFrameDMABufferForCamera(1000, fd, kCameraWidth, kCameraHeight, 1);
        EXPECT_FALSE(isOpen(fd));
        const QImage image = shown(id);
        ASSERT_EQ(image.size(), QSize(kCameraWidth, kCameraHeight));
        EXPECT_NE(image, previous) << "frame " << i << " shows the picture its buffer holds now";
        previous = image;
    }
    const ZantrisdkSimFrameStats s = stats();
    // Eight descriptors over at most four buffers mean that buffers were used again. Each
    // descriptor must be closed by the upload, as the SDK counts the ones still open as live.
    EXPECT_EQ(s.fdsHandedOut, 8);
    EXPECT_EQ(s.fdsClosedByConsumer, 8);
    EXPECT_EQ(s.liveFds, 0);
    EXPECT_LE(s.dmaBuffers, 4);
}

// Textures are keyed by camera id: asking again for 1000 answers the same texture id although the
// size went from 16 x 8 to 32 x 16, while 1001 gets a texture of its own. The second creation
// drops the picture, and the next upload at the new size brings one back.
TEST_F(FramepostPluginTest, OneTexturePerCameraIdAndANewSizeDropsTheOldPicture) {
    const std::int64_t first = await(Framepost::createTextureForCamera(1000, 16, 8));
    const std::int64_t other = await(Framepost::createTextureForCamera(1001, 16, 8));
    EXPECT_NE(first, other);
    std::vector<std::uint8_t> frame = test::samples::redFrame(9, 16, 8);
    std::vector<std::uint8_t>* owned = new std::vector<std::uint8_t>(frame);  // never handed out by the SDK
    Framepost::uploadFrameForCamera(1000, owned->data(), static_cast<int>(owned->size()), 16, 8, 9);
    EXPECT_EQ(stats().unknownFrees, 1) << "the buffer went back to the SDK library once";
    ASSERT_EQ(shown(first).size(), QSize(16, 8));
    EXPECT_TRUE(shown(other).isNull()) << "frames reach only their camera id's texture";

    EXPECT_EQ(await(Framepost::createTextureForCamera(1000, 32, 16)), first);
    EXPECT_TRUE(shown(first).isNull()) << "the old size is not shown once the texture was made at another";
    std::vector<std::uint8_t> larger = test::samples::redFrame(9, 32, 16);
    Framepost::uploadFrameForCamera(1000, larger.data(), static_cast<int>(larger.size()), 32, 16, 9);
    EXPECT_EQ(shown(first).size(), QSize(32, 16));
    delete owned;  // the simulated SDK never frees what it did not hand out
}

// The view asks with its device-pixel size; the next frames are converted straight to that size
// (aspect kept, larger too, up to 4K) in every family of formats.
TEST_F(FramepostPluginTest, FramesAreMadeAtTheSizeTheViewAsksFor) {
    struct Case {
        int format;
        const char* name;
    };
    const Case cases[] = {{1, "YUY2"}, {2, "UYVY"}, {3, "NV12"}, {5, "BGRA"}, {9, "RGB"}};
    // Each case gets a new camera id and so a new texture, on which no view size has been asked
    // for yet.
    int cameraId = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = await(Framepost::createTextureForCamera(cameraId, 64, 32));
        std::vector<std::uint8_t> frame = test::samples::redFrame(c.format, 64, 32);
        Framepost::uploadFrameForCamera(cameraId, frame.data(), static_cast<int>(frame.size()), 64, 32,
                                        c.format);
        // The first frame comes at full size: nobody asked yet.
        EXPECT_EQ(host_->textures().sharedFrame(id, QSize(20, 20)).size(), QSize(64, 32));
        // The call above returned the full-size frame but left its 20 x 20 request behind, and
        // this upload is the first one made to it.
        Framepost::uploadFrameForCamera(cameraId, frame.data(), static_cast<int>(frame.size()), 64, 32,
                                        c.format);
        // Shows the frame made for the previous request: 64 x 32 fitted into 20 x 20 keeps its 2:1
        // shape and becomes 20 x 10. The 100 x 100 asked for here only takes effect with the next
        // upload, which gives 100 x 50.
        const QImage fitted = host_->textures().sharedFrame(id, QSize(100, 100));
        ASSERT_EQ(fitted.size(), QSize(20, 10));
        EXPECT_TRUE(isRed(fitted.pixel(0, 0)));
        EXPECT_TRUE(isRed(fitted.pixel(19, 9)));
        // A view larger than the picture gets it enlarged, but not past 4K.
        Framepost::uploadFrameForCamera(cameraId, frame.data(), static_cast<int>(frame.size()), 64, 32,
                                        c.format);
        const QImage larger = host_->textures().sharedFrame(id, QSize(20000, 20000));
        ASSERT_EQ(larger.size(), QSize(100, 50));
        EXPECT_TRUE(isRed(larger.pixel(99, 49)));
        Framepost::uploadFrameForCamera(cameraId, frame.data(), static_cast<int>(frame.size()), 64, 32,
                                        c.format);
        // The upload above followed the request for 20000 x 20000. It is expected at the picture's
        // own 64 x 32, not at a size cut down to the 4K limit.
        EXPECT_EQ(host_->textures().sharedFrame(id).size(), QSize(64, 32));
        ++cameraId;
    }

    // Shrinking keeps where things are: red and blue quadrants, in a packed YUV format (scaled row
    // by row) and an RGB one (scaled after conversion).
    for (const int format : {1, 5}) {
        SCOPED_TRACE(format);
        const std::int64_t id = await(Framepost::createTextureForCamera(cameraId, 64, 32));
        std::vector<std::uint8_t> quadrants;
        for (int y = 0; y < 32; ++y) {
            // Steps by two because one packed 4:2:2 group of four bytes covers two pixels. The
            // BGRA branch writes its pixel twice to keep the same step.
            for (int x = 0; x < 64; x += 2) {
                // True when both halves agree, so top left and bottom right are red and the other
                // two quadrants blue. A flipped axis or a slipped row would swap the colours.
                const bool red = (x < 32) == (y < 16);
                if (format == 1) {  // full-range BT.601: red Y 76 U 85 V 255, blue Y 29 U 255 V 107
                    const std::uint8_t luma = red ? 76 : 29;
                    quadrants.insert(quadrants.end(), {luma, std::uint8_t(red ? 85 : 255), luma,
                                                       std::uint8_t(red ? 255 : 107)});
                } else {
                    const std::uint8_t bgra[4] = {std::uint8_t(red ? 0 : 255), 0, std::uint8_t(red ? 255 : 0),
                                                  255};
                    quadrants.insert(quadrants.end(), bgra, bgra + 4);
                    quadrants.insert(quadrants.end(), bgra, bgra + 4);
                }
            }
        }
        // Called only for its side effect: no frame exists yet, but the request is recorded, so
        // the very first upload is already made at 16 x 8.
        host_->textures().sharedFrame(id, QSize(16, 8));
        Framepost::uploadFrameForCamera(cameraId, quadrants.data(), static_cast<int>(quadrants.size()), 64,
                                        32, format);
        const QImage small = host_->textures().sharedFrame(id, QSize(16, 8));
        ASSERT_EQ(small.size(), QSize(16, 8));
        // One point near each corner, clear of the borders at x = 8 and y = 4 where the scaling
        // filter may mix the two colours.
        for (const QPoint p : {QPoint(1, 1), QPoint(14, 1), QPoint(1, 6), QPoint(14, 6)}) {
            // The rule the frame was built with, divided by the scale of four: 32 becomes 8 and 16
            // becomes 4.
            const bool red = (p.x() < 8) == (p.y() < 4);
            const QColor c = small.pixelColor(p);
            EXPECT_TRUE(red ? c.red() > 240 && c.blue() < 15 : c.blue() > 240 && c.red() < 15)
                << p.x() << "," << p.y() << ": " << c.name().toStdString();
        }
        ++cameraId;
    }
    // Each upload hands over a vector the SDK never gave out, so each counts as one unknown free:
    // four uploads for each of the five formats and one for each of the two quadrant frames, 22
    // together.
    EXPECT_EQ(stats().unknownFrees, 4 * 5 + 2);
}

// The view holds the frame it shows (no copy); uploads meanwhile take turns in one other buffer,
// the newest winning, so a texture never keeps more than two frames.
TEST_F(FramepostPluginTest, WhileTheViewHoldsItsFrameUploadsShareOneOtherBuffer) {
    const std::int64_t id = await(Framepost::createTextureForCamera(1000, 16, 8));
    std::vector<std::uint8_t> red = test::samples::redFrame(5, 16, 8);
    // Starts as all zeros, so setting only the first and the last byte of each BGRA pixel makes it
    // opaque blue.
    std::vector<std::uint8_t> blue(red.size());
    for (std::size_t i = 0; i < blue.size(); i += 4) {
        blue[i] = 255;
        blue[i + 3] = 255;
    }
    Framepost::uploadFrameForCamera(1000, red.data(), static_cast<int>(red.size()), 16, 8, 5);
    QImage held = shown(id);
    ASSERT_FALSE(held.isNull());
    // Frames are told apart by their pixel address. It has to be constBits, since bits() on a
    // shared QImage detaches it and would give the address of a fresh copy.
    std::set<const uchar*> buffers{held.constBits()};
    for (int i = 0; i < 6; ++i) {
        // Blue goes first, so passes 0, 2 and 4 upload blue and passes 1, 3 and 5 red. The sixth
        // upload, and so the newest, is red in both loops.
        std::vector<std::uint8_t>& picture = i % 2 ? red : blue;
        Framepost::uploadFrameForCamera(1000, picture.data(), static_cast<int>(picture.size()), 16, 8, 5);
    }
    // Three of the six uploads were blue; had one gone into the held buffer, this pixel would have
    // changed.
    EXPECT_TRUE(isRed(held.pixel(0, 0))) << "the frame shown is never written to";
    for (int i = 0; i < 6; ++i) {
        // Like the view: take the new frame, then let the old one go.
        QImage next = shown(id);
        ASSERT_FALSE(next.isNull());
        buffers.insert(next.constBits());
        // Lets the older frame go only after the newer one is held, so the upload below finds that
        // older buffer free again.
        held = next;
        std::vector<std::uint8_t>& picture = i % 2 ? red : blue;
        Framepost::uploadFrameForCamera(1000, picture.data(), static_cast<int>(picture.size()), 16, 8, 5);
    }
    const QImage newest = shown(id);
    buffers.insert(newest.constBits());
    // Exactly two addresses: one would mean that a held frame was overwritten, three or more that
    // uploads took new buffers.
    EXPECT_EQ(buffers.size(), 2u);
    EXPECT_TRUE(isRed(newest.pixel(0, 0))) << "the newest upload is the one shown";
    // The last pass took this image before uploading its own red frame, so it still shows the blue
    // frame of pass 4.
    EXPECT_EQ(held.pixelColor(0, 0), QColor(0, 0, 255));
    // One upload before the loops and six in each of them: 1 + 6 + 6 = 13.
    EXPECT_EQ(stats().unknownFrees, 13);
}

// Playing itself is tested against the simulated Bralix camera with the media plug-ins.
TEST_F(FramepostPluginTest, RtspWithoutATextureOrWithAnotherSchemeIsAnsweredWithAClearError) {
    // No texture exists for camera 1000 in either case, so the second one also shows that the
    // scheme is checked before the texture.
    const struct {
        const char* uri;
        const char* code;
    } cases[] = {{"rtsp://127.0.0.1/stream", "NO_TEXTURE"}, {"file:///etc/passwd", "RTSP_INVALID_URI"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        try {
            await(Framepost::startRtspStreamForCamera(1000, c.uri, 640, 480));
            // Reached only when no exception came. It records the failure without leaving the
            // loop, so the other case still runs.
            ADD_FAILURE() << "no error";
        } catch (const PlatformException& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        }
    }
}

// Channel fallback and missing library, without the plug-in host.
class FramepostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framepost::setNativeEntries(std::nullopt);
        Framepost::setLibraryName(QString::fromLatin1(Framepost::kLibraryName));
        // Records every call and answers with what the answer member holds at that moment, so a
        // test can change it between two calls.
        Framepost::setInvoke([this](QString method, EncodableValue args) -> QCoro::Task<EncodableValue> {
            calls.push_back({method, args});
            co_return answer;
        });
    }
    // The recorder captures this fixture's address, so it must be taken out of the static channel
    // before the object is destroyed.
    void TearDown() override {
        Framepost::setNativeEntries(std::nullopt);
        Framepost::setLibraryName(QString::fromLatin1(Framepost::kLibraryName));
        Framepost::setInvoke({});
    }

    // Plays a native entry that is present but fails: 0 is not a texture id, which makes Framepost
    // turn to the channel.
    static std::int64_t nativeAnswersZero(std::int32_t, std::int32_t, std::int32_t) { return 0; }

    std::vector<std::pair<QString, EncodableValue>> calls;
    // Tests also put an int32 and a string here, to see which answer types are taken as a texture
    // id.
    EncodableValue answer = EncodableValue(std::int64_t(77));
};

TEST_F(FramepostBridgeTest, NativeFailureFallsBackToTheChannelWithTheSameArguments) {
    // Only creation is called in this test, so the two upload entries can stay null.
    Framepost::setNativeEntries(Framepost::NativeEntries{&nativeAnswersZero, nullptr, nullptr});
    EXPECT_EQ(await(Framepost::createTextureForCamera(1002, 1920, 1080)), 77);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, QStringLiteral("createTextureForCamera"));
    EXPECT_EQ(channelTextForm(calls[0].second),
              QStringLiteral("{cameraId: 1002, width: 1920, height: 1080}"));

    // A number sent as text is refused rather than parsed, even though it reads as a valid id.
    answer = EncodableValue(std::string("7"));
    EXPECT_THROW(await(Framepost::createTextureForCamera(1002, 1920, 1080)), FormatException);
}

// Creation can fall back to the channel, here with an int32 answer that is widened to the id.
// Uploads have no such way out and throw.
TEST_F(FramepostBridgeTest, MissingLibraryLeavesCreationToTheChannelAndFailsUploads) {
    Framepost::setLibraryName(QStringLiteral("libframepost_absent_plugin.so"));
    answer = EncodableValue(std::int32_t(5));
    EXPECT_EQ(await(Framepost::createTextureForCamera(1000, 8, 8)), 5);
    std::uint8_t byte = 0;
    EXPECT_THROW(Framepost::uploadFrameForCamera(1000, &byte, 1, 1, 1, 1), StateError);
    // The descriptor is taken over all the same: nobody else would close it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_THROW(Framepost::uploadFrameDMABufferForCamera(1000, pipeFds[0], 1, 1, 1), StateError);
    // The failed call closed the read end before it threw, so only the write end is left for the
    // test to close.
    EXPECT_EQ(::fcntl(pipeFds[0], F_GETFD), -1);
    ::close(pipeFds[1]);
}

// The native entry answers 0, which sends creation to the channel too and makes the whole order
// visible in one list. The second camera initializes again: the plug-in does not skip it after the
// first time.
TEST_F(FramepostBridgeTest, TexturePluginInitializesBeforeEveryCreation) {
    Framepost::setNativeEntries(Framepost::NativeEntries{&nativeAnswersZero, nullptr, nullptr});
    FramepostTexturePlugin plugin;
    await(plugin.createTexture(1000, 4, 4));
    await(plugin.createTexture(1001, 4, 4));
    std::vector<QString> methods;
    for (const auto& call : calls) methods.push_back(call.first);
    EXPECT_EQ(methods, (std::vector<QString>{"initialize", "createTextureForCamera", "initialize",
                                             "createTextureForCamera"}));
}

}  // namespace
}  // namespace zv
