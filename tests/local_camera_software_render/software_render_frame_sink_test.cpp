/*
 * Tests the sink that passes camera frames to an owner callback for drawing in software. A regular
 * frame is copied out of the SDK's memory and a DMA frame is turned into RGBA by a converter; in
 * both cases the SDK's buffer goes back before the owner runs. The fixture's leases count their
 * releases, and the recorded calls note that count at the moment they happen, which is how the
 * tests prove the order. The last test joins the sink to the real view widget.
 */
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"

#include <memory>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "software_render_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::pixelAt;

// What the owner callback received, one entry per call.
struct Delivered {
    int slotKey;
    QByteArray bytes;
    int width;
    int height;
    int format;
    double fps;
    int releasesAtCall;  // how often the SDK buffer had been given back when the owner ran
};

struct DmaCall {
    ino_t inode;  // of the descriptor the converter was handed
    int width, height, pixelFormat, frameRate;
    int releasesAtCall;
};

// Duplicated descriptors have different numbers but refer to the same file, so the inode shows
// that two of them stand for the same buffer. Gives 0 when fstat fails.
ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// A descriptor that stands for an SDK buffer.
struct DmaBufferFd {
    // An anonymous in-memory file gives a real descriptor that can be duplicated, inspected and
    // closed without any camera hardware.
    DmaBufferFd() : fd(::memfd_create("software-sink-test", MFD_CLOEXEC)) {}
    ~DmaBufferFd() { ::close(fd); }
    // Not copyable: two objects with the same number would close it twice.
    DmaBufferFd(const DmaBufferFd&) = delete;
    DmaBufferFd& operator=(const DmaBufferFd&) = delete;
    int fd;
};

// A native frame buffer with a lease that counts its releases.
struct NativeFrame {
    // The lease keeps the raw address of this storage, so the vector must not reallocate while the
    // lease is in use.
    std::vector<char> memory;
    int releases = 0;
    std::shared_ptr<LocalCameraNativeBufferLease> lease;

    explicit NativeFrame(QByteArray content) : memory(content.begin(), content.end()) {
        // The release callback frees nothing, it just counts. It captures this, so the object has
        // to stay where it was built for as long as the lease can be released.
        lease = std::make_shared<LocalCameraNativeBufferLease>(
            std::int64_t(reinterpret_cast<std::uintptr_t>(memory.data())), std::int64_t(memory.size()),
            [this](std::int64_t, std::int64_t) { ++releases; });
    }
};

class SoftwareRenderFrameSinkTest : public ::testing::Test {
protected:
    SoftwareRenderFrameSink::OnSoftwareFrame recorder(const NativeFrame* frame = nullptr) {
        // The lambda is itself a coroutine, and its captures live in the closure, not in the
        // coroutine's frame. The callable must therefore outlive the call; the tests await the
        // sink to the end while it still exists.
        return [this, frame](int slotKey, QByteArray bytes, int w, int h, int format,
                             double fps) -> QCoro::Task<> {
            // Recorded before the optional throw, so a failing owner still leaves its entry.
            // Without a frame to watch, the release count is -1.
            delivered.push_back({slotKey, bytes, w, h, format, fps, frame ? frame->releases : -1});
            if (throwFromOwner) throw std::runtime_error("owner failed");
            co_return;
        };
    }
    SoftwareRenderFrameSink::DmaConverter converter() {
        // Like the plug-in, it takes over (closes) the descriptor it is handed.
        return [this](int fd, int w, int h, int pf, int rate) -> std::optional<QByteArray> {
            // The inode has to be read before the close below, after which the number no longer
            // refers to the buffer.
            dmaCalls.push_back({inodeOf(fd), w, h, pf, rate, dmaReleases});
            ::close(fd);
            return dmaResult;
        };
    }
    std::shared_ptr<LocalCameraDmaFdLease> dmaLease(const DmaBufferFd& buffer) {
        // The lease's callback counts but does not close: the descriptor stays the property of
        // DmaBufferFd, whose destructor closes it.
        return std::make_shared<LocalCameraDmaFdLease>(buffer.fd, [this](std::int64_t) { ++dmaReleases; });
    }

    std::vector<Delivered> delivered;
    std::vector<DmaCall> dmaCalls;
    // Sixteen bytes, the size of a 2 x 2 RGBA image; resetting it makes the converter report a
    // failure.
    std::optional<QByteArray> dmaResult = QByteArray(16, char(7));
    int dmaReleases = 0;
    bool throwFromOwner = false;
    const LocalCameraStreamKey slot3 = LocalCameraStreamKey::simulationSlot(3, "/dev/video4");
    const LocalCameraStreamKey mainKey = LocalCameraStreamKey::main("/dev/video0");
};

TEST_F(SoftwareRenderFrameSinkTest, CopiesARegularFrameAndGivesTheBufferBackBeforeTheOwnerRuns) {
    // Eight bytes at two per pixel, matching the 4 x 1 frame announced in the packet.
    NativeFrame frame(QByteArray("\x10\x80\xeb\x80\x20\x80\x30\x80", 8));
    SoftwareRenderFrameSink sink(recorder(&frame));
    LocalCameraRegularFramePacket packet(slot3, 4, 1, 1, 29.97, frame.lease);

    test::await(sink.onFrame(packet));

    ASSERT_EQ(delivered.size(), 1u);
    const Delivered& d = delivered[0];
    EXPECT_EQ(d.slotKey, 3);
    EXPECT_EQ(d.bytes, QByteArray("\x10\x80\xeb\x80\x20\x80\x30\x80", 8));
    EXPECT_NE(d.bytes.constData(), frame.memory.data());  // a copy, not the SDK's memory
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 1);
    EXPECT_EQ(d.format, 1);
    EXPECT_DOUBLE_EQ(d.fps, 29.97);
    // Already 1 when the owner ran, so the copy was made and the buffer returned first. The total
    // below is still 1, so it was not returned a second time afterwards.
    EXPECT_EQ(d.releasesAtCall, 1);
    EXPECT_EQ(frame.releases, 1);
    EXPECT_TRUE(frame.lease->consumed());
    EXPECT_EQ(sink.failurePolicy(), LocalCameraFrameSinkFailurePolicy::fatal);
}

TEST_F(SoftwareRenderFrameSinkTest, AMainStreamUsesTheSameSlotKeyAsTheCallbackSink) {
    NativeFrame frame(QByteArray(4, 0));
    SoftwareRenderFrameSink sink(recorder());
    test::await(sink.onFrame(LocalCameraRegularFramePacket(mainKey, 2, 1, 2, 30, frame.lease)));
    ASSERT_EQ(delivered.size(), 1u);
    // Compared with the other sink's function instead of a literal, so the two cannot drift apart
    // in how they number the main stream.
    EXPECT_EQ(delivered[0].slotKey, CallbackFrameSink::slotKey(mainKey));
}

TEST_F(SoftwareRenderFrameSinkTest, WithoutAnOwnerNothingIsTouched) {
    NativeFrame frame(QByteArray(4, 0));
    const DmaBufferFd buffer;
    auto fd = dmaLease(buffer);
    // The empty braces give a sink without an owner callback. The converter is present, so its
    // empty call list shows that the DMA frame was left alone for lack of an owner.
    SoftwareRenderFrameSink sink({}, converter());
    test::await(sink.onFrame(LocalCameraRegularFramePacket(slot3, 2, 1, 1, 30, frame.lease)));
    test::await(sink.onFrame(LocalCameraDmaFramePacket(slot3, 2, 1, 1, 30, fd)));
    // Both leases stay unconsumed, so the buffers can still be taken by someone else.
    EXPECT_FALSE(frame.lease->consumed());
    EXPECT_EQ(frame.releases, 0);
    EXPECT_FALSE(fd->consumed());
    EXPECT_TRUE(dmaCalls.empty());
}

TEST_F(SoftwareRenderFrameSinkTest, FrameRatePacketsAreIgnored) {
    SoftwareRenderFrameSink sink(recorder(), converter());
    // Such a packet carries a rate but no picture, so neither the owner nor the converter has
    // anything to do.
    test::await(sink.onFrame(LocalCameraFrameStatsPacket(slot3, 30)));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(dmaCalls.empty());
}

TEST_F(SoftwareRenderFrameSinkTest, ConvertsADmaFrameAndHandsOnRgba) {
    struct Case {
        double fps;
        int frameRate;
    };
    // Whole frame rates for the converter, halves away from zero.
    for (const Case c : {Case{29.97, 30}, Case{29.5, 30}, Case{29.49, 29}, Case{0.4, 0}}) {
        SCOPED_TRACE(c.fps);
        // The fixture's records pile up across calls, so they are cleared for each rate; otherwise
        // the size checks below would fail in the second round.
        delivered.clear();
        dmaCalls.clear();
        dmaReleases = 0;
        const DmaBufferFd buffer;
        auto fd = dmaLease(buffer);
        SoftwareRenderFrameSink sink(recorder(), converter());
        test::await(sink.onFrame(LocalCameraDmaFramePacket(slot3, 2, 2, 3, c.fps, fd)));

        ASSERT_EQ(dmaCalls.size(), 1u);
        // Same file behind the descriptor, so the converter really got this frame's buffer.
        EXPECT_EQ(dmaCalls[0].inode, inodeOf(buffer.fd));
        EXPECT_EQ(dmaCalls[0].width, 2);
        EXPECT_EQ(dmaCalls[0].height, 2);
        EXPECT_EQ(dmaCalls[0].pixelFormat, 3);
        // 29.5 goes up to 30, 29.49 goes down to 29, and 0.4 reaches the converter as 0.
        EXPECT_EQ(dmaCalls[0].frameRate, c.frameRate);
        // The converter had a duplicate; the SDK's descriptor went back once, after the conversion.
        EXPECT_EQ(dmaCalls[0].releasesAtCall, 0);
        EXPECT_TRUE(fd->consumed());
        EXPECT_EQ(dmaReleases, 1);

        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].bytes, *dmaResult);
        // The packet's own format was 3; the owner is told the format of the converted bytes
        // instead.
        EXPECT_EQ(delivered[0].format, 10);
        // The rounding is for the converter alone: the owner gets the rate as it came.
        EXPECT_DOUBLE_EQ(delivered[0].fps, c.fps);
    }
}

TEST_F(SoftwareRenderFrameSinkTest, ADmaConversionWithoutResultLogsAndCallsNobody) {
    test::LogCapture logs;
    // From here on the converter answers with no bytes.
    dmaResult.reset();
    const DmaBufferFd buffer;
    auto fd = dmaLease(buffer);
    SoftwareRenderFrameSink sink(recorder(), converter());
    test::await(sink.onFrame(LocalCameraDmaFramePacket(slot3, 2, 2, 3, 30, fd)));

    EXPECT_TRUE(delivered.empty());
    // A failed conversion must not keep the SDK's descriptor: it is consumed and released once,
    // just as after a success.
    EXPECT_TRUE(fd->consumed());
    EXPECT_EQ(dmaReleases, 1);
    const auto entries = logs.withTag("SoftwareRenderFrameSink");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(entries[0].message, "DMA to RGBA conversion returned null");
    EXPECT_EQ(entries[0].value("streamKey")->toString(), "3");
    // The log names the SDK's own descriptor, not the duplicate, whose number differs because both
    // are open at the same time.
    EXPECT_EQ(entries[0].value("dmaFd")->toLongLong(), buffer.fd);
}

TEST_F(SoftwareRenderFrameSinkTest, AnOwnerFailureReachesTheCallerAfterTheBufferWentBack) {
    throwFromOwner = true;
    NativeFrame frame(QByteArray(4, 0));
    SoftwareRenderFrameSink sink(recorder(&frame), converter());
    // The owner's exception travels through the awaited task to the caller instead of being
    // swallowed by the sink.
    EXPECT_THROW(test::await(sink.onFrame(LocalCameraRegularFramePacket(slot3, 2, 1, 1, 30, frame.lease))),
                 std::runtime_error);
    // Exactly one release: the buffer was returned before the throw, and unwinding does not return
    // it again.
    EXPECT_EQ(frame.releases, 1);

    const DmaBufferFd buffer;
    // The same rule on the DMA path: the conversion succeeds, the descriptor goes back, and only
    // then does the owner fail.
    auto fd = dmaLease(buffer);
    EXPECT_THROW(test::await(sink.onFrame(LocalCameraDmaFramePacket(slot3, 2, 2, 3, 30, fd))),
                 std::runtime_error);
    EXPECT_TRUE(fd->consumed());
    EXPECT_EQ(dmaReleases, 1);
}

// The whole road: native memory, the sink, an owner that keeps the latest frame, the view.
TEST_F(SoftwareRenderFrameSinkTest, FramesFromNativeMemoryAndDmaReachTheView) {
    // Declared before the sink, whose callback captures it by reference, so it is destroyed after
    // the sink.
    std::unique_ptr<SoftwareRenderedCamera> view;
    SoftwareRenderFrameSink sink(
        [&](int, QByteArray bytes, int w, int h, int format, double) -> QCoro::Task<> {
            const auto f = localCameraImageFormatFromValue(format);
            // The first frame creates the widget and later ones replace its picture, so both ways
            // into the view are used.
            if (!view)
                view = std::make_unique<SoftwareRenderedCamera>(bytes, w, h, f);
            else
                view->setFrame(bytes, w, h, f);
            co_return;
        },
        [](int fd, int, int, int, int) -> std::optional<QByteArray> {
            ::close(fd);
            QByteArray rgba;
            // Four opaque blue pixels, a complete 2 x 2 image.
            for (int i = 0; i < 4; ++i)
                rgba.append(char(0)).append(char(0)).append(char(255)).append(char(255));
            return rgba;
        });

    // Y 81, U 90, V 240: red is 81 + 1.402 x 112 = 238.02, so 238, which is above the 200 asked
    // for below.
    NativeFrame frame(QByteArray("\x51\x5a\x51\xf0\x51\x5a\x51\xf0", 8));  // YUY2, 4 x 1, red
    test::await(sink.onFrame(LocalCameraRegularFramePacket(slot3, 4, 1, 1, 30, frame.lease)));
    // Same size, so the vector overwrites its storage in place, at the address the lease was
    // given. A view still reading that memory would see zeros, whose red comes out as 0.
    frame.memory.assign(frame.memory.size(), 0);  // the SDK reuses its buffer
    ASSERT_TRUE(view);
    // The picture is not expected to be there at once, so the test polls for it instead of
    // checking directly after the sink returns.
    ASSERT_TRUE(test::waitUntil([&] { return view->image().has_value(); }));
    EXPECT_EQ(pixelAt(*view->image(), 3, 0), test::referenceRgb(0x51, 0x5a, 0xf0));
    EXPECT_GT(pixelAt(*view->image(), 3, 0).red(), 200);

    const DmaBufferFd buffer;
    test::await(sink.onFrame(LocalCameraDmaFramePacket(slot3, 2, 2, 3, 30, dmaLease(buffer))));
    // Waiting for a value would not do here, since the first picture already provides one; the
    // change from 4 x 1 to 2 x 2 marks the arrival of the second.
    ASSERT_TRUE(test::waitUntil([&] { return view->image()->size() == QSize(2, 2); }));
    EXPECT_EQ(pixelAt(*view->image(), 1, 1), QColor(Qt::blue));
}

}  // namespace
}  // namespace zv
