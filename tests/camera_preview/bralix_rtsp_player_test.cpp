// The Bralix RTSP player and its texture view against a scripted controller whose plug-in answers
// are held back on request, and a resize timer fired by hand.
#include <coroutine>
#include <deque>
#include <map>

#include <QLabel>
#include <QStackedLayout>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/camera_preview/data/services/framepost_rtsp_texture_controller.h"
#include "features/camera_preview/di/bralix_rtsp_texture_controller_provider.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"
#include "features/video_texture/domain/services/video_frame_output.h"
#include "features/video_texture/domain/services/video_texture_registry.h"
#include "framepost/framepost.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kIp = QStringLiteral("127.0.0.2");
const QString kUrl = QStringLiteral("rtsp://127.0.0.2:8554/stream");
const QString kOtherUrl = QStringLiteral("rtsp://127.0.0.2:8555/stream");
// Built from the IP alone. The two addresses above differ in their port, so a change between them
// keeps the same key, and so does a new preview generation.
const QString kKey = QStringLiteral("bralix-rtsp-127.0.0.2");

// A plug-in answer held back until the test lets it through.
struct HeldAnswer {
    bool done = false;
    std::exception_ptr error;
    // Room for one waiting coroutine; a second one would overwrite the first, which would then
    // never be resumed.
    std::coroutine_handle<> waiter;

    // The result is stored before resuming, because resume() runs the waiting coroutine inside
    // this call and it reads `error` straight away. The handle is cleared first, so a second
    // answer cannot resume it again. An answer given before anyone waits is kept, and
    // await_ready() then skips the suspension.
    void answer(std::exception_ptr e = nullptr) {
        done = true;
        error = std::move(e);
        if (waiter) std::exchange(waiter, {}).resume();
    }

    // Awaiters may be copied on their way into the coroutine: this one only points at the answer.
    struct Awaiter {
        // Shared ownership keeps the answer alive for the suspended start after answerNextStart()
        // has taken it out of the queue.
        std::shared_ptr<HeldAnswer> held;
        bool await_ready() const noexcept { return held->done; }
        void await_suspend(std::coroutine_handle<> h) { held->waiter = h; }
        void await_resume() const {
            // A held error surfaces from the co_await in startStream(), so the caller sees it just
            // as it would see a refusal by the plug-in.
            if (held->error) std::rethrow_exception(held->error);
        }
    };
};

// Keeps the registry's bookkeeping (references per key, one camera id per key) and a log of calls.
class ScriptedRtspController : public BralixRtspTextureController {
public:
    QStringList calls;
    // Reservations minus releases for each key. Nothing stops it at zero, so a release too many
    // shows as -1 and a forgotten one as 1 in the tests' final checks.
    std::map<QString, int> references;
    // The reservation then fails before its reference is counted, so there is nothing for the
    // caller to release.
    bool noTexture = false;
    // Stays in force for each start until the test resets it, unlike nextRefusals, whose entries
    // are used up.
    std::optional<PlatformException> startRefusal;
    // Refusals for the next starts, one each, before startRefusal.
    std::deque<PlatformException> nextRefusals;
    std::optional<PlatformException> stopFailure;
    bool holdStarts = false;
    // Oldest start first; a test that holds two starts answers them in the order in which they
    // were made.
    std::deque<std::shared_ptr<HeldAnswer>> heldStarts;

    // The id is computed before the insertion, so the first key gets 1000 and a second one 1001. A
    // known key keeps its id even after its release, which is why the restarts in these tests
    // start camera 1000 again.
    int cameraIdFor(const QString& key) {
        auto [it, added] = cameraIds_.try_emplace(key, 1000 + int(cameraIds_.size()));
        return it->second;
    }

    QCoro::Task<BralixRtspTextureReservation> reserveTexture(QString key, int width, int height) override {
        calls << QStringLiteral("reserve %1 %2x%3").arg(key).arg(width).arg(height);
        if (noTexture) throw StateError(QStringLiteral("Failed to create Bralix RTSP texture."));
        ++references[key];
        const int cameraId = cameraIdFor(key);
        // The texture id is one above the camera id (1001 and 1000 for the first key), so mixing
        // up the two would show in the checks.
        co_return BralixRtspTextureReservation{cameraId + 1, cameraId};
    }
    // Logs the call, then waits if starts are held, then applies the refusals. An error given to
    // answerNextStart() leaves at the co_await and uses up no entry of nextRefusals.
    QCoro::Task<> startStream(int cameraId, QString url, int width, int height) override {
        calls << QStringLiteral("start %1 %2 %3x%4").arg(cameraId).arg(url).arg(width).arg(height);
        if (holdStarts) {
            auto held = std::make_shared<HeldAnswer>();
            heldStarts.push_back(held);
            HeldAnswer::Awaiter waiting{held};
            co_await waiting;
        }
        if (!nextRefusals.empty()) {
            // Copied before the pop, which destroys the queue's own entry.
            const PlatformException refusal = nextRefusals.front();
            nextRefusals.pop_front();
            throw refusal;
        }
        if (startRefusal) throw *startRefusal;
    }
    // Does not answer a held start: after a stop, the start stays open until the test calls
    // answerNextStart(), so the time between the two can be examined.
    QCoro::Task<> stopStream(int cameraId) override {
        calls << QStringLiteral("stop %1").arg(cameraId);
        if (stopFailure) throw *stopFailure;
        co_return;
    }
    void releaseTexture(const QString& key) override {
        calls << QStringLiteral("release %1").arg(key);
        --references[key];
    }

    // The entry leaves the queue before it is answered, because answering resumes the view's code
    // at once and that code may start again, adding a new held start at the back.
    void answerNextStart(std::exception_ptr e = nullptr) {
        ASSERT_FALSE(heldStarts.empty());
        auto held = heldStarts.front();
        heldStarts.pop_front();
        held->answer(std::move(e));
    }

private:
    std::map<QString, int> cameraIds_;
};

// A single-shot timer that runs on the test's command. Starting it again replaces the callback and
// the interval, as a restarted countdown would, and firing it while inactive does nothing.
class HandFiredTimer : public PreviewTimer {
public:
    int starts = 0;
    int lastIntervalMs = 0;
    bool active = false;
    std::function<void()> onFire;

    void start(int intervalMs, std::function<void()> fire) override {
        ++starts;
        lastIntervalMs = intervalMs;
        active = true;
        onFire = std::move(fire);
    }
    void stop() override { active = false; }
    void fire() {
        if (!active) return;
        // Cleared before the callback runs, so that a callback which starts the timer again leaves
        // it active.
        active = false;
        onFire();
    }
};

class BralixRtspPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A plug-in host with no plug-in loaded is enough here, since the starts and stops go to
        // the scripted controller.
        container.overrideWith(pluginHostProvider, std::make_shared<PluginHost>());
        container.overrideWith<BralixRtspTextureController>(bralixRtspTextureControllerProvider, controller);
    }

    PreviewTimerFactory timers() {
        return [this] {
            auto timer = std::make_unique<HandFiredTimer>();
            // The raw pointer is for firing by hand; the returned unique_ptr owns the timer, so
            // the pointer must not be used once that owner is gone.
            madeTimers.push_back(timer.get());
            return timer;
        };
    }

    // By default a streaming preview of generation 1 with a 640 x 360 box. `previewUrl` is the
    // address known to the preview and `targetUrl` the one carried by the camera's target; either
    // may be absent.
    static BralixPlayer::Inputs inputs(std::optional<QString> previewUrl,
                                       std::optional<QString> targetUrl = {}, bool streaming = true,
                                       int generation = 1, QSizeF box = {640, 360}) {
        BralixPreviewTarget target;
        target.id = kIp;
        target.ip = kIp;
        target.port = 8080;
        target.rtspUrl = std::move(targetUrl);
        return {target, box, streaming, std::move(previewUrl), generation};
    }

    std::unique_ptr<BralixPlayer> player(BralixPlayer::Inputs in, BralixPlayer::OverlayFactory overlay = {}) {
        auto p = std::make_unique<BralixPlayer>(container, std::move(in), std::move(overlay), timers());
        // The widget's own size differs from the box in the inputs on purpose or not, but the
        // sizes in the controller's calls follow the box: 640x360, not 800x450.
        p->resize(800, 450);
        p->show();
        // Lets the view's first start run, so tests can look at the controller's calls as soon as
        // this returns.
        settle(1);
        return p;
    }

    // Null while the player shows no view, for example with streaming off or without an address.
    static BralixRtspTextureState* running(const BralixPlayer& p) {
        return p.rtspTexture() ? p.rtspTexture()->running() : nullptr;
    }
    // Names the page the view shows by its object name: "bralix-rtsp-starting",
    // "bralix-rtsp-playing" or "bralix-rtsp-error", or "none" without a view. The search is
    // limited to direct children, so a stacked layout deeper inside the view is not taken for the
    // view's own.
    static QString page(const BralixPlayer& p) {
        auto* view = running(p);
        if (!view) return QStringLiteral("none");
        auto* stack = view->findChild<QStackedLayout*>(QString(), Qt::FindDirectChildrenOnly);
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }

    ProviderContainer container;
    std::shared_ptr<ScriptedRtspController> controller = std::make_shared<ScriptedRtspController>();
    // Not owned: an entry dangles once the view that holds its timer is destroyed.
    std::vector<HandFiredTimer*> madeTimers;
    LogCapture logs;
};

TEST_F(BralixRtspPlayerTest, PlaysThePreviewsAddressElseTheCamerasAndNothingWithoutOneOrWhileStopped) {
    struct Case {
        const char* name;
        std::optional<QString> previewUrl;
        std::optional<QString> targetUrl;
        bool streaming;
        std::optional<QString> played;
    };
    const Case cases[] = {
        {"no address anywhere", std::nullopt, std::nullopt, true, std::nullopt},
        {"not streaming", kUrl, kUrl, false, std::nullopt},
        {"the camera's address", std::nullopt, kOtherUrl, true, kOtherUrl},
        {"the preview's address first", kUrl, kOtherUrl, true, kUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player of the previous round logs its stop and release when it is destroyed at the
        // end of the loop body; those calls must not count for this case.
        controller->calls.clear();
        auto p = player(inputs(c.previewUrl, c.targetUrl, c.streaming));
        if (!c.played) {
            EXPECT_EQ(p->rtspTexture(), nullptr);
            EXPECT_TRUE(controller->calls.isEmpty()) << controller->calls.join(", ").toStdString();
            continue;
        }
        ASSERT_NE(p->rtspTexture(), nullptr);
        EXPECT_EQ(p->rtspTexture()->config().url, *c.played);
        // Index 0 is the reservation. value() gives an empty string if the start is missing, so
        // the check fails without stopping the test run.
        EXPECT_EQ(controller->calls.value(1), QStringLiteral("start 1000 %1 640x360").arg(*c.played));
    }
}

TEST_F(BralixRtspPlayerTest, AStartReservesTheCamerasKeyAtTheRoundedBoxAndShowsItsTexture) {
    QStringList overlayAddresses;
    // The box is rounded to whole pixels: 426.5 becomes 427 and 239.49 becomes 239, and these are
    // the sizes reserved, streamed and given to the widget.
    auto p = player(inputs(kUrl, {}, true, 3, {426.5, 239.49}), [&](const QString& uri) {
        overlayAddresses << uri;
        auto* overlay = new QLabel(QStringLiteral("boxes"));
        overlay->setObjectName(QStringLiteral("test-overlay"));
        return overlay;
    });
    // The view's identity ends in the generation, 3, whereas the texture key in the calls below
    // does not, so a new generation gets a new view on the same key.
    EXPECT_EQ(p->rtspTexture()->config().identityKey, QStringLiteral("bralix-rtsp-127.0.0.2-3"));
    // The overlay's address is made from the target's IP and its HTTP port 8080, not from the RTSP
    // address, and the factory ran once.
    EXPECT_EQ(overlayAddresses, QStringList{"http://127.0.0.2:8080/ai/inference/stream"});
    EXPECT_EQ(controller->calls,
              QStringList({"reserve " + kKey + " 427x239", "start 1000 " + kUrl + " 427x239"}));
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
    EXPECT_EQ(running(*p)->textureView()->textureId(), 1001);
    auto* overlay = p->findChild<QLabel*>(QStringLiteral("test-overlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(p->rtspTexture()->size(), QSize(427, 239));

    // Stopping the preview removes the view: the stream is stopped and the key released.
    controller->calls.clear();
    p->setInputs(inputs(kUrl, {}, false, 3));
    settle(1);
    EXPECT_EQ(p->rtspTexture(), nullptr);
    // The stop comes before the release: the stream must no longer feed the texture when its key
    // is given back.
    EXPECT_EQ(controller->calls, QStringList({"stop 1000", "release " + kKey}));
    EXPECT_EQ(controller->references[kKey], 0);
}

TEST_F(BralixRtspPlayerTest,
       ContinuousResizingRestartsOnce200msAfterTheLastChangeAndNotForTheSameRoundedSize) {
    auto p = player(inputs(kUrl, {}, true, 1, {640, 360}));
    ASSERT_EQ(madeTimers.size(), 1u);
    HandFiredTimer& timer = *madeTimers.front();
    controller->calls.clear();

    // 640.4 rounds to 640 and 359.6 to 360, so the box changed but the stream's size did not.
    p->setInputs(inputs(kUrl, {}, true, 1, {640.4, 359.6}));
    EXPECT_EQ(timer.starts, 0) << "the rounded size stayed 640 x 360";
    // The heights are 393.75, 427.5 and 461.25, so each step gives a new rounded size and starts
    // the pause over.
    for (double w : {700.0, 760.0, 820.0}) p->setInputs(inputs(kUrl, {}, true, 1, {w, w * 9 / 16}));
    EXPECT_EQ(timer.starts, 3);
    EXPECT_EQ(timer.lastIntervalMs, 200);
    EXPECT_TRUE(controller->calls.isEmpty()) << "nothing restarts before the timer fires";
    // The old stream goes on showing during the pause; the view does not fall back to the starting
    // page while the user is still resizing.
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");

    timer.fire();
    settle(1);
    // A resize is a full restart with a fresh reservation, and it uses the last size alone, 820 x
    // 461.25 rounded to 820x461; 700 and 760 never reach the controller.
    EXPECT_EQ(controller->calls, QStringList({"stop 1000", "release " + kKey, "reserve " + kKey + " 820x461",
                                              "start 1000 " + kUrl + " 820x461"}));
    EXPECT_EQ(controller->references[kKey], 1);
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
}

// A size that comes back to the one the stream plays at before the pause is over (a layout pass
// that moved the picture by a pixel and back) is no resize: nothing restarts.
TEST_F(BralixRtspPlayerTest, ASizeBackAtThePlayedOneWhenThePauseEndsRestartsNothing) {
    auto p = player(inputs(kUrl, {}, true, 1, {640, 360}));
    ASSERT_EQ(madeTimers.size(), 1u);
    HandFiredTimer& timer = *madeTimers.front();
    controller->calls.clear();

    p->setInputs(inputs(kUrl, {}, true, 1, {642, 361}));
    p->setInputs(inputs(kUrl, {}, true, 1, {640, 360}));
    // Returning to 640 x 360 also starts the pause again, since it differs from the pending 642 x
    // 361. The comparison with the size being played is made when the timer fires.
    EXPECT_EQ(timer.starts, 2);
    timer.fire();
    settle(1);
    EXPECT_TRUE(controller->calls.isEmpty()) << controller->calls.join(", ").toStdString();
    EXPECT_FALSE(running(*p)->isResizePending());
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
}

TEST_F(BralixRtspPlayerTest, AnAddressChangeWhileAStartWaitsReleasesTheOldStartWhenItReturns) {
    controller->holdStarts = true;
    auto p = player(inputs(kUrl));
    EXPECT_EQ(page(*p), "bralix-rtsp-starting");
    auto* view = running(*p);

    p->setInputs(inputs(kOtherUrl));
    EXPECT_EQ(running(*p), view) << "an address change restarts the same view";
    // The two calls are the first reservation and its start; nothing is stopped or reserved for
    // the new address yet.
    EXPECT_EQ(controller->calls.size(), 2) << "the restart waits for the start in progress";

    // The old start succeeds, but its address is out of date by now. It is stopped and released
    // like a playing stream before the new address is reserved, so the key's count does not grow.
    controller->answerNextStart();
    settle(1);
    EXPECT_EQ(controller->calls.mid(2),
              QStringList({"stop 1000", "release " + kKey, "reserve " + kKey + " 640x360",
                           "start 1000 " + kOtherUrl + " 640x360"}));
    EXPECT_EQ(page(*p), "bralix-rtsp-starting");
    controller->answerNextStart();
    settle(1);
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
    EXPECT_EQ(view->reservation(), (BralixRtspTextureReservation{1001, 1000}));
    EXPECT_EQ(controller->references[kKey], 1);
    // Two calls for the first start and four for the change: a stop, a release, a reservation and
    // a start.
    EXPECT_EQ(controller->calls.size(), 6) << "the old start's texture was never shown nor released twice";
}

// The player removed while the plug-in still opens the stream (a silent camera would hold the open
// until the plug-in's limit, past the window's close): the open is stopped at once, and when the
// plug-in answers, stopped or just opened, the texture is released and no second stop goes out.
TEST_F(BralixRtspPlayerTest, APlayerRemovedDuringAStartStopsItAtOnceAndReleasesWhenThePluginAnswers) {
    // Both ways the open can end after the stop: refused because it was stopped, or opened just
    // before the stop took effect. The cleanup must be the same for both.
    const std::exception_ptr answers[] = {
        std::make_exception_ptr(PlatformException(QStringLiteral("RTSP_STOPPED"),
                                                  QStringLiteral("The stream was stopped before it opened"))),
        nullptr,
    };
    for (const std::exception_ptr& answer : answers) {
        SCOPED_TRACE(answer ? "stopped" : "opened");
        controller->calls.clear();
        controller->holdStarts = true;
        auto p = player(inputs(kUrl));
        // Destroys the view while its start is still suspended. The rest of that start runs later,
        // inside answerNextStart(), and so must do its cleanup without the view.
        p.reset();
        // The release is absent here on purpose: the plug-in may still be using the texture until
        // it has answered.
        EXPECT_EQ(controller->calls, QStringList({"reserve " + kKey + " 640x360",
                                                  "start 1000 " + kUrl + " 640x360", "stop 1000"}));
        controller->answerNextStart(answer);
        settle(1);
        // Skips the three calls checked above; a second stop for the same start would appear here.
        EXPECT_EQ(controller->calls.mid(3), QStringList{"release " + kKey});
        EXPECT_EQ(controller->references[kKey], 0);
    }
}

TEST_F(BralixRtspPlayerTest, ANewGenerationReplacesTheViewWhichReservesTheSameKeyAgain) {
    auto p = player(inputs(kUrl, {}, true, 1));
    // A QPointer becomes null when its object is destroyed, which tells a replaced view from one
    // that was merely restarted, as happens on an address change.
    QPointer<BralixRtspTextureState> first = running(*p);
    controller->calls.clear();

    p->setInputs(inputs(kUrl, {}, true, 2));
    settle(1);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(running(*p), nullptr);
    EXPECT_EQ(p->rtspTexture()->config().identityKey, "bralix-rtsp-127.0.0.2-2");
    // The old view stops first: both views feed the key's one camera id.
    EXPECT_EQ(controller->calls, QStringList({"stop 1000", "release " + kKey, "reserve " + kKey + " 640x360",
                                              "start 1000 " + kUrl + " 640x360"}));
    EXPECT_EQ(controller->references[kKey], 1);
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
}

TEST_F(BralixRtspPlayerTest, AFailingStopIsOnlyLoggedAndTheTextureIsStillReleased) {
    auto p = player(inputs(kUrl));
    // Set after the first start, so the stop caused by the address change is the first call to
    // fail.
    controller->stopFailure = PlatformException(QStringLiteral("GONE"), QStringLiteral("plug-in gone"));
    p->setInputs(inputs(kOtherUrl));
    settle(1);
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
    // One reservation released and one made anew. Had the failed stop skipped the release, the
    // count would be 2.
    EXPECT_EQ(controller->references[kKey], 1);
    const auto stops = logs.withPrefix(QStringLiteral("Error stopping Bralix RTSP stream: "));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].message,
              "Error stopping Bralix RTSP stream: PlatformException(GONE, plug-in gone, null, null)");
    EXPECT_EQ(stops[0].tag, "BralixRtspTexture");
    EXPECT_EQ(stops[0].level, LogLevel::info);
}

TEST_F(BralixRtspPlayerTest, AFailedStartShowsWhyUntilTheConfigurationChanges) {
    struct Case {
        const char* name;
        bool noTexture;
        std::optional<PlatformException> refusal;
        QString shown;
        QStringList calls;
    };
    // Without a texture nothing was obtained, so there is neither a stop nor a release. A refused
    // start is still stopped before its key is released, and this refusal is not tried again: one
    // start is logged.
    const Case cases[] = {
        {"no texture",
         true,
         std::nullopt,
         "Bad state: Failed to create Bralix RTSP texture.",
         {"reserve " + kKey + " 640x360"}},
        {"refused by the plug-in",
         false,
         PlatformException(QStringLiteral("RTSP_INVALID_URI"),
                           QStringLiteral("Only rtsp:// addresses can be played")),
         "PlatformException(RTSP_INVALID_URI, Only rtsp:// addresses can be played, null, null)",
         {"reserve " + kKey + " 640x360", "start 1000 " + kUrl + " 640x360", "stop 1000", "release " + kKey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->calls.clear();
        logs.clear();
        controller->noTexture = c.noTexture;
        controller->startRefusal = c.refusal;
        auto p = player(inputs(kUrl));
        EXPECT_EQ(controller->calls, c.calls);
        EXPECT_EQ(controller->references[kKey], 0);
        EXPECT_EQ(page(*p), "bralix-rtsp-error");
        auto* title = p->findChild<QLabel*>(QStringLiteral("bralix-rtsp-error-title"));
        auto* text = p->findChild<QLabel*>(QStringLiteral("bralix-rtsp-error-text"));
        ASSERT_TRUE(title && text);
        EXPECT_EQ(title->text(), "Failed to load RTSP stream");
        EXPECT_EQ(text->text(), c.shown);
        const auto logged = logs.find(QStringLiteral("Failed to start Bralix RTSP texture"));
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->tag, "BralixRtspTexture");
        // The log entry carries the same text as the view.
        EXPECT_EQ(logged->error, c.shown);

        // The error stays until the configuration changes; then a working start plays.
        controller->noTexture = false;
        // Cleared before the inputs change, because the change triggers the new start.
        controller->startRefusal.reset();
        p->setInputs(inputs(kOtherUrl));
        settle(1);
        EXPECT_EQ(page(*p), "bralix-rtsp-playing");
        p.reset();
        EXPECT_EQ(controller->references[kKey], 0);
    }
}

// What the video output answers when the camera's RTSP server refuses the session with a 503, and
// when nothing listens on its port yet.
PlatformException serverBusy() {
    return PlatformException(
        QStringLiteral("RTSP_OPEN_FAILED"),
        QStringLiteral("Cannot open ") + kUrl + QStringLiteral(": Server returned 5XX Server Error reply"));
}
// Has the same error code as serverBusy(); the two differ in the message, and the view's final
// text differs accordingly.
PlatformException notListening() {
    return PlatformException(QStringLiteral("RTSP_OPEN_FAILED"),
                             QStringLiteral("Cannot open ") + kUrl + QStringLiteral(": Connection refused"));
}

struct PassingRefusal {
    const char* name;
    PlatformException refusal;
    QString shownWhenItStays;  // the view's text after the last try
};

// The "3 times in a row" in the expected texts goes with kServerBusyAttempts, so changing that
// constant means changing these texts and the counts of three in the tests below.
std::vector<PassingRefusal> passingRefusals() {
    return {
        {"server error", serverBusy(),
         QStringLiteral(
             "The camera's RTSP server answered with a server error 3 times in a row; it may still "
             "be setting up the stream. Start the preview again. (Cannot open ") +
             kUrl + QStringLiteral(": Server returned 5XX Server Error reply)")},
        {"not listening yet", notListening(),
         QStringLiteral("The camera's RTSP server refused the connection 3 times in a row; it may still be "
                        "starting the stream. Start the preview again. (Cannot open ") +
             kUrl + QStringLiteral(": Connection refused)")},
    };
}

// A server that answers 503 while it tears down the previous client's session, or that listens only
// a moment after the camera started its stream: the start is tried again after a short pause, each
// refused start stopped first, and plays; no error is logged.
TEST_F(BralixRtspPlayerTest, AServerErrorOrARefusedConnectionIsTriedAgainAndThenPlays) {
    for (const PassingRefusal& c : passingRefusals()) {
        SCOPED_TRACE(c.name);
        controller->calls.clear();
        logs.clear();
        // Two refusals use up two of the three tries, and the third finds the queue empty and
        // plays.
        controller->nextRefusals = {c.refusal, c.refusal};
        auto p = player(inputs(kUrl));
        EXPECT_EQ(page(*p), "bralix-rtsp-starting");
        // The pause between tries does not run on the hand-fired timer: nothing is fired here, and
        // the test waits for real time to pass.
        ASSERT_TRUE(waitUntil([&] { return page(*p) == QLatin1String("bralix-rtsp-playing"); }, 20000));
        const QString start = "start 1000 " + kUrl + " 640x360";
        // One reservation serves all three starts; the texture is kept between tries and just the
        // stream is stopped.
        EXPECT_EQ(controller->calls, QStringList({"reserve " + kKey + " 640x360", start, "stop 1000", start,
                                                  "stop 1000", start}));
        EXPECT_EQ(controller->references[kKey], 1);
        // One entry for each refusal that is followed by another try.
        EXPECT_EQ(logs.withPrefix(QStringLiteral("Bralix RTSP server busy")).size(), 2u);
        EXPECT_FALSE(logs.find(QStringLiteral("Failed to start Bralix RTSP texture")));
        p.reset();
        // Two stops followed the refused starts and the third comes from removing the player.
        EXPECT_EQ(controller->calls.count("stop 1000"), 3) << "every start is stopped once";
        EXPECT_EQ(controller->references[kKey], 0);
    }
}

// Past the last try the view says why, and the next configuration starts afresh.
TEST_F(BralixRtspPlayerTest, AServerThatStaysBusyOrClosedShowsWhy) {
    for (const PassingRefusal& c : passingRefusals()) {
        SCOPED_TRACE(c.name);
        controller->calls.clear();
        logs.clear();
        controller->nextRefusals.clear();
        // Exactly as many refusals as tries. A further start would find the queue empty and play,
        // so reaching the error page shows that there was none.
        for (int i = 0; i < BralixRtspTextureState::kServerBusyAttempts; ++i)
            controller->nextRefusals.push_back(c.refusal);
        auto p = player(inputs(kUrl));
        ASSERT_TRUE(waitUntil([&] { return page(*p) == QLatin1String("bralix-rtsp-error"); }, 20000));
        auto* text = p->findChild<QLabel*>(QStringLiteral("bralix-rtsp-error-text"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.shownWhenItStays);
        EXPECT_EQ(controller->calls.count("start 1000 " + kUrl + " 640x360"), 3);
        // The last refused start is stopped too, before the release.
        EXPECT_EQ(controller->calls.count("stop 1000"), 3);
        EXPECT_EQ(controller->references[kKey], 0);
        const auto logged = logs.find(QStringLiteral("Failed to start Bralix RTSP texture"));
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->level, LogLevel::error);
    }
}

// A start that a newer one replaced ends as it should: it is no failure, and is logged only at debug
// level, below what the log keeps. So does one replaced while it waited to try again, which holds
// nothing afterwards.
TEST_F(BralixRtspPlayerTest, ASupersededStartIsNoError) {
    controller->holdStarts = true;
    auto p = player(inputs(kUrl, {}, true, 1));
    // The new generation replaces the view while the first start is still held, so that start
    // belongs to a view that is no longer wanted.
    p->setInputs(inputs(kUrl, {}, true, 2));
    settle(1);
    // The oldest held start is the replaced one, so it gets the "stopped" error; the next answer
    // lets the generation 2 start succeed.
    controller->answerNextStart(std::make_exception_ptr(PlatformException(
        QStringLiteral("RTSP_STOPPED"), QStringLiteral("The stream was stopped before it opened"))));
    controller->answerNextStart();
    settle(1);
    EXPECT_EQ(page(*p), "bralix-rtsp-playing");
    EXPECT_TRUE(logs.withTag(QStringLiteral("BralixRtspTexture")).empty());
    p.reset();
    // Covers both generations, as they count on the same key.
    EXPECT_EQ(controller->references[kKey], 0);

    controller->holdStarts = false;
    controller->calls.clear();
    // A single refusal: the first try fails inside player(), which leaves the view in its pause
    // when it returns.
    controller->nextRefusals = {serverBusy()};
    auto q = player(inputs(kUrl, {}, true, 3));
    q.reset();  // during the pause before the second try
    settle(1);
    // The refused start was already stopped, so the removal adds no second stop, and the try that
    // was due after the pause never starts.
    EXPECT_EQ(controller->calls,
              QStringList({"reserve " + kKey + " 640x360", "start 1000 " + kUrl + " 640x360", "stop 1000",
                           "release " + kKey}));
    EXPECT_EQ(controller->references[kKey], 0);
    EXPECT_TRUE(logs.withPrefix(QStringLiteral("Failed to start Bralix RTSP texture")).empty());
}

// The controller over the registry and the video output channel.
class CountingRegistry : public VideoTextureRegistry {
public:
    // What the next acquire() calls answer; nullopt stands for a registry that has no texture to
    // give.
    std::optional<VideoTextureReservation> next;
    QStringList calls;
    QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString key, int width, int height) override {
        calls << QStringLiteral("acquire %1 %2x%3").arg(key).arg(width).arg(height);
        co_return next;
    }
    void release(const QString& key) override { calls << "release " + key; }
    std::optional<std::int64_t> textureIdFor(const QString&) const override { return std::nullopt; }
    QCoro::Task<> cleanupAll() override { co_return; }
};

TEST(FramepostRtspTextureControllerTest, MapsToTheRegistryAndTheVideoOutputChannel) {
    // The controller gets a reference to the registry, so the registry is declared first and
    // outlives it.
    auto registry = std::make_shared<CountingRegistry>();
    FramepostRtspTextureController controller(*registry);
    QStringList channel;
    // The handler is set on Framepost itself and not on this controller, and it refers to the
    // local `channel`, so it has to be removed before the test ends.
    Framepost::setInvoke([&channel](QString method, EncodableValue arguments) -> QCoro::Task<EncodableValue> {
        QStringList fields;
        // Writes each argument as key=value in the map's own order, which the expected lines rely
        // on. A value is taken to be a 32-bit integer if it is no string; another type would make
        // getIf() return null here.
        for (const auto& [k, v] : *arguments.getIf<EncodableMap>()) {
            const QString key = QString::fromStdString(*k.getIf<std::string>());
            fields << key + "=" +
                          (v.getIf<std::string>() ? QString::fromStdString(*v.getIf<std::string>())
                                                  : QString::number(*v.getIf<std::int32_t>()));
        }
        channel << method + " " + fields.join(',');
        // Every stop that reaches the channel fails, after being logged. That shows whether errors
        // get through and, further down, whether a stop was sent at all.
        if (method == "stopRtspStreamForCamera") throw PlatformException(QStringLiteral("X"));
        co_return EncodableValue();
    });

    registry->next = VideoTextureReservation{7, 1003};
    EXPECT_EQ(await(controller.reserveTexture(kKey, 640, 360)), (BralixRtspTextureReservation{7, 1003}));
    // An empty answer from the registry has to become an exception, since the controller's callers
    // expect a reservation and not an optional.
    registry->next.reset();
    try {
        await(controller.reserveTexture(kKey, 640, 360));
        ADD_FAILURE() << "no texture must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: Failed to create Bralix RTSP texture.");
    }
    await(controller.startStream(1003, kUrl, 640, 360));
    EXPECT_THROW(await(controller.stopStream(1003)), PlatformException)
        << "a channel error reaches the caller";
    controller.releaseTexture(kKey);
    // The second acquire is the one that found no texture; it caused no release by itself.
    EXPECT_EQ(registry->calls, QStringList({"acquire " + kKey + " 640x360", "acquire " + kKey + " 640x360",
                                            "release " + kKey}));
    EXPECT_EQ(channel,
              QStringList({"startRtspStreamForCamera cameraId=1003,uri=" + kUrl + ",width=640,height=360",
                           "stopRtspStreamForCamera cameraId=1003"}));

    // An older view of the key stops late, after a newer one started on the same camera id: the
    // newer stream plays on until its own stop.
    channel.clear();
    await(controller.startStream(1003, kUrl, 640, 360));
    await(controller.startStream(1003, kOtherUrl, 640, 360));
    // Would throw if it reached the channel, as the stop above did. Two starts are open on camera
    // 1003, so this first stop is held back and the second one, below, goes out.
    await(controller.stopStream(1003));
    EXPECT_EQ(channel.size(), 2) << "the older start's stop stays in the controller";
    EXPECT_THROW(await(controller.stopStream(1003)), PlatformException);
    EXPECT_EQ(channel.value(2), "stopRtspStreamForCamera cameraId=1003");
    // Takes the handler out again, so that later tests in the same process do not call into the
    // destroyed `channel`.
    Framepost::setInvoke({});
}

}  // namespace
}  // namespace zv::test
