/*
 * Runs the camera frame calls against a simulated SDK library and compares the results with the
 * counters that library keeps. Tests on the fixture load a JSON list of formats first, then open a
 * streaming handle, grab regular or DMA frames, give them back and finally read stats() to see
 * that handed-out and returned counts agree. Two later tests build the frame library over FakeSdk
 * instead, whose static fields dictate the next answer and record the arguments, so they must be
 * set before the call. The last test parses grab scripts alone, with no library or handle.
 */
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "streaming_fixture.h"
#include "zantrisdk/zantri_camera_frame.h"

namespace zv::test {
namespace {

class SimulatedFrameLibrary : public SimulatedCameraTest {};

// Gives the byte count of one uncompressed picture by format code. Width is widened to size_t
// before the multiplication, so the product is not computed in int. For code 3 at 64 by 48 this is
// 3072 * 3 / 2 = 4608 bytes.
std::size_t expectedSize(int code, int w, int h) {
    switch (code) {
        case 1:
        case 2:
            return std::size_t(w) * h * 2;
        case 3:
            // Multiplying before dividing matters in integers: 16 by 8 gives 128 * 3 / 2 = 192,
            // while 3 / 2 taken first would truncate to 1.
            return std::size_t(w) * h * 3 / 2;
        case 5:
            return std::size_t(w) * h * 4;
        case 7:
        case 9:
            return std::size_t(w) * h * 3;
        default:
            // Code 4, the compressed MJPG, ends here too: its size depends on the picture, so
            // callers must check it another way.
            return 0;
    }
}

TEST_F(SimulatedFrameLibrary, DeliversEachFormatAsAMovingPicture) {
    const std::vector<SimFormatSpec> formats = {
        {"YUY2", 1, 64, 48, 200},   {"UYVY", 2, 64, 48, 200}, {"NV12", 3, 64, 48, 200},
        {"MJPG", 4, 160, 120, 200}, {"BGRA", 5, 32, 24, 200}, {"BGR", 7, 32, 24, 200},
        {"RGB", 9, 32, 24, 200},
    };
    std::string json = "[";
    for (const auto& f : formats) {
        // The string holds just the opening bracket before the first entry, so a size above 1
        // means that a comma is due.
        json += std::string(json.size() > 1 ? "," : "") + R"({"width": )" + std::to_string(f.width) +
                R"(, "height": )" + std::to_string(f.height) + R"(, "framerate": )" + std::to_string(f.rate) +
                R"(, "format": ")" + f.name + "\"}";
    }
    load(json + "]");
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const SimFormatSpec& f = formats[i];
        SCOPED_TRACE(f.name);
        // The loop index doubles as the format index, which works because the JSON list was
        // written in the order of this vector.
        const int32_t h = openStreaming(0, static_cast<int>(i));
        auto first = getCameraImageBuffer(h, f.code, f.width, f.height);
        auto second = getCameraImageBuffer(h, f.code, f.width, f.height);
        ASSERT_TRUE(first && second);
        ASSERT_GT(first->size, 0);
        ASSERT_GT(second->size, 0);
        // The bytes are copied because both pictures are compared after the checks, and the
        // originals go back to the library with free().
        const std::vector<uint8_t> a(first->data, first->data + first->size);
        const std::vector<uint8_t> b(second->data, second->data + second->size);
        if (f.code == 4) {
            // A fatal check, because the lines below index the first two and last two bytes; with
            // an empty vector, size() - 2 would wrap around.
            ASSERT_GE(a.size(), 4u);
            // A JPEG stream starts with the marker FF D8 and ends with FF D9, so a truncated
            // picture shows at its tail. Decoding then proves the dimensions, which the byte count
            // cannot tell.
            EXPECT_EQ(a[0], 0xFF);
            EXPECT_EQ(a[1], 0xD8);
            EXPECT_EQ(a[a.size() - 2], 0xFF);
            EXPECT_EQ(a[a.size() - 1], 0xD9);
            const QImage decoded = QImage::fromData(a.data(), static_cast<int>(a.size()), "JPG");
            EXPECT_EQ(decoded.size(), QSize(f.width, f.height));
        } else {
            EXPECT_EQ(a.size(), expectedSize(f.code, f.width, f.height));
        }
        EXPECT_NE(a, b) << "the picture does not move";
        first->free();
        second->free();
    }
    const ZantrisdkSimFrameStats s = stats();
    // Two grabs for each of the seven formats make 14 buffers, and each must have been freed
    // exactly once.
    EXPECT_EQ(s.buffersHandedOut, 2 * static_cast<int64_t>(formats.size()));
    EXPECT_EQ(s.buffersFreed, s.buffersHandedOut);
    EXPECT_EQ(s.unknownFrees, 0);
}

TEST_F(SimulatedFrameLibrary, DmaFramesAreMemfdsReleasedOnceWithTheirHandle) {
    load(R"([{"width": 64, "height": 48, "framerate": 200, "format": "YUY2"}])");
    const int32_t h = openStreaming();
    const CameraImageDMAResult r = getCameraImageDMABuffer(h, 1, 64, 48);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.fd.has_value());
    struct stat st {};
    ASSERT_EQ(::fstat(*r.fd, &st), 0);
    // Two bytes per pixel: 64 * 48 * 2 = 6144, so the descriptor's file is exactly one picture
    // long.
    EXPECT_EQ(st.st_size, 64 * 48 * 2);
    EXPECT_EQ(releaseDMABuffer(h + 1, *r.fd), -1) << "a descriptor goes back only with its own handle";
    EXPECT_EQ(releaseDMABuffer(h, *r.fd), 0);
    // The first release ended the loan, so the same pair of handle and descriptor is now refused.
    EXPECT_EQ(releaseDMABuffer(h, *r.fd), -1);
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_EQ(s.fdsHandedOut, 1);
    EXPECT_EQ(s.fdsReleased, 1);
    // Both refused calls are counted: the one with the wrong handle and the repeated one. Neither
    // changes fdsReleased.
    EXPECT_EQ(s.unknownFdReleases, 2);
    EXPECT_EQ(s.liveFds, 0);
}

// DMA frames come from a queue of four memfd buffers per stream, as a driver's: a buffer is filled
// again only once its descriptor came back, released or closed by the consumer.
TEST_F(SimulatedFrameLibrary, DmaFramesComeFromFourBuffersReusedOnceTheirDescriptorIsBack) {
    load(R"([{"width": 64, "height": 48, "framerate": 1000, "format": "YUY2"}])");
    const int32_t h = openStreaming();
    using GrabDmaFn = int (*)(int, int*, int*, int, int, int, int);
    // The raw entry point is called here because getCameraImageDMABuffer passes a fixed wait of
    // 1000, and this test needs to choose its own.
    auto grabDma = reinterpret_cast<GrabDmaFn>(host_->resolveSymbol("zantrisdk", "getImageDMAFromCamera"));
    ASSERT_NE(grabDma, nullptr);
    // A short wait limit, so that a dry queue answers quickly.
    auto grab = [&](int waitMs = 1000) {
        int fd = -1, status = 0;
        // The return value and the status cell are separate answers: a grab that times out still
        // returns 0 and reports the failure through status, which the lambda turns into -1.
        EXPECT_EQ(grabDma(h, &fd, &status, waitMs, 1, 64, 48), 0);
        return status == 0 ? fd : -1;
    };
    // Descriptor numbers are reused by the system after a close, so a buffer is recognised by the
    // inode behind its descriptor instead.
    auto inodeOf = [](int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_ino : ino_t(0);
    };
    auto firstBytes = [](int fd) {
        std::vector<char> bytes(64 * 48 * 2);
        // pread reads from offset 0 without moving the file position, so repeated looks at a
        // buffer start at the same byte.
        EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        return bytes;
    };

    std::vector<int> held;
    std::set<ino_t> buffers;
    for (int i = 0; i < 4; ++i) {
        held.push_back(grab());
        ASSERT_GE(held.back(), 0);
        buffers.insert(inodeOf(held.back()));
    }
    EXPECT_EQ(buffers.size(), 4u) << "four buffers while all four are held";
    // Masking the seals first lets the library set further seals without failing this check.
    EXPECT_EQ(::fcntl(held[0], F_GET_SEALS) & (F_SEAL_SHRINK | F_SEAL_GROW), F_SEAL_SHRINK | F_SEAL_GROW)
        << "a mapping kept by the consumer never loses its pages";
    EXPECT_EQ(grab(30), -1) << "the queue ran dry: a time-out";

    // Given back through the SDK: that buffer is filled again, with the next picture.
    const ino_t released = inodeOf(held[1]);
    // Inode and contents must be read before the release, since the descriptor is no longer ours
    // to use afterwards.
    const std::vector<char> before = firstBytes(held[1]);
    EXPECT_EQ(releaseDMABuffer(h, held[1]), 0);
    // The other three buffers are still held, so the one just released is the sole candidate; a -1
    // here would mean it had not come back into the queue.
    held[1] = grab();
    ASSERT_GE(held[1], 0);
    EXPECT_EQ(inodeOf(held[1]), released);
    EXPECT_NE(firstBytes(held[1]), before);

    // Closed by the consumer instead: noticed, and the buffer comes back into turn all the same.
    const ino_t closed = inodeOf(held[2]);
    ::close(held[2]);
    // No release call was made for this buffer. The grab can succeed only if the library finds out
    // by itself that the descriptor was closed.
    held[2] = grab();
    ASSERT_GE(held[2], 0);
    EXPECT_EQ(inodeOf(held[2]), closed);

    ZantrisdkSimFrameStats s = stats();
    // Four first grabs plus one after the release and one after the close make six; the grab that
    // timed out handed out nothing.
    EXPECT_EQ(s.fdsHandedOut, 6);
    EXPECT_EQ(s.fdsReleased, 1);
    EXPECT_EQ(s.fdsClosedByConsumer, 1);
    EXPECT_EQ(s.liveFds, 4);
    EXPECT_EQ(s.dmaBuffers, 4);
    for (int fd : held) EXPECT_EQ(releaseDMABuffer(h, fd), 0);
    s = stats();
    EXPECT_EQ(s.liveFds, 0);
    EXPECT_EQ(s.dmaBuffers, 4) << "the streaming camera keeps its queue";
}

// A new frame size starts a new queue; buffers of the old size still held go when they come back,
// and a stopped stream gives its idle buffers up.
TEST_F(SimulatedFrameLibrary, DmaBuffersOfAnOldSizeOrAStoppedStreamDoNotStay) {
    load(R"([{"width": 64, "height": 48, "framerate": 1000, "format": "YUY2"}])");
    const int32_t h = openStreaming();
    const CameraImageDMAResult big = getCameraImageDMABuffer(h, 1, 64, 48);
    ASSERT_TRUE(big.fd.has_value());
    // Each small frame is released before the next is grabbed, so three rounds need just one
    // buffer of the new size.
    for (int i = 0; i < 3; ++i) {
        const CameraImageDMAResult small = getCameraImageDMABuffer(h, 1, 32, 24);
        ASSERT_TRUE(small.fd.has_value());
        struct stat st {};
        ASSERT_EQ(::fstat(*small.fd, &st), 0);
        EXPECT_EQ(st.st_size, 32 * 24 * 2);
        EXPECT_EQ(releaseDMABuffer(h, *small.fd), 0);
    }
    EXPECT_EQ(stats().dmaBuffers, 2) << "the held old-size buffer and one of the new size";
    // An old-size buffer cannot serve the current queue, so its return lowers the count from 2 to
    // 1 instead of making it idle.
    EXPECT_EQ(releaseDMABuffer(h, *big.fd), 0);
    EXPECT_EQ(stats().dmaBuffers, 1);

    EXPECT_EQ(invokeInt("stopStreaming", h), 0);
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    // Resolved directly so that the grab on the stopped stream waits 10 rather than the wrapper's
    // 1000.
    auto grab = reinterpret_cast<GrabFn>(host_->resolveSymbol("zantrisdk", "getImageFromCamera"));
    int size = 0;
    EXPECT_EQ(grab(h, &size, 10, 1, 32, 24), nullptr);  // a grab while stopped: a time-out
    EXPECT_EQ(size, -1);
    EXPECT_EQ(stats().dmaBuffers, 0);
    EXPECT_EQ(stats().liveFds, 0);
}

TEST_F(SimulatedFrameLibrary, FollowsTheCamerasGrabScriptThenStreams) {
    // Each script entry answers one grab: a negative number is an error code, "none" means no
    // buffer at all, and 0 is a normal frame. The seventh grab runs past the six entries and gets
    // an ordinary frame.
    load(R"([{"width": 32, "height": 24, "framerate": 500, "format": "RGB"}])",
         R"([-1, -4, "none", -2, -7, 0])");
    const int32_t h = openStreaming();
    std::vector<std::string> seen;
    for (int i = 0; i < 7; ++i) {
        auto b = getCameraImageBuffer(h, 9, 32, 24);
        if (!b) {
            seen.push_back("none");
        } else if (b->size < 0) {
            // An error arrives as a buffer object with a negative size and no data, so there is
            // nothing to free in this branch.
            EXPECT_EQ(b->data, nullptr);
            seen.push_back(std::to_string(b->size));
        } else {
            seen.push_back("frame");
            b->free();
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"-1", "-4", "none", "-2", "-7", "frame", "frame"}));
}

TEST_F(SimulatedFrameLibrary, AnswersTimeOutWhileNotStreamingAndInternalErrorForUnknownHandles) {
    load(R"([{"width": 32, "height": 24, "framerate": 500, "format": "RGB"}])");
    const int32_t h = openStreaming();
    EXPECT_EQ(invokeInt("stopStreaming", h), 0);
    auto stopped = getCameraImageBuffer(h, 9, 32, 24);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->size, -1);
    // A handle that was not opened gets -3, whereas the known but stopped handle above gets -1;
    // callers can tell the two apart.
    auto unknown = getCameraImageBuffer(h + 100, 9, 32, 24);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->size, -3);
    EXPECT_EQ(stats().buffersHandedOut, 0);
}

TEST_F(SimulatedFrameLibrary, SeveralWorkersGrabAtOnce) {
    load(
        R"([{"width": 32, "height": 24, "framerate": 1000, "format": "BGRA"}])", "[]",
        R"(, {"name": "Second", "devicePath": "/dev/video1", "formats": [{"width": 16, "height": 8, "framerate": 1000, "format": "NV12"}]})");
    const int32_t a = openStreaming(0);
    const int32_t b = openStreaming(1);
    std::atomic<int> frames{0}, wrongSize{0};
    // Runs on four threads at once. It shares nothing with them but the two atomic counters and
    // leaves the expectations to the main thread after the joins.
    auto run = [&](int32_t h, int code, int w, int ht, bool dma) {
        for (int i = 0; i < 40; ++i) {
            if (dma) {
                auto r = getCameraImageDMABuffer(h, code, w, ht);
                if (r.status == 0 && r.fd) {
                    ++frames;
                    releaseDMABuffer(h, *r.fd);
                }
            } else if (auto f = getCameraImageBuffer(h, code, w, ht); f && f->size > 0) {
                ++frames;
                if (static_cast<std::size_t>(f->size) != expectedSize(code, w, ht)) ++wrongSize;
                f->free();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(run, a, 5, 32, 24, false);
    threads.emplace_back(run, a, 5, 32, 24, true);
    threads.emplace_back(run, b, 3, 16, 8, false);
    threads.emplace_back(run, b, 3, 16, 8, true);
    for (auto& t : threads) t.join();
    // Four threads times 40 grabs: a single time-out or error in any thread would leave the total
    // below 160.
    EXPECT_EQ(frames.load(), 160);
    EXPECT_EQ(wrongSize.load(), 0);
    // Read after the joins, when no grab or release is still under way, so the sums are final.
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_EQ(s.buffersHandedOut + s.fdsHandedOut, 160);
    EXPECT_EQ(s.liveBuffers + s.liveFds, 0);
    EXPECT_EQ(s.unknownFrees + s.unknownFdReleases, 0);
}

// Hand-made entry points for what the simulated SDK never answers.
struct FakeSdk {
    // Its address serves as a non-null buffer address; the fake entry points do not read or write
    // through it.
    static inline uint8_t byte = 0;
    static inline int32_t sizeCell = 0;
    static inline uint8_t* returned = nullptr;
    static inline int32_t dmaReturn = 0, dmaFd = 0, dmaStatus = 0;
    static inline int frees = 0;
    // Overwritten by both getImage and getDma, so it describes the latest call alone.
    static inline std::vector<int32_t> lastArgs;

    static uint8_t* getImage(int32_t h, int32_t* size, int32_t wait, int32_t fmt, int32_t w, int32_t ht) {
        // The size cell is recorded before it is overwritten, which lets the test see what the
        // caller had put in it.
        lastArgs = {h, *size, wait, fmt, w, ht};
        *size = sizeCell;
        return returned;
    }
    static int32_t getDma(int32_t h, int32_t* fd, int32_t* status, int32_t wait, int32_t fmt, int32_t w,
                          int32_t ht) {
        lastArgs = {h, *fd, *status, wait, fmt, w, ht};
        *fd = dmaFd;
        *status = dmaStatus;
        return dmaReturn;
    }
    static void freeBuffer(uint8_t*) { ++frees; }
    // The order is positional: the third entry, the descriptor release, is left null so that its
    // absence can be tested.
    static ZantriCameraFrameFunctions functions() { return {getImage, getDma, nullptr, freeBuffer}; }
};

TEST(ZantriCameraFrame, ReadsTheResultCellsAsDocumented) {
    ZantriCameraFrameLibrary lib(FakeSdk::functions());
    struct Row {
        int32_t size;
        uint8_t* address;
        const char* expected;
    };
    // A negative size wins over the address and is passed on with null data. Otherwise both a
    // positive size and an address are needed, so 0 with an address and 12 without one both give
    // no buffer.
    const std::vector<Row> rows = {
        {-1, &FakeSdk::byte, "null,-1"},  // an address beside an error code is not used
        {0, nullptr, "none"},
        {0, &FakeSdk::byte, "none"},
        {12, nullptr, "none"},
        {12, &FakeSdk::byte, "data,12"},
    };
    for (const Row& row : rows) {
        FakeSdk::sizeCell = row.size;
        FakeSdk::returned = row.address;
        const auto r = lib.getCameraImageBuffer(7, 3, 640, 480);
        const std::string got =
            !r ? "none" : std::string(r->data ? "data," : "null,") + std::to_string(r->size);
        EXPECT_EQ(got, row.expected) << row.size;
    }
    EXPECT_EQ(FakeSdk::lastArgs, (std::vector<int32_t>{7, 0, 1000, 3, 640, 480}))
        << "cell zero-filled, wait 1000";

    struct DmaRow {
        int32_t ret, fd, status;
        std::optional<int32_t> expectedFd;
    };
    // A descriptor is reported when the call returned 0 and the descriptor is not negative. A bad
    // status does not hide it: the last row yields descriptor 4 together with status -2, so the
    // receiver still has it to give back.
    const std::vector<DmaRow> dmaRows = {
        {0, 9, 0, 9}, {0, -1, 0, std::nullopt}, {5, 12, 0, std::nullopt}, {0, 4, -2, 4}};
    for (const DmaRow& row : dmaRows) {
        FakeSdk::dmaReturn = row.ret;
        FakeSdk::dmaFd = row.fd;
        FakeSdk::dmaStatus = row.status;
        const CameraImageDMAResult r = lib.getCameraImageDMABuffer(7, 1, 320, 240);
        EXPECT_EQ(r.fd, row.expectedFd) << row.ret << "/" << row.fd;
        EXPECT_EQ(r.status, row.status);
    }
    // Both result cells, descriptor and status, were zero when the call was made; the wait follows
    // them.
    EXPECT_EQ(FakeSdk::lastArgs, (std::vector<int32_t>{7, 0, 0, 1000, 1, 320, 240}));
}

TEST(ZantriCameraFrame, FreesOnlyRealBuffersAndFailsWithoutEntryPoints) {
    ZantriCameraFrameLibrary lib(FakeSdk::functions());
    // The counter is static and outlives a test, so it is reset before counting.
    FakeSdk::frees = 0;
    CameraImageBuffer{nullptr, -1, &lib}.free();
    EXPECT_EQ(FakeSdk::frees, 0);
    CameraImageBuffer{&FakeSdk::byte, 1, &lib}.free();
    EXPECT_EQ(FakeSdk::frees, 1);
    EXPECT_EQ(lib.releaseDMABuffer(7, 3), -1) << "no releaseImageFd in this library";

    // With all entry points null, a grab must throw instead of calling through a null pointer.
    ZantriCameraFrameLibrary empty(ZantriCameraFrameFunctions{});
    EXPECT_THROW(empty.getCameraImageBuffer(1, 1, 2, 2), std::exception);
    EXPECT_THROW(empty.getCameraImageDMABuffer(1, 1, 2, 2), std::exception);
}

}  // namespace
}  // namespace zv::test

#include "sim_scenario.h"

namespace zv::test {
namespace {

TEST(SimulatedGrabScript, ParsesStepsAndRefusesBadOnes) {
    using zantrisim::Json;
    const Json ok = Json::parse(R"({"cameras": [{"name": "C", "devicePath": "/dev/video0",
        "grabScript": [-2, "none", {"code": -1, "delayMs": 30}, {"none": true}]}]})");
    const auto script = zantrisim::SimScenario::fromJson(ok).cameras.at(0).grabScript;
    ASSERT_EQ(script.size(), 4u);
    // A bare number becomes a step with that code, no delay and noFrame unset.
    EXPECT_EQ(std::make_tuple(script[0].code, script[0].delayMs, script[0].noFrame),
              std::make_tuple(-2, 0, false));
    EXPECT_TRUE(script[1].noFrame);
    EXPECT_EQ(std::make_tuple(script[2].code, script[2].delayMs), std::make_tuple(-1, 30));
    EXPECT_TRUE(script[3].noFrame);

    // In turn: a script that is not a list, an unknown word, an unknown key beside a valid code,
    // and a negative delay.
    for (const char* bad :
         {R"("oops")", R"(["later"])", R"([{"code": -1, "wait": 5}])", R"([{"delayMs": -5}])"}) {
        SCOPED_TRACE(bad);
        const Json j = Json::parse(
            std::string(R"({"cameras": [{"name": "C", "devicePath": "/dev/video0", "grabScript": )") + bad +
            "}]}");
        try {
            zantrisim::SimScenario::fromJson(j);
            ADD_FAILURE() << "accepted";
        } catch (const zantrisim::ScenarioError& e) {
            // The message has to name the offending key, so that the writer of a scenario can find
            // it.
            EXPECT_NE(std::string(e.what()).find("grabScript"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zv::test
