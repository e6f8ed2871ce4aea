// The lease of one camera handle over a gateway whose steps each take a turn of the event loop.
#include <memory>
#include <optional>
#include <vector>

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Passed to the fixture's lease as its warning tag; warnedSteps() keeps the log entries that carry
// it and skips the rest.
const QString kLeaseTestTag = QStringLiteral("LeaseTest");

// Records "stop(7)", "close(7)", "release(7)"; a step named in failing fails after its turn. An open
// waits until the camera is closed and then fails as the SDK's does.
class LeaseGateway final : public test::GatewayStub {
public:
    // Filled at the moment a step is called, before its turn of the event loop, so the list shows
    // the order in which steps begin, not when they end.
    QStringList calls;
    QSet<QString> failing;  // "stop", "close", "release"

    // Never completes normally: the task stays suspended on pendingOpen_ until closeCamera
    // releases it, and then throws with the handle's number as the exception's details.
    QCoro::Task<> openCamera(ZnCameraHandle h) override {
        calls << QStringLiteral("open(%1)").arg(h.value);
        auto wait = pendingOpen_.wait();
        co_await wait;
        throw PlatformException(QStringLiteral("OPEN_CAMERA_CLOSED"),
                                QStringLiteral("Camera was closed while opening"), QString::number(h.value));
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override { return step(QStringLiteral("stop"), h); }
    // The pending open is let go before the close step is recorded and takes its turn, so it ends
    // even when "close" is in failing.
    QCoro::Task<> closeCamera(ZnCameraHandle h) override {
        pendingOpen_.release();
        return step(QStringLiteral("close"), h);
    }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override { return step(QStringLiteral("release"), h); }

private:
    // Both parameters are taken by value because the coroutine frame then owns them; a reference
    // to the caller's temporary name would dangle after the suspension at delay(0).
    QCoro::Task<> step(QString name, ZnCameraHandle h) {
        calls << name + QStringLiteral("(%1)").arg(h.value);
        co_await delay(0);
        // Looked up after the turn and by the bare name, so {"stop"} makes stop(7) throw "stop
        // refused" while its call is already in the list.
        if (failing.contains(name)) throw PlainException(name + QStringLiteral(" refused"));
    }
    test::HangingAnswer pendingOpen_;
};

// The lease is built from *gateway, so gateway has to stay declared above it. Members go in
// reverse order, which also keeps the fixture's share of the gateway until the lease is destroyed.
struct LeaseFixture {
    std::shared_ptr<LeaseGateway> gateway = std::make_shared<LeaseGateway>();
    LocalCameraHandleLease lease{*gateway, ZnCameraHandle{7},
                                 LocalCameraHandleLease::warningUnder(kLeaseTestTag)};
    test::LogCapture logs;

    // Returns the step names from the warnings in log order. They are the lease's own names, such
    // as "stopStreaming", not the short ones used in failing. Each matching entry is also checked
    // for level and for handle 7, so this helper only suits leases of that handle.
    QStringList warnedSteps() const {
        QStringList steps;
        for (const auto& e : logs.entries()) {
            if (e.tag != kLeaseTestTag) continue;
            EXPECT_EQ(e.level, LogLevel::warning);
            EXPECT_EQ(e.value(QStringLiteral("handle")), QVariant(7));
            // An entry without a step adds an empty string, so it shows up in the comparison
            // instead of vanishing.
            steps << e.value(QStringLiteral("step")).value_or(QVariant()).toString();
        }
        return steps;
    }
};

// Each row sets the streaming flag and the failing steps, ends the lease in one of four ways and
// compares the calls, the warnings and the reported failure. The stop step is expected only when
// the lease was marked as streaming.
TEST(LocalCameraHandleLeaseTest, EndsWithTheStepsItsHandleNeedsEachOnce) {
    enum class End { close, closeTwice, destroy, moveThenCloseBoth };
    struct Row {
        const char* name;
        bool streaming;
        QSet<QString> failing;
        End end;
        QStringList calls;
        QStringList warnedSteps;
        // Filled only from the result of close(). The destruction row therefore expects none
        // although its close step fails: there the warning is the sole trace of the failure.
        std::optional<QString> firstFailure;
    };
    const std::vector<Row> rows{
        {"close after streaming", true, {}, End::close, {"stop(7)", "close(7)", "release(7)"}, {}, {}},
        {"close without a stream", false, {}, End::close, {"close(7)", "release(7)"}, {}, {}},
        {"a failing stop still closes and releases",
         true,
         {"stop"},
         End::close,
         {"stop(7)", "close(7)", "release(7)"},
         {"stopStreaming"},
         "Exception: stop refused"},
        {"a failing close still releases",
         false,
         {"close"},
         End::close,
         {"close(7)", "release(7)"},
         {"closeCamera"},
         "Exception: close refused"},
        {"every step failing: all run, the first failure is answered",
         true,
         {"stop", "close", "release"},
         End::close,
         {"stop(7)", "close(7)", "release(7)"},
         {"stopStreaming", "closeCamera", "releaseHandle"},
         "Exception: stop refused"},
        {"close twice", true, {}, End::closeTwice, {"stop(7)", "close(7)", "release(7)"}, {}, {}},
        {"destruction without close",
         true,
         {"close"},
         End::destroy,
         {"stop(7)", "close(7)", "release(7)"},
         {"closeCamera"},
         {}},
        {"a moved-from lease does nothing",
         true,
         {},
         End::moveThenCloseBoth,
         {"stop(7)", "close(7)", "release(7)"},
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so calls and log entries of one row can't leak into the
        // next.
        auto f = std::make_unique<LeaseFixture>();
        f->gateway->failing = row.failing;
        f->lease.setStreaming(row.streaming);
        std::optional<QString> failure;
        // close() hands back the first failure in its result instead of throwing. With stop, close
        // and release all failing, the note reads "Exception: stop refused", and a later close
        // can't overwrite it.
        const auto closeAndNote = [&failure](LocalCameraHandleLease& lease) {
            const std::exception_ptr error = test::await(lease.close()).firstFailure;
            if (error && !failure) failure = errorText(error);
        };
        switch (row.end) {
            case End::close:
                closeAndNote(f->lease);
                break;
            case End::closeTwice: {
                // The second close comes while the first one's steps still run.
                auto first = f->lease.close();
                // The overlapping close must add no second round of steps: the row still expects
                // stop(7), close(7) and release(7) once each.
                closeAndNote(f->lease);
                EXPECT_FALSE(test::await(std::move(first)).firstFailure);
                break;
            }
            case End::destroy: {
                {
                    // Moving into a local that dies at the closing brace destroys a held lease
                    // while the fixture lives on. It also leaves f->lease empty, so the shared
                    // holds() check after the switch applies to this row too.
                    LocalCameraHandleLease gone = std::move(f->lease);
                }
                // The destructor can't await, so right after the scope fewer than the three
                // expected calls may be recorded; the others follow on later turns.
                EXPECT_LT(f->gateway->calls.size(), row.calls.size()) << "the destruction did not wait";
                ASSERT_TRUE(test::waitUntil([&] { return f->gateway->calls.size() == row.calls.size(); }));
                // The last call is recorded when its step begins, so the wait above can end before
                // that step does. Settling lets it finish and gives a surplus call or warning the
                // chance to appear before the checks.
                test::settle();
                break;
            }
            case End::moveThenCloseBoth: {
                LocalCameraHandleLease moved = std::move(f->lease);
                // Reading the moved-from lease is deliberate: a move must leave it empty and carry
                // both the handle and the streaming flag to the target.
                EXPECT_FALSE(f->lease.holds());
                EXPECT_EQ(moved.handle(), ZnCameraHandle{7});
                EXPECT_TRUE(moved.isStreaming());
                closeAndNote(f->lease);
                // Closing the emptied lease makes no call, so the three calls the row expects can
                // only come from closing the target afterwards.
                EXPECT_TRUE(f->gateway->calls.isEmpty());
                closeAndNote(moved);
                break;
            }
        }
        EXPECT_FALSE(f->lease.holds());
        EXPECT_EQ(f->gateway->calls, row.calls);
        EXPECT_EQ(f->warnedSteps(), row.warnedSteps);
        EXPECT_EQ(failure, row.firstFailure);
    }
}

// This lease is built without a warning function, so the test pins the default tag and message
// text.
TEST(LocalCameraHandleLeaseTest, TheWarningNamesTheStepAndTheHandle) {
    LeaseFixture f;
    // Applies to both handles, since failing knows only step names. The search further down names
    // handle 4 in full to pick out the second lease's warning.
    f.gateway->failing = {QStringLiteral("release")};
    f.lease = LocalCameraHandleLease(*f.gateway, ZnCameraHandle{4});
    // The two calls are close(7) and release(7), begun by the assignment; there is no stop because
    // streaming was never set. Waiting for them before closing handle 4 fixes the order compared
    // at the end.
    ASSERT_TRUE(test::waitUntil([&] { return f.gateway->calls.size() == 2; }));
    test::await(f.lease.close());
    const auto warning =
        f.logs.find(QStringLiteral("releaseHandle failed for camera handle 4: Exception: release refused"));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tag, QStringLiteral("LocalCameraHandleLease"));
    EXPECT_EQ(warning->value(QStringLiteral("handle")), QVariant(4));
    // Assigning over a held lease ended it as its destruction would: handle 7 went too.
    EXPECT_EQ(f.gateway->calls, (QStringList{"close(7)", "release(7)", "close(4)", "release(4)"}));
}

// Covers a close that arrives while openCamera is still suspended: the close must go through and
// the opener must get the SDK's error.
TEST(LocalCameraHandleLeaseTest, ClosingWhileTheOpenIsPendingEndsTheOpen) {
    LeaseFixture f;
    std::optional<QString> openOutcome;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine frame
    // copies its parameters but not the closure's captures. The outcome is a raw pointer, so the
    // optional has to outlive the task.
    auto opening = [](std::shared_ptr<LeaseGateway> gateway, ZnCameraHandle handle,
                      std::optional<QString>* outcome) -> QCoro::Task<> {
        try {
            auto open = gateway->openCamera(handle);
            co_await std::move(open);
            *outcome = QStringLiteral("opened");
        } catch (...) {
            *outcome = errorText(std::current_exception());
        }
    };
    auto open = opening(f.gateway, f.lease.handle(), &openOutcome);
    // Gives the open several chances to end by itself; an outcome still unset shows that it really
    // waits for the close.
    test::settle();
    ASSERT_FALSE(openOutcome) << "the open is still pending";

    EXPECT_FALSE(test::await(f.lease.close()).firstFailure);
    // The opener resumes independently of the lease's own steps, so its outcome need not be there
    // yet when close() has finished.
    ASSERT_TRUE(test::waitUntil([&] { return openOutcome.has_value(); }));
    EXPECT_EQ(*openOutcome,
              "PlatformException(OPEN_CAMERA_CLOSED, Camera was closed while opening, 7, null)");
    EXPECT_EQ(f.gateway->calls, (QStringList{"open(7)", "close(7)", "release(7)"}));
}

// Three cases in which a lease must do less than the full set of steps: a probe, a forgotten
// handle and an error code.
TEST(LocalCameraHandleLeaseTest, ProbesForgottenHandlesAndErrorCodes) {
    LeaseFixture f;
    // A probe's camera was never opened: only the handle goes back.
    auto probe = LocalCameraHandleLease::releaseOnly(*f.gateway, ZnCameraHandle{3});
    test::await(probe.close());
    EXPECT_EQ(f.gateway->calls, QStringList{"release(3)"});

    // A camera closed elsewhere is let go without a step.
    EXPECT_EQ(f.lease.forget(), ZnCameraHandle{7});
    // forget() returned the handle and gave up ownership, so what the lease reports from now on is
    // an invalid handle.
    EXPECT_FALSE(f.lease.holds());
    EXPECT_FALSE(f.lease.handle().isValid());

    // An SDK error code in place of a handle holds nothing.
    LocalCameraHandleLease code(*f.gateway, ZnCameraHandle{-4});
    EXPECT_FALSE(code.holds());
    // Marking an empty lease as streaming has no effect; the flag only holds together with a
    // handle.
    code.setStreaming(true);
    EXPECT_FALSE(code.isStreaming());
    test::await(code.close());
    test::settle();
    // Still the probe's single call, so neither the forgotten handle 7 nor the code -4 led to a
    // step.
    EXPECT_EQ(f.gateway->calls, QStringList{"release(3)"});
}

// Leases are kept one per device path, and take() needs both the path and the handle to match.
TEST(LocalCameraHandleLeasesByPathTest, AStaleHandleTakesNothingAndANewLeaseEndsTheOld) {
    LeaseFixture f;
    f.lease.forget();  // only the leases kept by path take part
    LocalCameraHandleLeasesByPath leases;
    leases.put(QStringLiteral("/dev/video0"), LocalCameraHandleLease(*f.gateway, ZnCameraHandle{3}));
    leases.put(QStringLiteral("/dev/video0"), LocalCameraHandleLease(*f.gateway, ZnCameraHandle{4}));
    // Storing handle 4 under the same path ends the lease of handle 3, whose steps run on later
    // turns.
    ASSERT_TRUE(test::waitUntil([&] { return f.gateway->calls.size() == 2; }));
    EXPECT_EQ(f.gateway->calls, (QStringList{"close(3)", "release(3)"}));

    // A mismatch in handle or path must leave the stored lease in place; the matching take that
    // follows proves it by still getting handle 4.
    EXPECT_FALSE(leases.take(QStringLiteral("/dev/video0"), ZnCameraHandle{3}).holds()) << "a stale copy";
    EXPECT_FALSE(leases.take(QStringLiteral("/dev/video2"), ZnCameraHandle{4}).holds());
    LocalCameraHandleLease taken = leases.take(QStringLiteral("/dev/video0"), ZnCameraHandle{4});
    EXPECT_EQ(taken.handle(), ZnCameraHandle{4});
    // The successful take removed the entry, so the same request now gets an empty lease and the
    // handle has one owner.
    EXPECT_FALSE(leases.take(QStringLiteral("/dev/video0"), ZnCameraHandle{4}).holds());
    test::await(taken.close());
    EXPECT_EQ(f.gateway->calls, (QStringList{"close(3)", "release(3)", "close(4)", "release(4)"}));
}

}  // namespace
}  // namespace zv
