#include <atomic>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "features/local_camera/data/services/streaming/local_camera_base_stream_worker.h"
#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"
#include "streaming_fixture.h"

namespace zv::test {
namespace {

// Records a worker's events as short words; gives every frame back at once (as the orchestrator
// does after its sink pass) unless told to hold them.
class EventLog {
public:
    explicit EventLog(LocalCameraStreamWorker& worker, bool release = true) : release_(release) {
        QObject::connect(&worker, &LocalCameraStreamWorker::streamEvent,
                         [this](std::shared_ptr<const LocalCameraStreamEvent> e) { on(*e); });
    }

    void on(const LocalCameraStreamEvent& e) {
        if (dynamic_cast<const LocalCameraStreamStartedEvent*>(&e)) {
            words.push_back("started");
        } else if (auto* err = dynamic_cast<const LocalCameraStreamErrorEvent*>(&e)) {
            words.push_back("error:" + std::to_string(err->errorCode()));
        } else if (dynamic_cast<const LocalCameraStreamStoppedEvent*>(&e)) {
            words.push_back("stopped");
        } else if (auto* f = dynamic_cast<const LocalCameraStreamFrameEvent*>(&e)) {
            const LocalCameraFramePacket& p = f->packet();
            if (auto* r = dynamic_cast<const LocalCameraRegularFramePacket*>(&p)) {
                words.push_back("regular");
                frames.push_back(f->sharedPacket());
                r->bufferLease().borrowAddress([&](int64_t address, int64_t size) {
                    EXPECT_NE(address, 0);
                    sizes.push_back(size);
                    return 0;
                });
                if (release_) r->bufferLease().releaseIfUnconsumed();
            } else if (auto* d = dynamic_cast<const LocalCameraDmaFramePacket*>(&p)) {
                words.push_back("dma");
                frames.push_back(f->sharedPacket());
                if (release_) d->releaseIfUnconsumed();
            } else {
                words.push_back(p.fps() == 0 ? "stats:0" : "stats");
                statsFps.push_back(p.fps());
            }
        }
    }

    int count(const std::string& word) const {
        return static_cast<int>(std::count(words.begin(), words.end(), word));
    }

    std::vector<std::string> words;
    std::vector<std::shared_ptr<const LocalCameraFramePacket>> frames;
    std::vector<int64_t> sizes;
    std::vector<double> statsFps;

private:
    bool release_;
};

class StreamWorker : public SimulatedCameraTest {
protected:
    void TearDown() override {
        worker_.reset();
        // Let go workers finish before the next test counts.
        EXPECT_TRUE(waitUntil([] { return LocalCameraStreamWorkerThread::running() == 0; }, 5000));
        SimulatedCameraTest::TearDown();
    }

    LocalCameraBaseStreamWorker& makeWorker(int32_t handle, int format, int w, int h, bool dma,
                                            LocalCameraBaseStreamWorkerOptions options = {}) {
        LocalCameraStreamRequest r{LocalCameraStreamKey::main("/dev/video0"),
                                   -1,
                                   "/dev/video0",
                                   1000,
                                   handle,
                                   w,
                                   h,
                                   format,
                                   false,
                                   dma};
        worker_ = std::make_unique<LocalCameraBaseStreamWorker>(
            r, [this] { ++onStoppedCalls_; }, options);
        return *worker_;
    }

    std::unique_ptr<LocalCameraBaseStreamWorker> worker_;
    int onStoppedCalls_ = 0;
};

QCoro::Task<> waitForShot(std::shared_ptr<LocalCameraOneShot> shot, int limitMs, int* resumed) {
    auto waiting = shot->wait(limitMs);
    co_await std::move(waiting);
    ++*resumed;
}

// A worker's stop waits for its answer with a limit; the answer may come in the very turn of the
// event loop in which the limit runs out. Whichever wakes the waiter, it resumes once and nothing
// runs on its frame afterwards.
TEST(LocalCameraOneShotTest, ATimeLimitedWaitResumesExactlyOnce) {
    struct Case {
        const char* name;
        int limitMs;
        bool fire;
    };
    for (const Case& c : {Case{"shot as the limit runs out", 0, true}, Case{"limit without a shot", 0, false},
                          Case{"shot well within the limit", 60000, true}}) {
        SCOPED_TRACE(c.name);
        auto shot = std::make_shared<LocalCameraOneShot>();
        int resumed = 0;
        waitForShot(shot, c.limitMs, &resumed);
        if (c.fire) shot->fire();
        ASSERT_TRUE(waitUntil([&] { return resumed > 0; }, 20000));
        settle();
        EXPECT_EQ(resumed, 1);
        EXPECT_EQ(shot->isFired(), c.fire);
    }
}

TEST_F(StreamWorker, RegularFramesArrivePacedWithStatsAndAreAllGivenBack) {
    load(R"([{"width": 64, "height": 48, "framerate": 100, "format": "YUY2"}])");
    // The rate's clock reads 10 ms later each time (once per frame): the rates below do not depend
    // on how fast the machine is.
    LocalCameraBaseStreamWorkerOptions options;
    auto readings = std::make_shared<std::atomic<std::int64_t>>(0);
    options.now = [readings] { return readings->fetch_add(10'000) + 10'000; };
    auto& worker = makeWorker(openStreaming(), 1, 64, 48, false, options);
    EventLog log(worker);
    QElapsedTimer elapsed;
    elapsed.start();
    await(worker.start());
    ASSERT_TRUE(waitUntil([&] { return log.count("regular") >= 8; }));
    await(worker.stop());
    const qint64 streamedMs = elapsed.elapsed();

    ASSERT_GE(log.words.size(), 3u);
    EXPECT_EQ(log.words.front(), "started");
    EXPECT_EQ(log.words.back(), "stopped");
    EXPECT_EQ(log.count("stopped"), 1);
    EXPECT_EQ(onStoppedCalls_, 1);
    // Each frame is followed by its stats; the first frame reports 0.
    for (std::size_t i = 0; i < log.words.size(); ++i) {
        if (log.words[i] == "regular") {
            ASSERT_LT(i + 1, log.words.size());
            EXPECT_TRUE(log.words[i + 1].rfind("stats", 0) == 0) << i;
        }
    }
    ASSERT_GE(log.frames.size(), 8u);
    EXPECT_EQ(log.frames[0]->fps(), 0);
    // Paced by the camera's 100 frames per second: the SDK cannot have made more frames than one
    // per 10 ms of the time the stream ran (plus the first). An unpaced library would deliver
    // dozens of these tiny frames in the few milliseconds it takes to see eight; a loaded machine
    // only makes the stream run longer. The smoothed rate of single frames is no measure here: a
    // frame that comes late is followed at once by the next one, and a first interval that short
    // takes many frames to settle.
    EXPECT_LE(log.count("regular"), streamedMs / 10 + 2)
        << "faster than the format's 100 frames per second over " << streamedMs << " ms";
    for (std::size_t i = 1; i < log.frames.size(); ++i) {
        // A rate only once the frames span a second: the 101st frame's, at 100 a second.
        if (i >= 100) {
            EXPECT_DOUBLE_EQ(log.frames[i]->fps(), 100.0) << i;
        } else {
            EXPECT_EQ(log.frames[i]->fps(), 0) << i;
        }
        EXPECT_EQ(log.frames[i]->width(), 64);
        EXPECT_EQ(log.frames[i]->height(), 48);
        EXPECT_EQ(log.frames[i]->format(), 1);
    }
    for (int64_t size : log.sizes) EXPECT_EQ(size, 64 * 48 * 2);

    log.frames.clear();
    settle();
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_EQ(s.buffersFreed, s.buffersHandedOut);
    EXPECT_EQ(s.liveBuffers, 0);
    EXPECT_EQ(s.unknownFrees, 0);
}

TEST_F(StreamWorker, DmaStreamServesRequestedRegularFramesThenGoesBackToDma) {
    load(R"([{"width": 32, "height": 24, "framerate": 200, "format": "NV12"}])");
    auto& worker = makeWorker(openStreaming(), 3, 32, 24, true);
    EventLog log(worker);
    await(worker.start());
    ASSERT_TRUE(waitUntil([&] { return log.count("dma") >= 3; }));
    EXPECT_EQ(log.count("regular"), 0);
    const std::size_t before = log.words.size();
    worker.requestRegularFrame();
    worker.requestRegularFrame();
    worker.requestRegularFrame();
    ASSERT_TRUE(waitUntil([&] { return log.count("regular") == 3 && log.words.back() != "regular"; }));
    const std::size_t dmaBefore = log.count("dma");
    ASSERT_TRUE(waitUntil([&] { return log.count("dma") >= static_cast<int>(dmaBefore) + 2; }));
    await(worker.stop());

    std::vector<std::string> frameKinds;
    for (std::size_t i = before; i < log.words.size(); ++i) {
        if (log.words[i] == "regular" || log.words[i] == "dma") frameKinds.push_back(log.words[i]);
    }
    const auto first = std::find(frameKinds.begin(), frameKinds.end(), "regular");
    ASSERT_NE(first, frameKinds.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 3),
              (std::vector<std::string>{"regular", "regular", "regular"}));
    EXPECT_EQ(log.count("regular"), 3);
    EXPECT_EQ(frameKinds.back(), "dma");
    for (int64_t size : log.sizes) EXPECT_EQ(size, 32 * 24 * 3 / 2);

    log.frames.clear();
    settle();
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_EQ(s.fdsReleased, s.fdsHandedOut) << "the probe's descriptor included";
    EXPECT_EQ(s.buffersFreed, s.buffersHandedOut);
    EXPECT_EQ(s.liveFds + s.liveBuffers, 0);
    EXPECT_EQ(s.unknownFdReleases + s.unknownFrees, 0);
}

TEST_F(StreamWorker, ADmaStreamHoldsTwoFramesAtMostAndWaitsForOneToComeBack) {
    load(R"([{"width": 32, "height": 24, "framerate": 200, "format": "NV12"}])");
    auto& worker = makeWorker(openStreaming(), 3, 32, 24, true);
    EventLog log(worker, false);
    await(worker.start());
    ASSERT_TRUE(waitUntil([&] { return log.count("dma") >= 2; }));
    // Longer than the SDK waits for a free buffer (1 s): had the worker taken every buffer while
    // the frames are held, its next grab would fail and end the stream.
    test::waitUntil([&] { return log.count("dma") != 2; }, 1500);
    EXPECT_EQ(log.count("dma"), 2);
    EXPECT_EQ(stats().liveFds, 2);
    log.frames.clear();  // given back
    ASSERT_TRUE(waitUntil([&] { return log.count("dma") >= 4; }));
    await(worker.stop());
    EXPECT_EQ(std::count_if(log.words.begin(), log.words.end(),
                            [](const std::string& w) { return w.rfind("error", 0) == 0; }),
              0);
    log.frames.clear();
    settle();
    EXPECT_EQ(stats().liveFds, 0);
    EXPECT_EQ(stats().unknownFdReleases, 0);
}

struct CodeRow {
    const char* script;
    bool dma;
    const char* ending;  // empty: the stream goes on
};

TEST_F(StreamWorker, GrabCodesAreSkippedOrEndTheStream) {
    const std::vector<CodeRow> rows = {
        {"[-1, -4]", false, ""},       {"[-2]", false, "error:-2"}, {"[-3]", false, "error:-3"},
        {"[-7]", false, "error:-999"}, {"[0, -1, -4]", true, ""},   {"[0, -3]", true, "error:-3"},
        {"[0, -7]", true, "error:-7"},
    };
    for (const CodeRow& row : rows) {
        SCOPED_TRACE(std::string(row.script) + (row.dma ? " dma" : " regular"));
        load(R"([{"width": 16, "height": 8, "framerate": 500, "format": "UYVY"}])", row.script);
        onStoppedCalls_ = 0;
        auto& worker = makeWorker(openStreaming(), 2, 16, 8, row.dma);
        EventLog log(worker);
        await(worker.start());
        const char* frameWord = row.dma ? "dma" : "regular";
        if (std::string(row.ending).empty()) {
            ASSERT_TRUE(waitUntil([&] { return log.count(frameWord) >= 3; }));
            // One zero rate per skipped grab: a rate that follows no frame. (The frames' own rates
            // are 0 too until a window of intervals was seen.)
            int skipped = 0;
            for (std::size_t i = 0; i < log.words.size(); ++i) {
                if (log.words[i] == "stats:0" && (i == 0 || log.words[i - 1] != frameWord)) ++skipped;
            }
            EXPECT_EQ(skipped, 2) << "one zero rate per skipped grab";
            EXPECT_EQ(log.count("stopped"), 0);
            await(worker.stop());
            EXPECT_EQ(log.words.back(), "stopped");
        } else {
            ASSERT_TRUE(waitUntil([&] { return onStoppedCalls_ == 1; }));
            ASSERT_GE(log.words.size(), 3u);
            EXPECT_EQ(log.words[log.words.size() - 2], row.ending);
            EXPECT_EQ(log.words.back(), "stopped");
            EXPECT_EQ(log.count("error:-2") + log.count("error:-3") + log.count("error:-7") +
                          log.count("error:-999"),
                      1);
            EXPECT_THROW(worker.requestRegularFrame(), StateError);
        }
        worker_.reset();
        ASSERT_TRUE(waitUntil([] { return LocalCameraStreamWorkerThread::running() == 0; }));
        const ZantrisdkSimFrameStats s = stats();
        EXPECT_EQ(s.liveFds + s.liveBuffers, 0);
        host_->shutdown();
    }
}

TEST_F(StreamWorker, StopReturnsWhileAGrabHangsAndTheWorkerNeverGrabsAgain) {
    // Ended by a stop (the stop message waits in its queue) or by disposal alone (nothing tells it
    // but the stop flag).
    for (const bool disposeOnly : {false, true}) {
        SCOPED_TRACE(disposeOnly ? "dispose" : "stop");
        load(R"([{"width": 16, "height": 8, "framerate": 500, "format": "BGR"}])",
             R"([0, {"delayMs": 1500}])");
        const int32_t handle = openStreaming();
        LocalCameraBaseStreamWorkerOptions options;
        options.stopTimeoutMs = 100;
        options.terminateJoinMs = 10;
        onStoppedCalls_ = 0;
        auto& worker = makeWorker(handle, 7, 16, 8, false, options);
        EventLog log(worker);
        await(worker.start());
        ASSERT_TRUE(waitUntil([&] { return log.count("regular") == 1 && stats().grabs >= 2; }));
        if (disposeOnly) {
            worker.dispose();
        } else {
            await(worker.stop());
            EXPECT_EQ(log.words.back(), "stopped");
            EXPECT_EQ(onStoppedCalls_, 1);
        }
        EXPECT_EQ(LocalCameraStreamWorkerThread::running(), 1) << "the worker is still inside its grab";

        const int64_t grabsAtStop = stats().grabs;
        EXPECT_EQ(invokeInt("closeCamera", handle), 0);
        EXPECT_EQ(invokeInt("releaseCameraHandle", handle), 0);
        ASSERT_TRUE(waitUntil([] { return LocalCameraStreamWorkerThread::running() == 0; }));
        settle();
        const ZantrisdkSimFrameStats s = stats();
        EXPECT_EQ(s.grabs, grabsAtStop) << "grabbed after being let go";
        EXPECT_EQ(s.buffersHandedOut, 2);
        EXPECT_EQ(s.buffersFreed, 2) << "the late frame goes back to the SDK";
        EXPECT_EQ(log.count("regular"), 1);
        worker_.reset();
        host_->shutdown();
    }
}

TEST_F(StreamWorker, RepeatedStartsAndStopsLeakNoDescriptorOrBuffer) {
    load(R"([{"width": 64, "height": 48, "framerate": 1000, "format": "BGRA"}])");
    const int32_t handle = openStreaming();
    const int descriptorsBefore = openDescriptorCount();
    for (int cycle = 0; cycle < 6; ++cycle) {
        SCOPED_TRACE(cycle);
        auto& worker = makeWorker(handle, 5, 64, 48, cycle % 2 == 0);
        // Odd cycles: nobody listens, so every frame event is lost with its lease.
        std::unique_ptr<EventLog> log = cycle % 3 == 1 ? nullptr : std::make_unique<EventLog>(worker);
        await(worker.start());
        ASSERT_TRUE(waitUntil([&] { return stats().grabs >= 5 * (cycle + 1); }));
        await(worker.stop());
        worker_.reset();
        ASSERT_TRUE(waitUntil([] { return LocalCameraStreamWorkerThread::running() == 0; }));
    }
    settle();
    const ZantrisdkSimFrameStats s = stats();
    EXPECT_GT(s.fdsHandedOut, 0);
    EXPECT_GT(s.buffersHandedOut, 0);
    EXPECT_EQ(s.fdsReleased, s.fdsHandedOut);
    EXPECT_EQ(s.buffersFreed, s.buffersHandedOut);
    EXPECT_EQ(s.unknownFdReleases + s.unknownFrees, 0);
    EXPECT_EQ(s.liveFds, 0);
    // The streaming camera keeps its few DMA buffers, as a driver keeps its queue; nothing else stays.
    EXPECT_LE(s.dmaBuffers, 4);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore + s.dmaBuffers);
}

TEST_F(StreamWorker, AStartOvertakenByAStopFailsAsSuperseded) {
    load(R"([{"width": 16, "height": 8, "framerate": 500, "format": "RGB"}])");
    auto& worker = makeWorker(openStreaming(), 9, 16, 8, false);
    EventLog log(worker);
    QCoro::Task<> starting = worker.start();
    await(worker.stop());
    try {
        await(std::move(starting));
        FAIL() << "start completed";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(),
                  "Bad state: Local camera stream start was superseded by a stop request: /dev/video0");
    }
    EXPECT_EQ(log.count("started"), 0);
    EXPECT_EQ(log.words, std::vector<std::string>{"stopped"});
}

TEST_F(StreamWorker, TwoStopsShareOneAndFrameRequestsFailWhileStopping) {
    load(R"([{"width": 16, "height": 8, "framerate": 500, "format": "RGB"}])");
    auto& worker = makeWorker(openStreaming(), 9, 16, 8, false);
    EventLog log(worker);
    await(worker.start());
    ASSERT_TRUE(waitUntil([&] { return log.count("regular") >= 1; }));
    QCoro::Task<> first = worker.stop();
    try {
        worker.requestRegularFrame();
        ADD_FAILURE() << "request accepted while stopping";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: Local camera stream worker is not active.");
    }
    QCoro::Task<> second = worker.stop();
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(log.count("stopped"), 1);
    EXPECT_EQ(onStoppedCalls_, 1);
}

}  // namespace
}  // namespace zv::test
