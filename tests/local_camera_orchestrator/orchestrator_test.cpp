/*
 * Checks how the stream orchestrator starts, stops and restarts streams, treats failing or busy
 * sinks and gives frames back. A typical test starts a stream, pushes it along through the fake
 * worker or a gate, lets the event loop run with await, waitUntil or settle, and then compares the
 * journal, the release ledger, the number of workers or the log. Whole journals are often
 * compared, so an extra or misplaced sink call fails the test too. The last test leaves the
 * fixture aside and checks that the container hands out one shared orchestrator.
 */
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"
#include "orchestrator_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

using Policy = LocalCameraFrameSinkFailurePolicy;

// Runs the task to its end and turns the outcome into one string, so a test can compare success
// and failure alike. The marker for success cannot be mistaken for an empty error text.
QString errorOf(QCoro::Task<>&& task) {
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("<no error>");
}

// Turns a Task<bool> into the Task<> that errorOf and track take. An exception of the inner task
// still comes through.
QCoro::Task<> ignoreResult(QCoro::Task<bool> task) { co_await std::move(task); }

// Runs a task in the background and writes down how it ended.
QCoro::Task<> track(QCoro::Task<> task, QString* error, bool* done) {
    // Both pointers must stay valid until the task ends. done is set last, so once a test sees it
    // the error text is complete; the text stays untouched on success.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        *error = errorText(e);
    }
    *done = true;
}

TEST_F(OrchestratorTest, StartingARunningKeyStopsTheOldSinksBeforeTheNewOnesStart) {
    auto oldSink = sink("old");
    auto newSink = sink("new");
    await(orchestrator_.start(requestFor(mainKey_), {oldSink}));
    EXPECT_TRUE(orchestrator_.isStreaming(mainKey_));
    // There is no stop() in between: start() itself ends the running stream of the same key, and
    // waits for its sinks before the new ones begin.
    await(orchestrator_.start(requestFor(mainKey_), {newSink}));
    EXPECT_EQ(journal_,
              (QStringList{"old onStart /dev/video0", "old onStop /dev/video0", "new onStart /dev/video0"}));
    EXPECT_TRUE(orchestrator_.isStreaming(mainKey_));
}

TEST_F(OrchestratorTest, StopWhileTheWorkerStartsSupersedesTheStart) {
    auto gate = std::make_shared<LocalCameraOneShot>();
    // The worker does not exist until start() creates it, so the gate has to be handed over
    // through this hook.
    prepareWorker_ = [gate](FakeWorker& w) { w.startGate = gate; };
    auto s = sink("a");
    QString startError;
    bool startDone = false;
    // Awaiting the start here would hang, because nothing has fired the gate yet. track lets it
    // run in the background while the test goes on to stop it.
    auto running = track(orchestrator_.start(requestFor(mainKey_), {s}), &startError, &startDone);
    ASSERT_TRUE(waitUntil([&] { return !workers_.empty(); }));
    // The fake worker's stop() fires the start gate, and its start() then throws "stopped before
    // it ran". The caller must get the orchestrator's own message about the stop request instead
    // of that text.
    await(orchestrator_.stop(mainKey_));
    ASSERT_TRUE(waitUntil([&] { return startDone; }));
    EXPECT_EQ(startError,
              "Bad state: Local camera stream start was superseded by a stop request: /dev/video0");
    EXPECT_FALSE(orchestrator_.isStreaming(mainKey_));
    // Sinks are started only after their worker, so a start cut short here leaves them without any
    // call.
    EXPECT_FALSE(journal_.contains("a onStart /dev/video0"));
}

TEST_F(OrchestratorTest, TwoStopsAtOnceShareOneOnStop) {
    auto s = sink("a");
    await(orchestrator_.start(requestFor(mainKey_), {s}));
    auto gate = std::make_shared<LocalCameraOneShot>();
    // Holds the worker inside its stop(), which keeps the stream in the stopping state while the
    // second request arrives.
    lastWorker().stopGate = gate;
    // QCoro tasks begin to run when they are called, so both requests are already under way before
    // either is awaited. The second joins the first: the worker sees one stop().
    auto first = orchestrator_.stop(mainKey_);
    auto second = orchestrator_.stop(mainKey_);
    EXPECT_TRUE(orchestrator_.isStreaming(mainKey_));  // stopping still counts
    EXPECT_EQ(lastWorker().stops, 1);
    gate->fire();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(journal_.count("a onStop /dev/video0"), 1);
    EXPECT_FALSE(orchestrator_.isStreaming(mainKey_));
    await(orchestrator_.stop(mainKey_));  // nothing runs: no failure, no second onStop
    EXPECT_EQ(journal_.count("a onStop /dev/video0"), 1);
}

TEST_F(OrchestratorTest, WorkerEndingByItselfReachesSinksAsErrorThenStopAndIsLogged) {
    LogCapture logs;
    auto s = sink("a");
    await(orchestrator_.start(requestFor(mainKey_), {s}));
    lastWorker().endByItself(-2);
    ASSERT_TRUE(waitUntil([&] { return journal_.contains("a onStop /dev/video0"); }));
    // mid(1) leaves out the onStart entry. The error has to reach the sink before the stop.
    EXPECT_EQ(journal_.mid(1), (QStringList{"a onError-2 /dev/video0", "a onStop /dev/video0"}));
    EXPECT_FALSE(orchestrator_.isStreaming(mainKey_));

    // The end of the stream names camera, code and meaning in the log.
    const auto entries = logs.withMessage("Local camera stream ended with an error");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].tag, "LocalCameraStreamOrchestrator");
    // The error text joins the meaning with the code; the data fields below also carry the two
    // separately.
    EXPECT_EQ(entries[0].error.value_or(QString()), QStringLiteral("device occupied (code -2)"));
    EXPECT_EQ(entries[0].value("devicePath")->toString(), "/dev/video0");
    EXPECT_EQ(entries[0].value("handleId")->toLongLong(), 7);
    EXPECT_EQ(entries[0].value("cameraId")->toLongLong(), 1000);
    EXPECT_EQ(entries[0].value("errorCode")->toLongLong(), -2);
    EXPECT_EQ(entries[0].value("meaning")->toString(), "device occupied");
}

// An SDK may report absurd formats; a stream of one would allocate gigabytes before its first frame.
TEST_F(OrchestratorTest, AnAbsurdFrameSizeIsRefusedBeforeAnyWorkerAndLeavesTheRunningStream) {
    // This stream runs through all the refusals. It would be lost if start() stopped the old
    // stream before it checked the new size.
    await(orchestrator_.start(requestFor(mainKey_), {sink("a")}));
    struct Case {
        std::int64_t width, height, format;
        const char* error;
    };
    // The first two break the limit on a side. The third keeps within it but needs four bytes a
    // pixel: 16384 x 16384 x 4 is 1 GiB, twice the limit for a frame. A negative side is refused
    // with a message of its own.
    for (const Case& c :
         {Case{70000, 70000, 1,
               "Invalid argument(s): Frame size 70000 x 70000 is too large to stream: at most 16384 "
               "pixels a side and 512 MiB a frame"},
          Case{2147483647, 2, 1,
               "Invalid argument(s): Frame size 2147483647 x 2 is too large to stream: at most 16384 "
               "pixels a side and 512 MiB a frame"},
          Case{16384, 16384, 4,
               "Invalid argument(s): Frame size 16384 x 16384 is too large to stream: at most 16384 "
               "pixels a side and 512 MiB a frame"},
          Case{-4, 2, 1, "Invalid argument(s): Frame size -4 x 2 is not a frame size"}}) {
        LocalCameraStreamRequest request = requestFor(mainKey_);
        request.width = c.width;
        request.height = c.height;
        request.format = c.format;
        EXPECT_EQ(errorOf(orchestrator_.start(request, {sink("b")})), c.error);
    }
    // Still the one worker of the first start: a refused request never gets as far as the factory.
    EXPECT_EQ(workers_.size(), 1u);
    EXPECT_TRUE(orchestrator_.isStreaming(mainKey_));
    EXPECT_FALSE(journal_.contains("a onStop /dev/video0"));

    // The largest frames that fit still start.
    LocalCameraStreamRequest largest = requestFor(mainKey_);
    // 16384 x 16384 x 2 is 536870912 bytes, so both limits are met exactly and count as allowed.
    // This start does replace the running stream, hence the second worker.
    largest.width = 16384;
    largest.height = 16384;
    largest.format = 1;  // YUY2: exactly 512 MiB
    await(orchestrator_.start(largest, {sink("c")}));
    EXPECT_EQ(workers_.size(), 2u);
}

// Raw formats count their own bytes; MJPG and codes without a size count as the RGBA they become.
TEST(LocalCameraFrameBoundsTest, FrameBytesFollowThePixelFormat) {
    struct Case {
        std::int64_t width, height, format, bytes;
    };
    // For 3 x 5, format 3 gives 27: 15 for the full plane plus two planes of 2 x 3, the halved
    // sides rounded up. Format 7 takes three bytes a pixel, 45, and the fallback four, 60. The
    // last code would become 1 if it were cut to 32 bits and give 30; 60 shows that the full value
    // is compared.
    for (const Case& c : {Case{16384, 16384, 1, std::int64_t{512} * 1024 * 1024}, Case{3, 5, 3, 27},
                          Case{3, 5, 7, 45}, Case{3, 5, 4, 60}, Case{3, 5, 0, 60}, Case{3, 5, 42, 60},
                          Case{3, 5, (std::int64_t{1} << 32) + 1, 60}}) {
        EXPECT_EQ(LocalCameraFrameBounds::frameBytes(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
    }
}

TEST_F(OrchestratorTest, StopByDevicePathMatchesDevicePathOrId) {
    const auto slotOnSameCamera = LocalCameraStreamKey::simulationSlot(1, QStringLiteral("/dev/video0"));
    // The id of a slot key is its slot number, here "3". It shares its device path with slot 2, so
    // the test can tell a match by id from a match by path.
    const auto slotNamedLikeThePath = LocalCameraStreamKey::simulationSlot(3, QStringLiteral("/dev/video9"));
    const auto otherSlot = LocalCameraStreamKey::simulationSlot(2, QStringLiteral("/dev/video9"));
    // Different keys stream side by side, even two on one device path; only a start with the same
    // key replaces a stream.
    for (const auto& key : {mainKey_, slotOnSameCamera, slotNamedLikeThePath, otherSlot}) {
        await(orchestrator_.start(requestFor(key), {sink("s")}));
    }
    // Matches by path and ends both streams on that camera, the main one and slot 1.
    await(orchestrator_.stopByDevicePath(QStringLiteral("/dev/video0")));
    EXPECT_FALSE(orchestrator_.isStreaming(mainKey_));
    EXPECT_FALSE(orchestrator_.isStreaming(slotOnSameCamera));
    EXPECT_TRUE(orchestrator_.isStreaming(slotNamedLikeThePath));
    // No device path is "3", so only the id can match. Slot 2 on the same path must keep running.
    await(orchestrator_.stopByDevicePath(QStringLiteral("3")));
    EXPECT_FALSE(orchestrator_.isStreaming(slotNamedLikeThePath));
    EXPECT_TRUE(orchestrator_.isStreaming(otherSlot));
    await(orchestrator_.stopAll());
    EXPECT_FALSE(orchestrator_.isStreaming(otherSlot));
}

TEST_F(OrchestratorTest, RequestRegularFrameReachesOnlyDmaStreams) {
    // requestRegularFrame is a plain call that throws at once, not a task, so errorOf cannot be
    // used here.
    try {
        orchestrator_.requestRegularFrame(mainKey_);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), "Bad state: Local camera stream is not active: /dev/video0");
    }
    await(orchestrator_.start(requestFor(mainKey_, false), {sink("a")}));
    // A stream without DMA already delivers regular frames. The request is ignored without an
    // error and does not reach the worker.
    orchestrator_.requestRegularFrame(mainKey_);
    EXPECT_EQ(lastWorker().regularFrameRequests, 0);

    const auto slot = LocalCameraStreamKey::simulationSlot(0, QStringLiteral("/dev/video1"));
    await(orchestrator_.start(requestFor(slot, true), {sink("b")}));
    // Two requests in a row are both handed to the worker; the orchestrator does not merge them.
    orchestrator_.requestRegularFrame(slot);
    orchestrator_.requestRegularFrame(slot);
    EXPECT_EQ(lastWorker().regularFrameRequests, 2);
}

// ---- fatal and non-fatal sink failures ----

struct FatalCase {
    const char* operation;  // where the fatal sink fails
    QStringList expectedJournal;
    // True when start() itself must throw. In the other cases the start succeeds and the test
    // provokes the failure afterwards.
    bool startFails;
};

class FatalSinkTest : public OrchestratorTest, public ::testing::WithParamInterface<FatalCase> {};

// The failing sink stands between two others, so the journal shows who is still called after it
// fails. Each operation is provoked in its own way: a frame, an error event or a stop.
TEST_P(FatalSinkTest, FatalFailureReportsMinus999AndStops) {
    const FatalCase& c = GetParam();
    auto before = sink("before");
    auto fatal = sink("fatal", Policy::fatal);
    auto after = sink("after");
    fatal->failOn.insert(QString::fromLatin1(c.operation));
    // Declared before the frame, whose lease refers to it. The test keeps its own pointer to the
    // frame, so a release counted below comes from the orchestrator and not from the packet's
    // destruction.
    ReleaseLedger ledger;
    const auto frame = regularPacket(mainKey_, 0x10, ledger);

    const QString startError = errorOf(orchestrator_.start(requestFor(mainKey_), {before, fatal, after}));
    if (c.startFails) {
        EXPECT_EQ(startError, "Bad state: Local camera stream failed while starting: /dev/video0");
    } else {
        EXPECT_EQ(startError, "<no error>");
        if (QString::fromLatin1(c.operation) == "onFrame") {
            lastWorker().sendPacket(frame);
        } else if (QString::fromLatin1(c.operation) == "onError") {
            // A worker error with a code of its own. A sink that fails while handling it must not
            // set off a second round of onError with -999.
            lastWorker().publish(std::make_shared<LocalCameraStreamErrorEvent>(mainKey_, -3));
        } else {
            await(orchestrator_.stop(mainKey_));
        }
    }
    // The stream may end only after some turns of the event loop. settle() then lets pending calls
    // finish, so that late or doubled entries would show up in the journal.
    ASSERT_TRUE(waitUntil([&] { return !orchestrator_.isStreaming(mainKey_); }));
    settle();
    EXPECT_EQ(journal_, c.expectedJournal);
    if (QString::fromLatin1(c.operation) == "onFrame") {
        // The sink threw in the middle of the frame, and the frame still goes back, once.
        EXPECT_EQ(ledger.count(0x10), 1);
    }
}

// The failure cuts the running round short: "after" gets no onStart, onFrame, onError or onStop in
// the round that failed. After a failed onStart or onFrame, the error -999 and then the stop go to
// all three sinks, even to one that never started. A failed onError goes straight to the stop. A
// failed onStop reports -999 last, as the stop round is already over.
INSTANTIATE_TEST_SUITE_P(
    Operations, FatalSinkTest,
    ::testing::Values(
        FatalCase{
            "onStart",
            {"before onStart /dev/video0", "fatal onStart /dev/video0", "before onError-999 /dev/video0",
             "fatal onError-999 /dev/video0", "after onError-999 /dev/video0", "before onStop /dev/video0",
             "fatal onStop /dev/video0", "after onStop /dev/video0"},
            true},
        FatalCase{
            "onFrame",
            {"before onStart /dev/video0", "fatal onStart /dev/video0", "after onStart /dev/video0",
             "before onFrame /dev/video0", "fatal onFrame /dev/video0", "before onError-999 /dev/video0",
             "fatal onError-999 /dev/video0", "after onError-999 /dev/video0", "before onStop /dev/video0",
             "fatal onStop /dev/video0", "after onStop /dev/video0"},
            false},
        FatalCase{"onError",
                  {"before onStart /dev/video0", "fatal onStart /dev/video0", "after onStart /dev/video0",
                   "before onError-3 /dev/video0", "fatal onError-3 /dev/video0", "before onStop /dev/video0",
                   "fatal onStop /dev/video0", "after onStop /dev/video0"},
                  false},
        FatalCase{"onStop",
                  {"before onStart /dev/video0", "fatal onStart /dev/video0", "after onStart /dev/video0",
                   "before onStop /dev/video0", "fatal onStop /dev/video0", "before onError-999 /dev/video0",
                   "fatal onError-999 /dev/video0", "after onError-999 /dev/video0"},
                  false}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.operation); });

// A sink that fails every frame logs its failure once and then how often it came again: once its
// calls succeed again, and when the stream stops.
TEST_F(OrchestratorTest, NonFatalSinkFailingOnEveryFrameNeverStopsTheStreamNorFloodsTheLog) {
    LogCapture log;
    auto failing = sink("failing");
    failing->failOn.insert("onFrame");
    auto next = sink("next");
    ReleaseLedger ledger;
    await(orchestrator_.start(requestFor(mainKey_), {failing, next}));
    // Holding the packets keeps their leases from being released by destruction, so the ledger
    // counts only what the orchestrator gives back.
    std::vector<std::shared_ptr<const LocalCameraFramePacket>> kept;
    for (int i = 1; i <= 7; ++i) kept.push_back(regularPacket(mainKey_, i, ledger));
    // Takes a first and last frame number, counted from 1, and lets the sinks finish before it
    // returns.
    auto send = [&](int first, int last) {
        for (int i = first; i <= last; ++i) lastWorker().sendPacket(kept[i - 1]);
        settle();
    };
    send(1, 3);
    EXPECT_TRUE(orchestrator_.isStreaming(mainKey_));
    // The sink behind the failing one still gets every frame.
    EXPECT_EQ(next->frames, 3);
    const auto failures = log.withMessage("Local camera stream sink failed");
    // Three frames failed, but only the first failure is logged at once. The other two are held
    // back as a count.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, "Exception: sink frame failed");
    // The log names the sink by its class, not by the name the test gave it.
    EXPECT_EQ(dataValue(failures[0].data, "sink").toString(), "RecordingSink");
    EXPECT_EQ(dataValue(failures[0].data, "failurePolicy").toString(), "nonFatal");
    EXPECT_EQ(failures[0].level, LogLevel::error);
    EXPECT_TRUE(log.withMessage("Local camera stream sink failed again the same way").empty())
        << "counted until the run of failures ends";

    // Frame 4 goes through and ends the first run: three failures less the one logged make 2
    // repeats. Frames 5 to 7 form a second run, which is again logged once and leaves 2 repeats
    // for the stop to report.
    failing->failOn.clear();
    send(4, 4);
    failing->failOn.insert("onFrame");
    send(5, 7);
    await(orchestrator_.stop(mainKey_));
    // Frames are given back once whether the sink took them or threw.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(ledger.count(i), 1) << i;
    EXPECT_EQ(log.withMessage("Local camera stream sink failed").size(), 2u) << "once for each run";
    const auto repeats = log.withMessage("Local camera stream sink failed again the same way");
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_EQ(dataValue(repeats[0].data, "repeats").toLongLong(), 2)
        << "closed by the frame that went through";
    EXPECT_EQ(dataValue(repeats[1].data, "repeats").toLongLong(), 2) << "closed by the stop";
    EXPECT_EQ(repeats[1].error, "Exception: sink frame failed");
}

// ---- frame ownership ----

TEST_F(OrchestratorTest, EveryFrameIsReleasedExactlyOnceUnlessASinkConsumedIt) {
    // The borrower comes first and only looks at the frames, so it must see those that the
    // consumer then takes.
    auto borrower = sink("borrower");
    auto consumer = sink("consumer");
    await(orchestrator_.start(requestFor(mainKey_), {borrower, consumer}));
    ReleaseLedger ledger;

    // The test keeps the packets, so that only the orchestrator can give them back.
    std::vector<std::shared_ptr<const LocalCameraFramePacket>> kept{
        regularPacket(mainKey_, 1, ledger), dmaPacket(mainKey_, 2, ledger),
        regularPacket(mainKey_, 3, ledger), dmaPacket(mainKey_, 4, ledger)};
    lastWorker().sendPacket(kept[0]);  // nobody consumes
    lastWorker().sendPacket(kept[1]);  // nobody consumes
    // Only frames 3 and 4 may be consumed although the event loop has not run yet. The test
    // therefore relies on sendPacket delivering a frame to idle sinks before it returns.
    consumer->consume = true;
    lastWorker().sendPacket(kept[2]);
    lastWorker().sendPacket(kept[3]);
    // A statistics packet has no buffer to release or consume, but it reaches onFrame like the
    // others and makes the fifth frame of the borrower.
    lastWorker().sendPacket(std::make_shared<LocalCameraFrameStatsPacket>(mainKey_, 0));
    settle();

    EXPECT_EQ(ledger.count(1), 1);
    EXPECT_EQ(ledger.count(2), 1);
    // A consumed buffer now belongs to the sink, so a release by the orchestrator would give it
    // back behind the sink's back.
    EXPECT_EQ(ledger.count(3), 0);
    EXPECT_EQ(ledger.count(4), 0);
    EXPECT_EQ(consumer->consumed, (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(borrower->frames, 5);
}

TEST_F(OrchestratorTest, SinkStillBusyWithAFrameSkipsNewFramesAndTheyAreCounted) {
    LogCapture log;
    auto slow = sink("slow");
    // Set before the stream starts, so the very first frame gets stuck in the slow sink.
    slow->frameGate = std::make_shared<LocalCameraOneShot>();
    auto fast = sink("fast");
    await(orchestrator_.start(requestFor(mainKey_), {slow, fast}));
    ReleaseLedger ledger;

    std::vector<std::shared_ptr<const LocalCameraFramePacket>> kept;
    for (int i = 1; i <= 5; ++i) kept.push_back(regularPacket(mainKey_, i, ledger));
    for (int i = 1; i <= 4; ++i) lastWorker().sendPacket(kept[i - 1]);
    settle();
    // Only the first frame waits in the slow sink; the others passed it by and are already back.
    EXPECT_EQ(slow->frames, 1);
    // Sinks get a frame one after another. Frame 1 is still held in the slow sink and has not
    // reached the fast one, which has seen only frames 2, 3 and 4.
    EXPECT_EQ(fast->frames, 3);
    // The buffer must stay valid while a sink is working on it, so frame 1 is not released yet.
    EXPECT_EQ(ledger.count(1), 0);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(ledger.count(i), 1) << i;
    // Frames 2 to 4 each skipped one busy sink. They count as dropped although the fast sink
    // received them.
    EXPECT_EQ(orchestrator_.droppedFrameCount(mainKey_), 3);

    slow->frameGate->fire();
    settle();
    // Once the slow sink is done, frame 1 moves on to the fast sink, behind the newer frames, and
    // is released after that.
    EXPECT_EQ(fast->frames, 4);
    EXPECT_EQ(ledger.count(1), 1);
    lastWorker().sendPacket(kept[4]);
    settle();
    EXPECT_EQ(slow->frames, 2);  // free again: the next frame reaches it
    EXPECT_EQ(ledger.count(5), 1);
    // Three frames were skipped but the message appears once. The total comes in the summary
    // written at the stop.
    EXPECT_EQ(
        log.withMessage("Local camera frame skipped by a sink still busy with the previous frame").size(),
        1u);
    await(orchestrator_.stop(mainKey_));
    const auto summary = log.withMessage("Local camera frames skipped by busy sinks during the stream");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(dataValue(summary[0].data, "skippedFrames").toLongLong(), 3);
}

// ---- frame mode restart ----

TEST_F(OrchestratorTest, SetPreferDmaBufferRestartsOnlyOnChange) {
    auto s = sink("a");
    await(orchestrator_.start(requestFor(mainKey_, false), {s}));
    // The result is the mode before the call, not whether anything changed: false here and for the
    // change to true below, then true for the change back. An unchanged mode creates no worker.
    EXPECT_FALSE(await(orchestrator_.setPreferDmaBuffer(mainKey_, false)));
    EXPECT_EQ(workers_.size(), 1u);

    EXPECT_FALSE(await(orchestrator_.setPreferDmaBuffer(mainKey_, true)));
    ASSERT_EQ(workers_.size(), 2u);
    EXPECT_TRUE(lastWorker().preferDma());
    // The restart keeps the same sink object and takes it through a full stop and start. The
    // request it then receives carries the new mode.
    EXPECT_EQ(journal_,
              (QStringList{"a onStart /dev/video0", "a onStop /dev/video0", "a onStart /dev/video0"}));
    ASSERT_TRUE(s->lastStartRequest);
    EXPECT_TRUE(s->lastStartRequest->preferDmaBuffer);
    EXPECT_TRUE(await(orchestrator_.setPreferDmaBuffer(mainKey_, false)));

    // Asking for a mode on a key without a stream is an error and starts nothing. The message
    // names the slot by its id.
    const auto unknown = LocalCameraStreamKey::simulationSlot(5, QStringLiteral("/dev/video5"));
    EXPECT_EQ(errorOf(ignoreResult(orchestrator_.setPreferDmaBuffer(unknown, true))),
              "Bad state: Local camera stream is not active: 5");
}

struct RestoreCase {
    const char* name;
    // Decides whether the second start, the one that goes back to the old mode, fails as well.
    bool restoreFails;
    const char* expectedLog;
    bool streamingAfter;
};

class PreferDmaRestoreTest : public OrchestratorTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(PreferDmaRestoreTest, FailedRestartRestoresThePreviousModeAndRethrows) {
    const RestoreCase& c = GetParam();
    LogCapture log;
    auto s = sink("a");
    await(orchestrator_.start(requestFor(mainKey_, false), {s}));
    // Installed after the first start, so it affects only the workers of the restart. The DMA
    // worker fails in both cases; the worker of the restore has preferDma false and fails only
    // when restoreFails is set.
    prepareWorker_ = [&](FakeWorker& w) { w.failStart = w.preferDma() || c.restoreFails; };

    // The caller gets the error of the restart even when the old mode was restored, because the
    // requested mode is not in effect.
    EXPECT_EQ(errorOf(ignoreResult(orchestrator_.setPreferDmaBuffer(mainKey_, true))),
              "Exception: worker could not start");
    const auto entries = log.withMessage(QString::fromLatin1(c.expectedLog));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tag, "LocalCameraStreamOrchestrator");
    EXPECT_EQ(dataValue(entries[0].data, "streamKey").toString(), "/dev/video0");
    // The mode named in the log is the one to go back to, not the one that was asked for.
    EXPECT_EQ(dataValue(entries[0].data, "preferDmaBuffer").toBool(), false);
    EXPECT_EQ(dataValue(entries[0].data, "restartError").toString(), "Exception: worker could not start");
    EXPECT_EQ(orchestrator_.isStreaming(mainKey_), c.streamingAfter);
    if (c.streamingAfter) {
        // The last worker is the one from the restore, so the stream runs again without DMA.
        EXPECT_FALSE(lastWorker().preferDma());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PreferDmaRestoreTest,
    ::testing::Values(RestoreCase{"Restored", false,
                                  "Restored previous local camera frame mode after restart failure", true},
                      RestoreCase{"RestoreFails", true, "Failed to restore previous local camera frame mode",
                                  false}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST_F(OrchestratorTest, StopDuringFailedRestartRestoresNothing) {
    auto s = sink("a");
    await(orchestrator_.start(requestFor(mainKey_, false), {s}));
    auto gate = std::make_shared<LocalCameraOneShot>();
    // Only the restart is held, as the first worker already runs.
    prepareWorker_ = [gate](FakeWorker& w) { w.startGate = gate; };
    QString restartError;
    bool done = false;
    auto running =
        track(ignoreResult(orchestrator_.setPreferDmaBuffer(mainKey_, true)), &restartError, &done);
    // A second worker means that the old stream is gone and the restart waits at its gate, the
    // moment when a stop can cut in.
    ASSERT_TRUE(waitUntil([&] { return workers_.size() == 2; }));
    // To the orchestrator the restart fails here just as it does with a broken worker. The
    // difference is that the user asked for a stop, so bringing the old mode back would revive a
    // stream that should be gone.
    await(orchestrator_.stop(mainKey_));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(restartError,
              "Bad state: Local camera stream start was superseded by a stop request: /dev/video0");
    EXPECT_EQ(workers_.size(), 2u);  // no restore start
    EXPECT_FALSE(orchestrator_.isStreaming(mainKey_));
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

TEST(StreamingProvidersTest, CaptureSinksSeeTheOneOrchestratorOfTheContainer) {
    ProviderContainer container;
    auto& orchestrator = container.read(localCameraStreamOrchestratorProvider);
    auto& controller = container.read(localCameraStreamFrameAccessControllerProvider);
    // The two providers return different interfaces of one object, whose addresses need not be
    // equal. The cast brings both to the same type before they are compared.
    EXPECT_EQ(dynamic_cast<LocalCameraStreamFrameAccessController*>(&orchestrator), &controller);
    // A second read must give the same instance; otherwise sinks and callers could work with
    // separate sets of streams.
    EXPECT_EQ(&container.read(localCameraStreamOrchestratorProvider), &orchestrator);
}

}  // namespace
}  // namespace zv::test
