/*
 * Drives the capture handler on the test's own thread, one frame per processOneFrame() call,
 * against a scripted camera library, and feeds made-up frame times to the rate calculator. A
 * typical test starts a handler, fills the scripted queues, processes frames and compares the
 * messages that come out of the port. Messages stay in transit until the event loop runs, which
 * words() and settle() see to, and frames left in transit hold the handler back. The scripted
 * queues and counters are static, so they are reset before each test.
 */
#include <algorithm>
#include <deque>
#include <tuple>

#include <gtest/gtest.h>

#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"
#include "streaming_fixture.h"
#include "support/log_capture.h"
#include "zantrisdk/zantri_camera_frame.h"

namespace zv::test {
namespace {

// Entry points answering from queues: a regular grab takes (size, hasData), a DMA grab takes
// (return, fd, status). Empty queues answer "no frame" and a time-out.
struct ScriptedSdk {
    // Regular frames carry this address, so a test can check that the pointer is passed on
    // unchanged.
    static inline uint8_t pixels[64] = {};
    // Static because the library takes plain function pointers, which cannot carry an object.
    static inline std::deque<std::pair<int32_t, bool>> regular;
    static inline std::deque<std::tuple<int32_t, int32_t, int32_t>> dma;
    static inline int regularGrabs = 0, dmaGrabs = 0, frees = 0;
    static inline std::vector<std::pair<int32_t, int32_t>> released;

    static void reset() {
        regular.clear();
        dma.clear();
        regularGrabs = dmaGrabs = frees = 0;
        released.clear();
    }
    static uint8_t* getImage(int32_t, int32_t* size, int32_t, int32_t, int32_t, int32_t) {
        ++regularGrabs;
        // The size is left unwritten here, so the caller's own starting value decides how the null
        // is read.
        if (regular.empty()) return nullptr;
        auto [s, data] = regular.front();
        regular.pop_front();
        *size = s;
        // Size and address are scripted independently, so {-1, true} returns an error code
        // together with a non-null address. That is how a test can see whether such an address
        // gets freed.
        return data ? pixels : nullptr;
    }
    static int32_t getDma(int32_t, int32_t* fd, int32_t* status, int32_t, int32_t, int32_t, int32_t) {
        ++dmaGrabs;
        if (dma.empty()) {
            *status = -1;
            *fd = -1;
            return 0;
        }
        // The queue holds (return, fd, status), and the three are independent too: a descriptor
        // can come with a failing status, and status 0 without a descriptor.
        auto [ret, f, st] = dma.front();
        dma.pop_front();
        *fd = f;
        *status = st;
        return ret;
    }
    static int32_t release(int32_t handle, int32_t fd) {
        // Keeps the handle with the descriptor, so a test can check which descriptor went back and
        // on which handle.
        released.emplace_back(handle, fd);
        return 0;
    }
    // Counts only, as the pixels are a static array that must not really be freed.
    static void freeBuffer(uint8_t*) { ++frees; }
};

class CaptureLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedSdk::reset();
        ::unsetenv("QZ_TRACE_DMA_FD_LIFECYCLE");
        // The port's items can hold other types than messages; those are ignored here.
        port_.listen([this](const LocalCameraStreamPortItem& item) {
            if (auto* m = std::get_if<LocalCameraStreamIsolateMessage>(&item)) messages_.push_back(*m);
        });
    }
    // The environment belongs to the whole process, so a switch left on would reach later tests.
    // SetUp clears it as well, in case the shell had set it.
    void TearDown() override { ::unsetenv("QZ_TRACE_DMA_FD_LIFECYCLE"); }

    // Replaces the previous handler, so a reference returned earlier is no longer valid. Start is
    // handled before returning, and the caller may fill the queues before or after this call as
    // long as it is before the first processOneFrame(). Each reading of the clock first moves
    // nowUs_ on by autoStepUs_.
    LocalCameraStreamIsolateHandler& handler(bool dma) {
        handler_ = std::make_unique<LocalCameraStreamIsolateHandler>(
            port_.sendPort(),
            LocalCameraStreamIsolateOptions{&library_, [this] { return nowUs_ += autoStepUs_; }}, nullptr);
        handler_->handle(
            LocalCameraStreamIsolateMessage::start(LocalCameraStreamStartPayload::fromRequest(request(dma))));
        return *handler_;
    }

    // The distinct values make mix-ups visible: handle 42 comes back in the released pairs, and
    // the log test expects camera 1001, format 1 and 640 x 480 under their own keys.
    static LocalCameraStreamRequest request(bool dma) {
        return LocalCameraStreamRequest{LocalCameraStreamKey::simulationSlot(2, "/dev/video4"),
                                        2,
                                        "/dev/video4",
                                        1001,
                                        42,
                                        640,
                                        480,
                                        1,
                                        false,
                                        dma};
    }

    // Messages sent so far, as words.
    std::vector<std::string> words() {
        // Lets the port deliver what was sent; before this the messages have not reached
        // messages_.
        settle();
        std::vector<std::string> out;
        for (const auto& m : messages_) {
            switch (m.type) {
                case LocalCameraStreamIsolateMessageType::regularFrame:
                    out.push_back("regular");
                    break;
                case LocalCameraStreamIsolateMessageType::dmaFrame:
                    out.push_back("dma:" +
                                  std::to_string(m.payloadAs<LocalCameraDmaFrameIsolatePayload>()->dmaFd));
                    break;
                case LocalCameraStreamIsolateMessageType::frameStats:
                    // A rate of exactly 0 means that no rate is known yet, so it gets a word of
                    // its own.
                    out.push_back(m.payloadAs<LocalCameraFrameStatsIsolatePayload>()->fps == 0 ? "stats:0"
                                                                                               : "stats");
                    break;
                case LocalCameraStreamIsolateMessageType::error:
                    out.push_back("error:" + std::to_string(*m.payloadAs<int64_t>()));
                    break;
                case LocalCameraStreamIsolateMessageType::stopped:
                    out.push_back("stopped");
                    break;
                default:
                    out.push_back("other");
                    break;
            }
        }
        // Clearing makes each call report just the messages since the previous one.
        messages_.clear();
        return out;
    }

    ZantriCameraFrameLibrary library_{ZantriCameraFrameFunctions{
        ScriptedSdk::getImage, ScriptedSdk::getDma, ScriptedSdk::release, ScriptedSdk::freeBuffer}};
    // Declared before handler_, as is the library, so both are destroyed after the handler that
    // uses them.
    LocalCameraUiReceivePort port_{{}};
    std::vector<LocalCameraStreamIsolateMessage> messages_;
    std::unique_ptr<LocalCameraStreamIsolateHandler> handler_;
    int64_t nowUs_ = 1'000'000;
    int64_t autoStepUs_ = 10'000;  // each reading 10 ms later
};

TEST_F(CaptureLoop, GrabResultsBecomeMessagesAndDecideWhetherTheLoopGoesOn) {
    struct Row {
        bool dma;
        std::pair<int32_t, bool> regular;                 // used when !dma
        std::tuple<int32_t, int32_t, int32_t> dmaResult;  // used when dma (after a good probe)
        bool goesOn;
        std::vector<std::string> sent;
        int frees;
    };
    // Three outcomes are told apart. A frame sends itself and its rate; a recoverable error sends
    // the rate alone and the loop goes on; a fatal one sends its code and ends the loop. A regular
    // size of 0 is no frame yet and sends nothing. An unknown regular code such as -7 is reported
    // as -999, while the DMA path passes -7 on as it is.
    const std::vector<Row> rows = {
        {false, {16, true}, {}, true, {"regular", "stats:0"}, 0},
        {false, {0, false}, {}, true, {}, 0},
        {false, {-1, true}, {}, true, {"stats:0"}, 0},
        {false, {-4, false}, {}, true, {"stats:0"}, 0},
        {false, {-2, false}, {}, false, {"error:-2"}, 0},
        {false, {-3, false}, {}, false, {"error:-3"}, 0},
        {false, {-7, false}, {}, false, {"error:-999"}, 0},
        {true, {}, {0, 9, 0}, true, {"dma:9", "stats:0"}, 0},
        {true, {}, {0, 9, -1}, true, {"stats:0"}, 0},
        {true, {}, {0, -1, -4}, true, {"stats:0"}, 0},
        {true, {}, {0, 5, -7}, false, {"error:-7"}, 0},
        {true, {}, {0, -1, 0}, false, {"error:0"}, 0},  // status 0 without a descriptor is unknown
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.sent) + (row.dma ? " dma" : " regular"));
        ScriptedSdk::reset();
        auto& h = handler(row.dma);
        if (row.dma) {
            // The first DMA grab after a start is the probe, which takes descriptor 3. The row's
            // own result therefore has to be second in the queue.
            ScriptedSdk::dma = {{0, 3, 0}, row.dmaResult};
        } else {
            ScriptedSdk::regular = {row.regular};
        }
        EXPECT_EQ(h.processOneFrame(), row.goesOn);
        EXPECT_EQ(words(), row.sent);
        EXPECT_EQ(ScriptedSdk::frees, row.frees) << "the application never frees an error result's address";
        // Only the probe's descriptor goes back on handle 42. Descriptor 9 of a sent frame leaves
        // in the message unreleased, and this loop does not release one that comes with an error
        // status either.
        if (row.dma) {
            EXPECT_EQ(ScriptedSdk::released, (std::vector<std::pair<int32_t, int32_t>>{{42, 3}}))
                << "probe frame";
        }
    }
}

TEST_F(CaptureLoop, RecoverableErrorsAreLoggedWithTheirDetails) {
    // Must exist before the grab, or the warning would be written uncaptured.
    LogCapture logs;
    auto& h = handler(false);
    ScriptedSdk::regular = {{-4, false}};
    ASSERT_TRUE(h.processOneFrame());
    const auto warnings = logs.withPrefix("Recoverable regular capture error, retrying next frame");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].tag, "LocalCameraStreamIsolate");
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    ASSERT_TRUE(warnings[0].data);
    QStringList shown;
    // Joining the pairs in their stored order makes the comparison cover the order of the keys as
    // well as their values.
    for (const auto& [k, v] : *warnings[0].data) shown << k + "=" + v.toString();
    EXPECT_EQ(shown.join(","),
              "errorCode=-4,errorName=bufferCorrupted,handleId=42,cameraId=1001,"
              "devicePath=/dev/video4,format=1,width=640,height=480");
}

TEST_F(CaptureLoop, EachFrameCarriesTheRateOfItsStats) {
    // The clock now moves by the loop's 25 ms steps alone, however often the handler reads it. The
    // default step would add to the intervals and spoil the exact rate.
    autoStepUs_ = 0;
    auto& h = handler(false);
    // A frame every 25 ms: the 41st is the first whose frames span a second.
    constexpr int kFrames = 45;
    for (int i = 0; i < kFrames; ++i) ScriptedSdk::regular.push_back({16, true});
    std::vector<double> fps;
    for (int i = 0; i < kFrames; ++i) {
        nowUs_ += 25'000;
        ASSERT_TRUE(h.processOneFrame());
        settle();
        // Each grab yields the frame first and its stats second, and the indexes below rely on
        // that order.
        ASSERT_EQ(messages_.size(), 2u);
        const auto* frame = messages_[0].payloadAs<LocalCameraRegularFrameIsolatePayload>();
        ASSERT_NE(frame, nullptr);
        // The frame travels as a bare address, with no copy of the pixels made on the way.
        EXPECT_EQ(frame->address, reinterpret_cast<intptr_t>(ScriptedSdk::pixels));
        EXPECT_EQ(std::make_tuple(frame->size, frame->width, frame->height, frame->format),
                  std::make_tuple(int64_t(16), int64_t(640), int64_t(480), int64_t(1)));
        EXPECT_EQ(messages_[1].payloadAs<LocalCameraFrameStatsIsolatePayload>()->fps, frame->fps);
        fps.push_back(frame->fps);
        messages_.clear();
    }
    // Forty frames span 39 x 25 = 975 ms, too short for a rate. Frame 41, at index 40, completes
    // 40 intervals in 1000 ms, which is exactly 40 a second.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fps[i], 0) << i;
    EXPECT_DOUBLE_EQ(fps[40], 40.0);
    EXPECT_DOUBLE_EQ(fps.back(), 40.0);
}

// When a camera's frames are posted: a camera making fps frames a second for durationMs, whose
// frames wait while the reader is held up (a stall from..to); of the frames made during a stall
// the newest `queue` are kept and posted back to back (burstGapMs apart) when it ends.
struct Stall {
    // The range is half open: a frame made exactly at toMs is no longer held.
    double fromMs, toMs;
};
// For example 10 fps over 500 ms with a stall from 100 to 300 and a queue of 1: frame 0 is posted
// at 0, frames 100 and 200 are held, and 200 alone is posted at 300. Frame 300 then follows at
// 300.3 and frame 400 at 400.
std::vector<double> postedAtMs(double fps, double durationMs, const std::vector<Stall>& stalls, int queue,
                               double burstGapMs = 0.3) {
    std::vector<double> posted;
    std::vector<double> held;  // made during the current stall
    const Stall* current = nullptr;
    // Reads the end of the stall from `current`, so it has to run before `current` moves on.
    auto flush = [&] {
        // Skips the oldest frames beyond the queue: 10 held with a queue of 8 start at index 2.
        // With fewer held than the queue takes, the difference is negative and max() keeps them
        // all.
        const int from = std::max(0, static_cast<int>(held.size()) - queue);
        for (int i = from; i < static_cast<int>(held.size()); ++i)
            posted.push_back(current->toMs + (i - from) * burstGapMs);
        held.clear();
    };
    for (int k = 0; k * 1000.0 / fps < durationMs; ++k) {
        const double madeMs = k * 1000.0 / fps;
        const Stall* in = nullptr;
        for (const Stall& s : stalls) {
            if (madeMs >= s.fromMs && madeMs < s.toMs) in = &s;
        }
        // Comparing pointers catches both the end of a stall and a direct step from one stall into
        // the next.
        if (current && in != current) flush();
        current = in;
        if (in) {
            held.push_back(madeMs);
        } else {
            // A frame made just after a burst may not overtake it, so it is posted at least one
            // gap after the last. This keeps the times ascending.
            posted.push_back(posted.empty() ? madeMs : std::max(madeMs, posted.back() + burstGapMs));
        }
    }
    // If the frames run out during a stall, those held are still posted at its end, even when that
    // is later than durationMs.
    if (current) flush();
    return posted;
}

// The rate a stream reports for frames posted at given times (ms): never a figure before its frames
// span a second, never one far above the camera's rate however the frames bunch up, and the camera's
// rate once they flow evenly.
TEST(StreamFrameRate, CountsTheFramesOfTheLastSecondWhateverTheirBursts) {
    struct Row {
        const char* what;
        std::vector<double> postedMs;
        double cameraFps;  // 0: no rate at all
        // no rate until this long after the first frame and after the last pause over two seconds
        std::vector<double> silentSinceMs;
        // A fraction of the camera's rate: 0.03 at 30 fps allows an error of 0.9.
        double finalTolerance = 0.03;
    };
    // The first part ends at about 1967 ms and the second starts at 5000. The pause is over two
    // seconds, so that row expects a second silent period from 5000.
    std::vector<double> stalledThreeSeconds = postedAtMs(30, 2000, {}, 0);
    for (double t : postedAtMs(30, 2000, {}, 0)) stalledThreeSeconds.push_back(t + 5000);
    std::vector<double> decoderTriples;  // a decoder handing out three pictures every 100 ms
    for (int i = 0; i < 60; ++i) {
        for (int j = 0; j < 3; ++j) decoderTriples.push_back(i * 100.0 + j * 0.5);
    }
    std::vector<double> alternating;
    // Even frames are on time and odd ones 16 ms late, so the gaps alternate between about 49 and
    // 17 ms while the average stays at 33.3 ms.
    for (int i = 0; i < 120; ++i) alternating.push_back(i * (1000.0 / 30) + (i % 2 ? 8 : -8) + 8);
    const std::vector<Row> rows = {
        {"steady 30 fps", postedAtMs(30, 4000, {}, 0), 30, {0}},
        {"steady 60 fps", postedAtMs(60, 4000, {}, 0), 60, {0}},
        {"six frames queued before the first grab",
         [] {
             std::vector<double> v = postedAtMs(30, 4000, {}, 0);
             // Each insertion goes in front with a larger lead, giving -0.6 up to -0.1 in
             // ascending order. The first frame is thus at -0.6, from where this row's silent
             // second is counted.
             for (int i = 0; i < 6; ++i) v.insert(v.begin(), -0.1 * (i + 1));
             return v;
         }(),
         30,
         {-0.6}},
        {"a busy start: nothing for 500 ms, then four queued frames at once",
         postedAtMs(30, 4000, {{0, 500}}, 4, 0),
         30,
         {500}},
        {"held up 400 ms every 1.5 s, a queue of eight frames after each",
         postedAtMs(30, 6000, {{1000, 1400}, {2500, 2900}, {4000, 4400}}, 8),
         30,
         {0}},
        {"held up a whole second, a queue of thirty frames after it",
         postedAtMs(30, 6000, {{1500, 2500}}, 30),
         30,
         {0}},
        {"a decoder handing out three pictures at a time", decoderTriples, 30, {0}},
        {"frames alternately late and early", alternating, 30, {0}},
        {"three seconds without frames", stalledThreeSeconds, 30, {0, 5000}},
        {"a clock that does not move", std::vector<double>(20, 0.0), 0, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::int64_t nowUs = 0;
        // The row's times are the calculator's only clock: no figure here depends on this machine.
        LocalCameraStreamFpsCalculator calc([&] { return nowUs; });
        double highest = 0, last = 0;
        for (double t : row.postedMs) {
            // Converts milliseconds to microseconds. The base of ten seconds keeps the clock
            // positive for the times below zero: -0.6 ms becomes 9,999,400.
            nowUs = 10'000'000 + static_cast<std::int64_t>(t * 1000);
            const double rate = calc.calculate();
            for (double since : row.silentSinceMs) {
                // The end of the second is excluded, because a frame exactly 1000 ms after the
                // first may already report a rate.
                if (t >= since && t < since + 1000) EXPECT_EQ(rate, 0) << "at " << t << " ms";
            }
            // A burst may raise the figure to at most half above the camera's rate, 45 for 30 fps.
            // For the row with rate 0 the limit is 0 too.
            EXPECT_LE(rate, row.cameraFps * 1.5) << "at " << t << " ms";
            highest = std::max(highest, rate);
            last = rate;
        }
        // With the clock standing still no second ever passes, so there is no final rate to
        // compare and no restart to try.
        if (row.cameraFps == 0) {
            EXPECT_EQ(highest, 0);
            continue;
        }
        EXPECT_NEAR(last, row.cameraFps, row.cameraFps * row.finalTolerance);
        // After the reset, the first call has no earlier frame to measure from and gives 0. The
        // next comes a full second later, which is enough for a rate again.
        calc.reset();
        nowUs += 100'000;
        EXPECT_EQ(calc.calculate(), 0) << "a new start waits for a new second of frames";
        nowUs += 1'000'000;
        EXPECT_GT(calc.calculate(), 0);
    }
}

TEST_F(CaptureLoop, ARequestedRegularFrameStaysPendingUntilOneIsSent) {
    auto& h = handler(true);
    ScriptedSdk::dma = {{0, 3, 0}, {0, 8, 0}};
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(words(), (std::vector<std::string>{"dma:8", "stats:0"}));
    h.handle(LocalCameraStreamIsolateMessage::requestRegularFrame());
    // The empty grab and the recoverable error leave the request open, and the third grab fulfils
    // it. In messages, the first adds nothing, the second a rate, the third a frame and its rate.
    ScriptedSdk::regular = {{0, false}, {-1, false}, {16, true}};
    ASSERT_TRUE(h.processOneFrame());
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(h.pendingRegularFrames(), 1);
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(h.pendingRegularFrames(), 0);
    // (no rate yet: the first window of intervals is not full)
    EXPECT_EQ(words(), (std::vector<std::string>{"stats:0", "regular", "stats:0"}));
    // With the request met the loop is back to DMA. Descriptor 11 comes out as a frame, which
    // shows that no second probe took it.
    ScriptedSdk::dma = {{0, 11, 0}};
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(words(), (std::vector<std::string>{"dma:11", "stats:0"}));
}

// A UI thread that has not taken the frames sent (a busy machine) holds the loop: it grabs nothing
// more until the UI side catches up, so the UI never falls behind by more than a couple of frames.
TEST_F(CaptureLoop, NoFrameIsGrabbedWhileTheUiSideHasNotTakenTheLastOnes) {
    for (const bool dma : {false, true}) {
        SCOPED_TRACE(dma ? "dma" : "regular");
        ScriptedSdk::reset();
        auto& h = handler(dma);
        // Both queues hold more than six turns could use, so the count of grabs is limited by the
        // handler and not by the script.
        ScriptedSdk::regular.assign(10, {16, true});
        ScriptedSdk::dma = {{0, 3, 0}};
        for (int fd = 10; fd < 20; ++fd) ScriptedSdk::dma.emplace_back(0, fd, 0);
        // The UI thread does not run: the frames stay in transit.
        for (int turn = 0; turn < 6; ++turn) ASSERT_TRUE(h.processOneFrame());
        // The probe is a DMA grab as well but sends no frame, so it is subtracted. A turn that is
        // held back still returns true: the loop waits, it does not end.
        const int grabbed = dma ? ScriptedSdk::dmaGrabs - 1 : ScriptedSdk::regularGrabs;
        EXPECT_EQ(grabbed, 2) << "two frames wait for the UI side, no more";
        EXPECT_EQ(words().size(), 4u) << "two frames and their rates, delivered once the UI thread runs";
        ASSERT_TRUE(h.processOneFrame());
        EXPECT_EQ(dma ? ScriptedSdk::dmaGrabs - 1 : ScriptedSdk::regularGrabs, 3)
            << "taken: the loop grabs again";
        // Takes the third frame, since the next pass uses the same port and would otherwise start
        // with a frame in transit.
        words();
    }
}

TEST_F(CaptureLoop, AFailedProbeMeansRegularFramesUntilTheNextStart) {
    ::setenv("QZ_TRACE_DMA_FD_LIFECYCLE", "1", 1);
    LogCapture logs;
    auto& h = handler(true);
    // The probe fails by its status, -3, even though a descriptor came with it.
    ScriptedSdk::dma = {{0, 4, -3}};
    ScriptedSdk::regular = {{16, true}, {16, true}};
    ASSERT_TRUE(h.processOneFrame());
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(words(), (std::vector<std::string>{"regular", "stats:0", "regular", "stats:0"}));
    // The second frame did not probe again: the failed result is remembered until a new start.
    EXPECT_EQ(ScriptedSdk::dmaGrabs, 1);
    // Tracing is switched on, yet a failed probe leaves neither a trace entry nor a message of its
    // own.
    EXPECT_TRUE(logs.withPrefix("DMA fd lifecycle").empty());
    EXPECT_TRUE(logs.withPrefix("DMA probe failed").empty());

    // The same handler is started again, which forgets the failed probe. One earlier grab, a new
    // probe and a frame make three DMA grabs in all.
    h.handle(
        LocalCameraStreamIsolateMessage::start(LocalCameraStreamStartPayload::fromRequest(request(true))));
    ScriptedSdk::dma = {{0, 4, 0}, {0, 6, 0}};
    ASSERT_TRUE(h.processOneFrame());
    EXPECT_EQ(ScriptedSdk::dmaGrabs, 3);
    EXPECT_EQ(words(), (std::vector<std::string>{"dma:6", "stats:0"}));
}

TEST_F(CaptureLoop, DescriptorTraceOnlyWhenTheSwitchIsExactlyOne) {
    for (const char* value : {"true", "1"}) {
        SCOPED_TRACE(value);
        ::setenv("QZ_TRACE_DMA_FD_LIFECYCLE", value, 1);
        LogCapture logs;
        auto& h = handler(true);
        // Descriptor 3 is for the probe, 7 and 8 for the two frames.
        ScriptedSdk::dma = {{0, 3, 0}, {0, 7, 0}, {0, 8, 0}};
        ASSERT_TRUE(h.processOneFrame());
        ASSERT_TRUE(h.processOneFrame());
        const auto entries = logs.withPrefix("DMA fd lifecycle: ");
        if (std::string(value) != "1") {
            EXPECT_TRUE(entries.empty());
            words();  // delivered: the port's frames in transit do not hold the next handler
            continue;
        }
        std::vector<std::string> seen;
        for (const auto& e : entries) {
            EXPECT_EQ(e.tag, "LocalCameraDmaFdLifecycle");
            const QVariant seq = dataValue(*e.data, "frameSequence");
            // 18 is the length of "DMA fd lifecycle: ", so what remains is the stage. Probe
            // entries have no frame number and show "-".
            seen.push_back(e.message.mid(18).toStdString() + "/" +
                           dataValue(*e.data, "dmaFd").toString().toStdString() + "/" +
                           (seq.isValid() ? seq.toString().toStdString() : "-"));
        }
        // Frame numbers start at 1 and the probe is not counted. A probe descriptor is released at
        // once, whereas a frame's is handed on without a release entry.
        EXPECT_EQ(seen, (std::vector<std::string>{"probe-acquired/3/-", "probe-released/3/-", "acquired/7/1",
                                                  "handoff-to-main-isolate/7/1", "acquired/8/2",
                                                  "handoff-to-main-isolate/8/2"}));
        QStringList keys;
        // Entry 2 is the first that belongs to a frame. The two probe entries before it lack
        // frameSequence, so their keys would not match.
        for (const auto& [k, v] : *entries[2].data) keys << k;
        EXPECT_EQ(keys.join(","),
                  "slotIndex,cameraId,handleId,dmaFd,result,frameSequence,width,height,format,"
                  "softwareRendering,preferDmaBuffer");
        words();
    }
}

TEST_F(CaptureLoop, AStopBeforeAnyStartEndsWithStoppedOnly) {
    LocalCameraStreamIsolateHandler h(port_.sendPort(), LocalCameraStreamIsolateOptions{&library_, {}},
                                      nullptr);
    LocalCameraWorkerInbox inbox;
    // runLoop() runs on this thread, so the stop has to be waiting in the inbox before the call;
    // nothing could send it afterwards.
    inbox.send(LocalCameraStreamIsolateMessage::stop());
    h.runLoop(inbox);
    EXPECT_EQ(words(), std::vector<std::string>{"stopped"});
    EXPECT_EQ(ScriptedSdk::regularGrabs + ScriptedSdk::dmaGrabs, 0);
}

TEST_F(CaptureLoop, AFailingLibraryEndsTheLoopWithoutAnErrorMessage) {
    LogCapture logs;
    // None of the entry points is set, so the first grab fails in the library itself rather than
    // returning an error code.
    ZantriCameraFrameLibrary broken{ZantriCameraFrameFunctions{}};
    LocalCameraStreamIsolateHandler h(port_.sendPort(), LocalCameraStreamIsolateOptions{&broken, {}},
                                      nullptr);
    h.handle(
        LocalCameraStreamIsolateMessage::start(LocalCameraStreamStartPayload::fromRequest(request(false))));
    LocalCameraWorkerInbox inbox;
    // The inbox is empty and no stop is ever sent: the failure alone has to end the loop. It is
    // logged, and the receiver sees an ordinary "stopped".
    h.runLoop(inbox);
    EXPECT_EQ(words(), std::vector<std::string>{"stopped"});
    EXPECT_EQ(logs.withPrefix("Unexpected isolate error: ").size(), 1u);
}

TEST_F(CaptureLoop, ATerminatedWorkerDoesNotGrab) {
    auto lifeline = std::make_shared<LocalCameraStreamWorkerLifeline>();
    LocalCameraStreamIsolateHandler h(port_.sendPort(), LocalCameraStreamIsolateOptions{&library_, {}},
                                      lifeline);
    // Asking for DMA here also covers the probe: once the worker is terminated, not even that may
    // touch the camera.
    h.handle(
        LocalCameraStreamIsolateMessage::start(LocalCameraStreamStartPayload::fromRequest(request(true))));
    // The handler shares this object, so a flag set from outside after the start is seen at the
    // next frame.
    lifeline->terminated = true;
    EXPECT_FALSE(h.processOneFrame());
    EXPECT_EQ(ScriptedSdk::regularGrabs + ScriptedSdk::dmaGrabs, 0);
}

}  // namespace
}  // namespace zv::test
