/*
 * Checks how the session service surrounds a flash with camera calls: which handle the flash gets,
 * what is undone afterwards and in which order, and which error the listener sees. A fake gateway
 * records its calls as text, so most tests compare whole call lists. `Body` plays the flash, and
 * `drainSession` reads the service's stream to its end and returns the values with the final
 * error. The later tests cancel a listener in the middle of a flash, or destroy the service while
 * a camera step is still pending, and check what still happens.
 */
#include <gtest/gtest.h>

#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "recondition_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

// Both fields can be filled: values that arrived before a failure are kept beside its text.
struct SessionOutcome {
    QList<int> values;
    std::optional<QString> error;
};

// Reads the stream until it ends or throws and turns an exception into text, so that a test can
// compare it. The stream is taken by value so that the coroutine frame holds it across the
// suspensions.
QCoro::Task<SessionOutcome> drainSession(EventStream<int> stream) {
    SessionOutcome o;
    try {
        while (true) {
            auto next = stream.next();
            const std::optional<int> v = co_await next;
            // An empty optional is the normal end of the stream; an error comes out of the
            // `co_await` as an exception instead.
            if (!v) break;
            o.values << *v;
        }
    } catch (...) {
        o.error = errorText(std::current_exception());
    }
    co_return o;
}

// A body that records its handle, emits 10, 60, 100 and then ends or fails.
struct Body {
    // Shared with the closures made by `fn`, so the test can read the handles here although the
    // service holds its own copy of the closure.
    std::shared_ptr<QList<int>> handles = std::make_shared<QList<int>>();
    // Copied when `fn` is called, so it has to be set before that; a later change does not reach a
    // closure already handed out.
    std::optional<QString> failWith;
    // When set to the gateway's own list, the body's run appears between the gateway calls, and
    // the order of both can be checked in one comparison.
    QStringList* calls = nullptr;
    ReconditionDeviceSessionService::ProgressBody fn() const {
        return [handles = handles, failWith = failWith, calls = calls](ZnCameraHandle h) {
            handles->append(h.value);
            if (calls) *calls << QStringLiteral("body(%1)").arg(h.value);
            // The values and the end or error are queued before the caller has the stream, so the
            // body is complete as soon as it returns.
            EventStream<int> s;
            for (int p : {10, 60, 100}) s.add(p);
            if (failWith) {
                s.addError(PlainException(*failWith));
            } else {
                s.close();
            }
            return s;
        };
    }
};

// Builds one camera format entry as a map, with the image format stored as the enum's integer
// value.
EncodableMap format(int w, int h, ZnImageFormat f) {
    EncodableMap m;
    m.insert_or_assign("width", w);
    m.insert_or_assign("height", h);
    m.insert_or_assign("format", static_cast<int>(f));
    return m;
}

// A service on a fake gateway with an adjustable number of boot devices. The gateway has to be
// declared before the service, which is built from it. The service's callback holds `this`, so a
// rig must stay at the address where it was built.
struct SessionRig {
    std::shared_ptr<ReconditionGateway> gateway = std::make_shared<ReconditionGateway>();
    // Read anew each time the service asks, so a test can change it between two sessions.
    int bootDevices = 0;
    ReconditionDeviceSessionService service{*gateway,
                                            [this]() -> QCoro::Task<int> { return count(bootDevices); }, 1};
    // The number is a parameter, so it is copied into the coroutine frame and nothing has to be
    // read from the calling lambda later.
    static QCoro::Task<int> count(int n) { co_return n; }
};

}  // namespace

TEST(ReconditionSessionHandles, AnyHandleIsSyntheticWhenDiscoveryIsEmptyAndNeverReleased) {
    LogCapture logs;
    SessionRig rig;
    Body body;
    const SessionOutcome first = await(drainSession(rig.service.withAnyHandleStream(body.fn())));
    // Now one boot device is on USB while discovery still finds nothing. That too leads to a
    // synthetic handle and not to a refusal.
    rig.bootDevices = 1;
    const SessionOutcome second = await(drainSession(rig.service.withAnyHandleStream(body.fn())));
    EXPECT_FALSE(first.error);
    EXPECT_EQ(first.values, (QList<int>{10, 60, 100}));
    EXPECT_FALSE(second.error);
    // Stops the test on a wrong count, because `at` below needs both entries.
    ASSERT_EQ(body.handles->size(), 2);
    EXPECT_LT(body.handles->at(0), 0);
    // Each synthetic handle is one lower than the one before, so two sessions do not share a
    // number: after -1 comes -2.
    EXPECT_EQ(body.handles->at(1), body.handles->at(0) - 1);
    EXPECT_EQ(rig.gateway->calls, (QStringList{"discover", "discover"}));  // nothing opened or released
    EXPECT_TRUE(
        logs.find(QStringLiteral("No camera discovery entry found; using synthetic firmware handle ") +
                  QString::number(body.handles->at(0))));
}

TEST(ReconditionSessionHandles, AnyHandleTakesIndexZeroOnlyForOneListedBootDevice) {
    const QString refusal = QStringLiteral(
        "More than one device is connected. Please connect one camera at a time for reconditioning.");
    // A real handle needs exactly one device in both lists. One listed device with no boot device
    // is refused, and so are two boot devices with an empty SDK list. With one boot device, an
    // empty SDK list or a failing init falls back to a synthetic handle.
    const struct {
        int sdkDevices;
        int bootDevices;
        bool failInit;
        const char* expected;  // "real", "synthetic" or "refused"
    } cases[] = {
        {1, 1, false, "real"},      {1, 1, true, "synthetic"}, {1, 0, false, "refused"},
        {2, 1, false, "refused"},   {1, 2, false, "refused"},  {0, 2, false, "refused"},
        {0, 1, false, "synthetic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sdkDevices << " listed, " << c.bootDevices << " boot, init fails " << c.failInit);
        SessionRig rig;
        for (int i = 0; i < c.sdkDevices; ++i)
            rig.gateway->names << QStringLiteral("Boot %1 (/dev/video%1)").arg(i);
        rig.bootDevices = c.bootDevices;
        rig.gateway->failInit = c.failInit;
        Body body;
        const SessionOutcome o = await(drainSession(rig.service.withAnyHandleStream(body.fn())));
        const QString expected = QString::fromUtf8(c.expected);
        if (expected == QLatin1String("refused")) {
            EXPECT_EQ(o.error, refusal);
            // A refusal has to come before the body runs, so no flash has begun.
            EXPECT_TRUE(body.handles->isEmpty());
        } else if (expected == QLatin1String("real")) {
            EXPECT_FALSE(o.error);
            // The fake numbers its handles from 1, so this is the handle of the session's only
            // init, and it is released at the end.
            EXPECT_EQ(*body.handles, QList<int>{1});
            EXPECT_EQ(rig.gateway->calls.last(), QStringLiteral("release(1)"));
        } else {
            EXPECT_FALSE(o.error);
            ASSERT_EQ(body.handles->size(), 1);
            EXPECT_LT(body.handles->front(), 0);
            // A synthetic handle did not come from the gateway, so there is nothing to give back,
            // even after an init that failed.
            EXPECT_FALSE(rig.gateway->calls.last().startsWith(QStringLiteral("release")));
        }
    }
}

TEST(ReconditionSessionHandles, HandleStreamFindsTheMakerCameraAndOpensAFreshHandle) {
    SessionRig rig;
    Body body;
    // Puts the body's run into the gateway's call list, which shows below that it falls between
    // the last init and its release.
    body.calls = &rig.gateway->calls;
    const SessionOutcome none = await(drainSession(rig.service.withHandleStream(body.fn())));
    EXPECT_EQ(none.error, QStringLiteral("No device found"));

    rig.gateway->calls.clear();
    rig.gateway->names = {QStringLiteral("Webcam (/dev/video0)"), QStringLiteral("HZA (/dev/video2)")};
    // Only the second camera counts as the maker's, so the search has to pass over index 0.
    rig.gateway->makerIndexes = {1};
    const SessionOutcome found = await(drainSession(rig.service.withHandleStream(body.fn())));
    EXPECT_FALSE(found.error);
    EXPECT_EQ(found.values, (QList<int>{10, 60, 100}));
    // Index 0 is opened as handle 1, is not the maker's and is released. Index 1 is opened as
    // handle 2, matches and is released as well. The body then gets handle 3 from a new init of
    // index 1, so a handle used for probing never reaches the flash.
    EXPECT_EQ(rig.gateway->calls,
              (QStringList{"discover", "init(0)", "isZantri(1)", "release(1)", "init(1)", "isZantri(2)",
                           "release(2)", "init(1)", "body(3)", "release(3)"}));

    // Cameras are still listed but none matches, which gives a different error from the empty list
    // above.
    rig.gateway->makerIndexes = {};
    const SessionOutcome noMaker = await(drainSession(rig.service.withHandleStream(body.fn())));
    EXPECT_EQ(noMaker.error, QStringLiteral("No Zantri camera found"));

    // The body's error comes through after its handle went back; a failing release is only logged.
    rig.gateway->makerIndexes = {0};
    // This makes the release after the probe fail as well. The three values below show that the
    // session still went on to the body.
    rig.gateway->failing = {QStringLiteral("release")};
    rig.gateway->calls.clear();
    Body failing;
    failing.failWith = QStringLiteral("flash refused");
    const SessionOutcome failed = await(drainSession(rig.service.withHandleStream(failing.fn())));
    EXPECT_EQ(failed.values, (QList<int>{10, 60, 100}));
    EXPECT_EQ(failed.error, QStringLiteral("Exception: flash refused"));
    EXPECT_TRUE(rig.gateway->calls.last().startsWith(QStringLiteral("release(")));
}

TEST(ReconditionSessionOpenCamera, CloseFailuresNeverFailTheOperation) {
    LogCapture logs;
    SessionRig rig;
    rig.gateway->failing = {QStringLiteral("close")};
    Body body;
    const SessionOutcome ok =
        await(drainSession(rig.service.withOpenCameraStream(ZnCameraHandle{7}, body.fn())));
    EXPECT_FALSE(ok.error);
    // The caller supplied handle 7, so the session only opens and closes the camera; releasing the
    // handle is not its task.
    EXPECT_EQ(rig.gateway->calls, (QStringList{"open(7)", "close(7)"}));
    EXPECT_TRUE(
        logs.find(QStringLiteral("Ignoring closeCamera failure because the device may have re-enumerated")));

    Body failing;
    failing.failWith = QStringLiteral("flash refused");
    // The body and the close both fail here, and the listener must get the body's error.
    const SessionOutcome failed =
        await(drainSession(rig.service.withOpenCameraStream(ZnCameraHandle{7}, failing.fn())));
    EXPECT_EQ(failed.error, QStringLiteral("Exception: flash refused"));

    // Replaces the whole set, so from here on close would work again and only open fails.
    rig.gateway->failing = {QStringLiteral("open")};
    rig.gateway->calls.clear();
    const SessionOutcome notOpened =
        await(drainSession(rig.service.withOpenCameraStream(ZnCameraHandle{7}, body.fn())));
    EXPECT_EQ(notOpened.error, QStringLiteral("Exception: Failed to open"));
    // A camera that did not open is not closed.
    EXPECT_EQ(rig.gateway->calls, QStringList{"open(7)"});
    // The one entry is from the first run; the failed open did not start this body again.
    EXPECT_TRUE(body.handles->size() == 1);
}

TEST(ReconditionSessionStreaming, PicksTheSmallestMjpgFormatElseTheSmallest) {
    using F = ZnImageFormat;
    // The result is an index into the list. Of the two MJPG entries, 1280 x 720 = 921600 pixels
    // beats 1920 x 1080 = 2073600, which gives 2. The still smaller 640 x 480 entry is passed over
    // because it is not MJPG.
    EXPECT_EQ(ReconditionDeviceSessionService::selectBestFormat(
                  {format(1920, 1080, F::mjpg), format(640, 480, F::yuy2), format(1280, 720, F::mjpg)}),
              2);
    // Without MJPG the pixel count alone decides. Entries 1 and 2 tie at 640 x 480 = 307200, and
    // the earlier one wins.
    EXPECT_EQ(ReconditionDeviceSessionService::selectBestFormat(
                  {format(1920, 1080, F::yuy2), format(640, 480, F::nv12), format(640, 480, F::yuy2)}),
              1);
}

TEST(ReconditionSessionStreaming, CleanUpOrderAndFailurePrecedence) {
    // Each case names the gateway steps that fail and gives the exact calls and the error
    // expected. A clean-up step that fails does not keep the later ones from running: after a
    // failed stop the camera is still closed.
    const struct {
        const char* name;
        QSet<QString> failing;
        bool bodyFails;
        // Adds a reset between stop and close. It is also done when the stream never started, but
        // not when the camera did not open.
        bool reset;
        QStringList calls;
        // Empty means the listener sees success, which includes the case where start fails.
        // Otherwise the body's error comes first, then the earliest clean-up failure: with stop
        // and close both failing, the text is about stop.
        std::optional<QString> error;
    } cases[] = {
        {"clean run with reset",
         {},
         false,
         true,
         {"open(5)", "formats", "setFormat(5,2)", "start(5)", "stop(5)", "reset(5)", "close(5)"},
         std::nullopt},
        {"start fails: no stop, still reset and closed",
         {QStringLiteral("start")},
         false,
         true,
         {"open(5)", "formats", "setFormat(5,2)", "start(5)", "reset(5)", "close(5)"},
         std::nullopt},
        {"reset fails after success: closed, reset error",
         {QStringLiteral("reset")},
         false,
         true,
         {"open(5)", "formats", "setFormat(5,2)", "start(5)", "stop(5)", "reset(5)", "close(5)"},
         QStringLiteral("Exception: Failed to reset")},
        {"stop and close fail: the first failure",
         {QStringLiteral("stop"), QStringLiteral("close")},
         false,
         false,
         {"open(5)", "formats", "setFormat(5,2)", "start(5)", "stop(5)", "close(5)"},
         QStringLiteral("Exception: Failed to stop")},
        {"body and close fail: the body's error",
         {QStringLiteral("close")},
         true,
         false,
         {"open(5)", "formats", "setFormat(5,2)", "start(5)", "stop(5)", "close(5)"},
         QStringLiteral("Exception: flash refused")},
        {"open fails: no clean-up",
         {QStringLiteral("open")},
         false,
         true,
         {"open(5)"},
         QStringLiteral("Exception: Failed to open")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        SessionRig rig;
        // The same sizes as in the format test, so the chosen index is 2, which is the 2 in
        // `setFormat(5,2)`.
        rig.gateway->formats = {format(1920, 1080, ZnImageFormat::mjpg),
                                format(640, 480, ZnImageFormat::yuy2),
                                format(1280, 720, ZnImageFormat::mjpg)};
        rig.gateway->failing = c.failing;
        Body body;
        // Has to come before `body.fn()`, which copies the text.
        if (c.bodyFails) body.failWith = QStringLiteral("flash refused");
        const SessionOutcome o = await(
            drainSession(rig.service.withStreamingSessionStream(ZnCameraHandle{5}, c.reset, body.fn())));
        EXPECT_EQ(rig.gateway->calls, c.calls);
        EXPECT_EQ(o.error, c.error);
        // The close failure lost to the body's error, so the log is where it must still be found.
        if (c.bodyFails) {
            EXPECT_TRUE(logs.find(QStringLiteral(
                "Camera session cleanup failed after operation error: Exception: Failed to close")));
        }
    }

    // A fresh rig has no formats; the session must end with an error before the body gets a
    // handle.
    SessionRig noFormats;
    Body body;
    const SessionOutcome o =
        await(drainSession(noFormats.service.withStreamingSessionStream(ZnCameraHandle{5}, true, body.fn())));
    EXPECT_EQ(o.error, QStringLiteral("No formats available"));
    EXPECT_TRUE(body.handles->isEmpty());
}

TEST(ReconditionSessionStreaming, ACancelledListenerStillGetsTheCameraCleanedUp) {
    SessionRig rig;
    rig.gateway->formats = {format(640, 480, ZnImageFormat::mjpg)};
    // The body returns a copy that shares its state with this object, so the test can see here
    // whether the cancel reached the flash.
    EventStream<int> held;  // the body's flash, still running
    bool bodyRan = false;
    auto stream = rig.service.withStreamingSessionStream(ZnCameraHandle{5}, false, [&](ZnCameraHandle) {
        bodyRan = true;
        held.add(1);
        return held;
    });
    // Cancelling earlier would hit the opening steps; the case meant here is a flash that is
    // already running.
    ASSERT_TRUE(waitUntil([&] { return bodyRan; }));
    stream.cancel();
    // The clean-up goes on after `cancel` has returned, so its last step has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return rig.gateway->calls.contains(QStringLiteral("close(5)")); }));
    // The cancel is passed on to the body's own stream and does not stop at the session's.
    EXPECT_TRUE(held.isCancelled());
    EXPECT_EQ(rig.gateway->calls.last(), QStringLiteral("close(5)"));
}

// A camera step still running when the service goes with its container: the session wakes to a
// service (and a gateway) that are gone, reaches neither (the address sanitizer sees any later
// gateway call) and still ends its listener's stream.
TEST(ReconditionSessionLifetime, AStepEndingAfterTheServiceWentTouchesNothingOfIt) {
    using Start = std::function<EventStream<int>(ReconditionDeviceSessionService&,
                                                 ReconditionDeviceSessionService::ProgressBody)>;
    // `held` names the gateway call that is kept waiting. The expected values follow from its
    // place in the session: stop comes after the body, so 10, 60 and 100 have been delivered,
    // while open and the probe's release come before it, so there are none.
    const struct {
        const char* what;
        const char* held;
        Start start;
        QList<int> values;
    } cases[] = {
        {"a streaming session's clean-up",
         "stop",
         [](auto& service, auto body) {
             return service.withStreamingSessionStream(ZnCameraHandle{5}, true, std::move(body));
         },
         {10, 60, 100}},
        {"an open before the body",
         "open",
         [](auto& service, auto body) {
             return service.withOpenCameraStream(ZnCameraHandle{5}, std::move(body));
         },
         {}},
        {"a probe's release before the next camera is asked",
         "release",
         [](auto& service, auto body) { return service.withHandleStream(std::move(body)); },
         {}},
    };
    for (const auto& c : cases) {
        for (const bool gatewayGoesToo : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (gatewayGoesToo ? ", the gateway gone too" : ""));
            // Separate owners, so that the service alone or both can be destroyed while the
            // session is still waiting.
            auto gateway = std::make_unique<ReconditionGateway>();
            // One set-up serves all three cases: the streaming session needs the formats, the
            // search needs the names and the maker index. Index 0 is not the maker's, so the
            // release held in the last case is the one after the first probe.
            gateway->formats = {format(640, 480, ZnImageFormat::mjpg)};
            gateway->names = {QStringLiteral("Webcam (/dev/video0)"), QStringLiteral("HZA (/dev/video2)")};
            gateway->makerIndexes = {1};
            HangingAnswer held;
            gateway->holding.insert(QString::fromLatin1(c.held), &held);
            auto service = std::make_unique<ReconditionDeviceSessionService>(
                *gateway, [] { return SessionRig::count(0); }, 1);
            Body body;
            auto draining = drainSession(c.start(*service, body.fn()));
            // The service may go only once the step is really pending; otherwise the session would
            // be stopped at some other point.
            ASSERT_TRUE(waitUntil([&] { return held.waiting() == 1; }));
            const QStringList callsUntilHeld = gateway->calls;
            // The service goes first because it refers to the gateway. Only then is the held step
            // let go, so the session wakes with its owner already destroyed.
            service.reset();
            if (gatewayGoesToo) gateway.reset();
            held.release();
            const SessionOutcome o = await(std::move(draining));
            EXPECT_EQ(o.values, c.values);
            // The stream must end with an error and not stay open, or the await above would not
            // finish normally.
            EXPECT_EQ(o.error, QStringLiteral("Bad state: The recondition session service is gone"));
            if (gateway) {
                // In the streaming case a living service would go on from stop to reset and close.
                // An unchanged list shows that the woken session made no further call.
                EXPECT_EQ(gateway->calls, callsUntilHeld);
            }
        }
    }
}
