/*
 * Runs the link margin test through its layers: the repository turns one camera run into progress
 * and a result, the single use case checks the request and clamps progress, and the batch use case
 * takes cameras in turn. Handles come from the session store, and the scripted datasource picks
 * its answers by handle. Pauses go through a recording wait, so simulated steps and time limits
 * pass without real time and can be counted. One test uses the real wait instead. The later tests
 * cover the ways a run ends early: timeout, failure, cancelling and program exit.
 */
#include <memory>

#include <gtest/gtest.h>

#include "features/gmsl_link_margin/data/repositories/gmsl_margin_repository_impl.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"
#include "gmsl_test_fakes.h"

namespace zv {
namespace {

using test::collect;

// The camera pointer is null, so nothing these tests reach may dereference it; path, session id
// and the GMSL mark are enough.
GmslMarginCameraTarget gmslTarget(const QString& path, bool isGmsl = true) {
    return GmslMarginCameraTarget{nullptr, path, QStringLiteral("GM2-") + path,
                                  QStringLiteral("gmsl-margin-") + path, isGmsl};
}

// Fills in just the path, the handle and the target; the other fields keep their defaults.
GmslMarginSessionBundle bundleWithHandle(const QString& path, int handle) {
    GmslMarginSessionBundle bundle;
    bundle.descriptor.devicePath = path;
    bundle.session.handle = ZnCameraHandle{handle};
    bundle.target = gmslTarget(path);
    return bundle;
}

class GmslMarginRunTest : public ::testing::Test {
protected:
    GmslMarginRunTest() {
        // /dev/a gets handle 11 and /dev/c gets 13. /dev/b is never stored, which makes it the
        // camera without a handle in the tests below.
        store_->set(bundleWithHandle(QStringLiteral("/dev/a"), 11));
        store_->set(bundleWithHandle(QStringLiteral("/dev/c"), 13));
    }

    std::shared_ptr<GmslMarginSessionStore> store_ = std::make_shared<GmslMarginSessionStore>();
    std::shared_ptr<test::ScriptedGmslDatasource> datasource_ =
        std::make_shared<test::ScriptedGmslDatasource>();
    test::RecordingWait waits_;
    // From here on each object is built from ones declared above it, so the order of these members
    // matters.
    GmslMarginSessionHandleResolver resolver_{*store_};
    GmslMarginRepositoryImpl repository_{*datasource_, resolver_, waits_.wait()};
    RunGmslMarginUseCase single_{repository_};
    RunGmslMarginBatchUseCase batch_{single_};
};

TEST_F(GmslMarginRunTest, SimulatedRunGives61StepsAndAFailingResultWithoutTheSdk) {
    // The path is not in the store, which shows that test mode needs no handle.
    const auto run = collect(repository_.runGmslMarginAlgo(true, 3, gmslTarget(QStringLiteral("/dev/none"))));
    ASSERT_FALSE(run.error) << run.error->toStdString();
    // 61 progress steps plus the completion.
    ASSERT_EQ(run.items.size(), 62u);
    std::vector<int> progress;
    for (size_t i = 0; i < 61; ++i)
        progress.push_back(std::get<GmslMarginRunProgress>(run.items[i]).progress);
    // Step i of 0..60 shows i * 100 / 60, rounded: 1.67 becomes 2, 3.33 becomes 3, and step 3 is
    // exactly 5.
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 4), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const GmslMarginResult result = std::get<GmslMarginRunCompleted>(run.items.back()).result;
    // Forward 350 is above its minimum of 150, but reverse 80 is below 90, so the verdict is a
    // fail.
    EXPECT_EQ(result, (GmslMarginResult{350, 80}));
    EXPECT_FALSE(result.overallPasses()) << "a simulated camera is judged FAIL";
    EXPECT_EQ(waits_.requested()->size(), 61);
    EXPECT_EQ(waits_.requested()->count(50), 61) << "each step waits 50 ms";
    EXPECT_TRUE(datasource_->calls.isEmpty()) << "test mode never reaches the SDK";
}

TEST_F(GmslMarginRunTest, SdkRunPassesProgressAndResultOrFailsWithoutAHandle) {
    // A script holds the progress values, the result, an optional error text and a flag that holds
    // the answer back.
    datasource_->scripts[11] = {{10, 130}, GmslMarginResult{200, 95}, std::nullopt, false};
    const auto run = collect(repository_.runGmslMarginAlgo(false, 2, gmslTarget(QStringLiteral("/dev/a"))));
    ASSERT_FALSE(run.error);
    ASSERT_EQ(run.items.size(), 3u);
    // The repository does not clamp; the single-run use case does that further up.
    EXPECT_EQ(std::get<GmslMarginRunProgress>(run.items[1]).progress, 130)
        << "passed on as the SDK reported it";
    EXPECT_EQ(std::get<GmslMarginRunCompleted>(run.items[2]).result, (GmslMarginResult{200, 95}));
    // Each recorded call is a pair of handle and run count.
    EXPECT_EQ(datasource_->calls, (QList<std::pair<int, int>>{{11, 2}}));
    // The time limit's pause ends on a later turn of the event loop, so the count is read only
    // after settling.
    test::settle();
    EXPECT_EQ(waits_.limitsWaiting(), 0) << "an answer in time ends the time limit's pause";

    const auto missing =
        collect(repository_.runGmslMarginAlgo(false, 1, gmslTarget(QStringLiteral("/dev/b"))));
    // No handle means no event at all, just the stream's error.
    EXPECT_TRUE(missing.items.empty());
    EXPECT_EQ(missing.error, QStringLiteral("Camera handle is not available."));
}

TEST_F(GmslMarginRunTest, SdkRunWithoutCompletionTimesOutAndALateCompletionIsIgnored) {
    // Held back: progress 5 arrives, but the completion waits until the test adds it.
    datasource_->scripts[11] = {{5}, GmslMarginResult{}, std::nullopt, true};
    auto stream = repository_.runGmslMarginAlgo(false, 3, gmslTarget(QStringLiteral("/dev/a")));
    // Lets the run get as far as its time limit's pause, so that there is a limit to fire.
    test::settle();
    waits_.fireLimits();
    const auto run = collect(stream);
    EXPECT_EQ(run.error, QStringLiteral("GMSL link margin test timed out."));
    // Progress 5 alone; a timeout ends the stream with an error and without a completed event.
    ASSERT_EQ(run.items.size(), 1u);
    // Three runs give 120000 ms.
    EXPECT_EQ(waits_.requested()->value(0), 30000 + 3 * 30000) << "30 s plus 30 s per test run";

    EXPECT_EQ(waits_.limitsWaiting(), 0);

    // The SDK answers after all: nobody hears of it, and nothing breaks.
    datasource_->held.add(GmslMarginResult{300, 200});
    test::settle();

    // A run that completes in time is not cut short by its limit.
    datasource_->scripts[11].held = false;
    // Uses the same repository and handle again, so the timeout must leave nothing behind that
    // spoils the next run.
    const auto next = collect(repository_.runGmslMarginAlgo(false, 1, gmslTarget(QStringLiteral("/dev/a"))));
    EXPECT_FALSE(next.error);
    EXPECT_TRUE(std::holds_alternative<GmslMarginRunCompleted>(next.items.back()));
}

TEST(GmslMarginRealWait, ACutEndsALongPauseOnTheNextTurnAndAPauseAskedAfterItAtOnce) {
    const GmslMarginWait wait = gmslMarginRealWait();
    GmslMarginPauseCut cut;
    bool ended = false;
    // Captures nothing and takes the flag as a parameter: parameters are copied into the
    // coroutine's frame, whereas captures would depend on the lambda object still existing.
    auto watch = [](QCoro::Task<> pause, bool* flag) -> QCoro::Task<> {
        co_await std::move(pause);
        *flag = true;
    };
    auto watched = watch(wait(60000, cut), &ended);
    test::settle();
    // Shows that the pause really suspends; otherwise the check after the cut would prove nothing.
    EXPECT_FALSE(ended);
    cut.cut();
    // The 20 s bound lies well under the 60 s pause, so a pause that ignores the cut fails here.
    EXPECT_TRUE(test::waitUntil([&] { return ended; }, 20000)) << "a cut pause must not run its 60 s out";
    // A cut lasts: a new 60 s pause on the same object has to end within 1 s.
    EXPECT_NO_THROW(test::await(wait(60000, cut), 1000));
}

TEST_F(GmslMarginRunTest, SingleRunChecksTheCameraBeforeTheRunCount) {
    struct Case {
        bool isGmsl;
        int iteration;
        const char* error;
    };
    const Case cases[] = {
        {false, 0, "This tool is only available for GMSL cameras."},
        {false, 3, "This tool is only available for GMSL cameras."},
        {true, 0, "Iteration must be between 1 and 5."},
        {true, 6, "Iteration must be between 1 and 5."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto run = collect(
            single_(GmslMarginRequest{gmslTarget(QStringLiteral("/dev/a"), c.isGmsl), c.iteration, false}));
        EXPECT_TRUE(run.items.empty()) << "nothing is emitted before the failure";
        EXPECT_EQ(run.error, QString::fromLatin1(c.error));
    }
    // Rejected requests must not reach the SDK.
    EXPECT_TRUE(datasource_->calls.isEmpty());

    // One value below the scale and one above: -20 becomes 0, 40 stays and 140 becomes 100. With
    // the preparing event and the completion that makes five items.
    datasource_->scripts[11] = {{-20, 40, 140}, GmslMarginResult{160, 91}, std::nullopt, false};
    const auto run = collect(single_(GmslMarginRequest{gmslTarget(QStringLiteral("/dev/a")), 5, false}));
    ASSERT_FALSE(run.error);
    ASSERT_EQ(run.items.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<GmslMarginPreparingEvent>(run.items[0]));
    EXPECT_EQ(std::get<GmslMarginPreparingEvent>(run.items[0]).message, "Preparing GMSL link margin test");
    EXPECT_EQ(std::get<GmslMarginProgressEvent>(run.items[1]).progress, 0) << "clamped";
    EXPECT_EQ(std::get<GmslMarginProgressEvent>(run.items[3]).progress, 100) << "clamped";
    EXPECT_EQ(std::get<GmslMarginCompletedEvent>(run.items[4]).result, (GmslMarginResult{160, 91}));
}

// Events of a batch as short texts, so that a whole batch reads as one list.
QStringList describe(const std::vector<GmslMarginBatchEvent>& events) {
    QStringList out;
    for (const auto& e : events) {
        if (const auto* s = std::get_if<GmslMarginTaskStartedEvent>(&e)) {
            out.append(QStringLiteral("started ") + s->devicePath);
        } else if (const auto* p = std::get_if<GmslMarginTaskProgressEvent>(&e)) {
            out.append(QStringLiteral("progress %1 %2").arg(p->devicePath).arg(p->progress));
        } else if (const auto* c = std::get_if<GmslMarginTaskCompletedEvent>(&e)) {
            out.append(QStringLiteral("completed %1 %2/%3")
                           .arg(c->devicePath)
                           .arg(c->result.forward)
                           .arg(c->result.reverse));
        } else if (const auto* f = std::get_if<GmslMarginTaskFailedEvent>(&e)) {
            out.append(QStringLiteral("failed ") + f->devicePath + QStringLiteral(": ") + f->errorText());
        } else {
            // Whatever matches none of the branches above lands here, so a new kind of event needs
            // its own branch or it would read as the end of the batch.
            out.append(QStringLiteral("batch completed"));
        }
    }
    return out;
}

TEST_F(GmslMarginRunTest, BatchTestsOneCameraAfterAnotherAndGoesOnAfterAFailure) {
    datasource_->scripts[11] = {{0, 100}, GmslMarginResult{300, 120}, std::nullopt, false};
    // Forward 100 is below the minimum, yet the camera is reported as completed: a bad margin is a
    // result, not a failed task.
    datasource_->scripts[13] = {{50}, GmslMarginResult{100, 120}, std::nullopt, false};
    const QList<GmslMarginCameraTarget> targets{gmslTarget(QStringLiteral("/dev/a")),
                                                gmslTarget(QStringLiteral("/dev/b")),
                                                gmslTarget(QStringLiteral("/dev/c"))};
    const auto run = collect(batch_(GmslMarginBatchRequest{targets, 2, false}));
    // A camera's failure travels as an event, so the batch's own stream ends without an error.
    EXPECT_FALSE(run.error);
    EXPECT_EQ(
        describe(run.items),
        (QStringList{"started /dev/a", "progress /dev/a 0", "progress /dev/a 100", "completed /dev/a 300/120",
                     "started /dev/b", "failed /dev/b: Camera handle is not available.", "started /dev/c",
                     "progress /dev/c 50", "completed /dev/c 100/120", "batch completed"}));

    // An empty batch still announces its end, so a listener can rely on that event.
    EXPECT_EQ(describe(collect(batch_(GmslMarginBatchRequest{{}, 1, false})).items),
              QStringList{"batch completed"});

    datasource_->scripts[11].error = QStringLiteral("link lost");
    // The count is checked for each camera separately and before the SDK is asked, so "link lost"
    // does not show up in this list.
    const auto badCount = collect(batch_(GmslMarginBatchRequest{targets, 0, false}));
    EXPECT_EQ(
        describe(badCount.items),
        (QStringList{"started /dev/a", "failed /dev/a: Iteration must be between 1 and 5.", "started /dev/b",
                     "failed /dev/b: Iteration must be between 1 and 5.", "started /dev/c",
                     "failed /dev/c: Iteration must be between 1 and 5.", "batch completed"}));
    const auto sdkError = collect(batch_(GmslMarginBatchRequest{{targets[0]}, 1, false}));
    // Index 3, because the start and the scripted progress values 0 and 100 come first. The
    // "Exception: " prefix marks an error that is not one of the tool's own failures.
    EXPECT_EQ(describe(sdkError.items).value(3), "failed /dev/a: Exception: link lost");
}

TEST_F(GmslMarginRunTest, CancellingABatchStopsAfterTheEventInHand) {
    const QList<GmslMarginCameraTarget> targets{gmslTarget(QStringLiteral("/dev/x")),
                                                gmslTarget(QStringLiteral("/dev/y"))};
    // Test mode, so neither path needs a stored handle.
    auto events = batch_(GmslMarginBatchRequest{targets, 1, true});
    // The coroutine takes the stream by value, so its copy lives in the frame while the next event
    // is awaited.
    auto first = test::await(
        [](EventStream<GmslMarginBatchEvent> s) -> QCoro::Task<std::optional<GmslMarginBatchEvent>> {
            auto next = s.next();
            co_return co_await next;
        }(events));
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<GmslMarginTaskStartedEvent>(*first));
    events.cancel();
    // Time for both simulations (122 steps of no real pause) had nothing stopped them.
    test::waitUntil([&] { return waits_.requested()->size() >= 5; }, 300);
    EXPECT_LT(waits_.requested()->size(), 5)
        << "the running camera stops at its next step; the second never starts";
}

// The program's exit leaves a batch whose camera's SDK run never answers: that camera fails at once
// with the closing text, the next camera never starts, and the batch still ends as usual.
TEST_F(GmslMarginRunTest, TheExitLeavesABatchWhoseRunHangsAndStartsNoFurtherCamera) {
    // The script is held back, so after progress 40 the run would wait for an answer indefinitely.
    datasource_->scripts[11] = {{0, 40}, GmslMarginResult{300, 120}, std::nullopt, true};
    const QList<GmslMarginCameraTarget> targets{gmslTarget(QStringLiteral("/dev/a")),
                                                gmslTarget(QStringLiteral("/dev/c"))};
    auto events = batch_(GmslMarginBatchRequest{targets, 1, false});
    // Already counted before anyone has read an event from the stream.
    EXPECT_EQ(batch_.activeRuns(), 1);
    auto collecting = test::collectStream(events);
    ASSERT_TRUE(test::waitUntil([&] { return datasource_->calls.size() == 1; }));
    // Gives both progress events time to arrive; an earlier interrupt could cut them from the list
    // below.
    test::settle();

    batch_.interruptForExit();
    const auto run = test::await(std::move(collecting));
    // The exit shows up as a failed task followed by the usual end, not as an error of the stream.
    EXPECT_FALSE(run.error);
    EXPECT_EQ(describe(run.items),
              (QStringList{"started /dev/a", "progress /dev/a 0", "progress /dev/a 40",
                           "failed /dev/a: The test was stopped because the application is closing.",
                           "batch completed"}));
    EXPECT_EQ(datasource_->calls.size(), 1) << "the second camera's run never began";
    // The count drops once the batch has ended, although the SDK still owes its answer.
    EXPECT_EQ(batch_.activeRuns(), 0);
    // The SDK's late answer ends what was left of the abandoned run: its time limit waits no more.
    datasource_->held.add(GmslMarginResult{1, 1});
    test::settle();
    EXPECT_EQ(waits_.limitsWaiting(), 0) << "the abandoned run's time limit still waits";
}

}  // namespace
}  // namespace zv
