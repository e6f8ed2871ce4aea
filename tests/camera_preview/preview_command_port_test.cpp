/*
 * Tests the commands that start and stop the main preview, from the port up to the buttons, their
 * events and the snack bars. The fixture points a real container at a preview notifier with a fake
 * coordinator, whose call list shows what reached the stream. A command ends as succeeded, failed
 * or ignored; the port's throwing forms turn the last two into errors, and the buttons turn the
 * first two into events. Stops and starts share one lifecycle guard, so several tests hold it or
 * run inside it to fix the order of steps.
 */
#include <functional>

#include <QLabel>

#include <gtest/gtest.h>

#include "features/bralix/di/bralix_state_providers.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_command_controller.h"
#include "features/camera_preview/presentation/providers/camera_preview_event_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/camera_preview/presentation/providers/preview_main_camera_selection_handoff.h"
#include "features/camera_preview/presentation/widgets/camera_preview_feedback_listener.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "presentation/feedback/snackbar_service.h"
#include "preview_stream_control_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

const QString kPortUsb0 = QStringLiteral("/dev/video0");
const QString kPortUsb2 = QStringLiteral("/dev/video2");

using PortReason = LocalCameraStreamStopReason;

// Joins kind and text so that one comparison covers both: a stop without a stream gives
// "ignored:Preview is not streaming".
QString portResultText(const PreviewCommandResult& r) {
    const char* kind = std::holds_alternative<PreviewCommandSucceeded>(r) ? "succeeded:"
                       : std::holds_alternative<PreviewCommandFailed>(r)  ? "failed:"
                                                                          : "ignored:";
    return QString::fromLatin1(kind) + previewCommandText(r);
}

// The error text a task ends with, or nothing when it ends normally.
std::optional<QString> errorOf(QCoro::Task<void>&& task) {
    try {
        // Only an AppError becomes text. Any other exception passes through and fails the test
        // instead of looking like an expected error.
        await(std::move(task));
    } catch (const AppError& e) {
        return e.toText();
    }
    return std::nullopt;
}

QCoro::Task<void> waitForRelease(std::shared_ptr<bool> released) {
    // Polls a shared flag, so the test can end the wait from outside. A flag that is already set
    // ends the task without a single delay.
    while (!*released) {
        auto tick = delay(2);
        co_await std::move(tick);
    }
}

// Does the work of errorOf inside a coroutine, where the task has to be awaited with co_await. The
// task is taken by value, so it lives in this coroutine until it has finished.
QCoro::Task<std::optional<QString>> errorIn(QCoro::Task<void> task) {
    std::optional<QString> error;
    try {
        co_await std::move(task);
    } catch (const AppError& e) {
        error = e.toText();
    }
    co_return error;
}

// An empty field means that the step ended without an error, but also that it was never reached.
// The test therefore checks the coordinator's calls as well.
struct TransactionOutcome {
    std::optional<QString> stopWhileIdle;
    std::optional<QString> restart;
    std::optional<QString> heldStop;
};

// Inside one guarded run: a stop that finds nothing, a start, a held stop.
QCoro::Task<void> formatChangeInTransaction(MainPreviewCommandPort* port, MainCameraLifecycleOwnership o,
                                            QString stopAction, QString startAction,
                                            std::shared_ptr<TransactionOutcome> out) {
    // Each step is wrapped on its own, so the refusal of the first stop is kept as text and does
    // not end the guarded run before the start.
    auto idleStop = errorIn(
        port->stopInTransactionOrThrow(o, stopAction, LocalCameraStreamStopReason::formatChanged, true));
    out->stopWhileIdle = co_await std::move(idleStop);
    auto restart = errorIn(port->startInTransactionOrThrow(o, startAction));
    out->restart = co_await std::move(restart);
    // The final true asks the stop to keep the preview loading, as before a restart with a new
    // format.
    auto heldStop = errorIn(
        port->stopInTransactionOrThrow(o, stopAction, LocalCameraStreamStopReason::formatChanged, true));
    out->heldStop = co_await std::move(heldStop);
}

// A port whose plain commands throw, as an error raised below the notifier would.
class ThrowingPort final : public MainPreviewCommandPort {
public:
    using MainPreviewCommandPort::MainPreviewCommandPort;
    // Replaces just the two plain commands, the ones the buttons end up in.
    QCoro::Task<PreviewCommandResult> start(bool) override { return fail(); }
    QCoro::Task<PreviewCommandResult> stop(bool, LocalCameraStreamStopReason) override { return fail(); }

private:
    static QCoro::Task<PreviewCommandResult> fail() {
        throw StateError(QStringLiteral("camera gone"));
        // Never reached, but the co_return makes this a coroutine, so the error comes out when the
        // command is awaited and not while it is being called.
        co_return PreviewCommandResult{};
    }
};

// The preview fixture with the providers of the real container pointed at its notifier and
// liveness, and every preview event written down as "ok:<message>" or "failed:<message>".
class PreviewCommandTest : public ::testing::Test, public PreviewStreamControlFixture {
protected:
    // The overrides come before the first read, so the event provider and everything read later
    // work with the fixture's notifier and liveness.
    PreviewCommandTest() {
        container.overrideWith(cameraPreviewNotifierProvider, preview);
        container.overrideWith<MainCameraStreamLivenessNotifier>(mainCameraStreamLivenessProvider, liveness);
        container.read(cameraPreviewEventProvider)
            .listen(&context, [this](const auto&, const std::optional<CameraPreviewEvent>& next) {
                // The event state may be empty, and an empty state is not an event to write down.
                if (!next) return;
                if (const auto* ok = std::get_if<CameraPreviewStreamingSucceeded>(&*next)) {
                    events << QStringLiteral("ok:") + ok->message;
                } else {
                    events << QStringLiteral("failed:") +
                                  std::get<CameraPreviewStreamingFailed>(*next).message;
                }
            });
    }

    // Reads the container on each call, so a test can replace the port before its first use.
    MainPreviewCommandPort& port() { return container.read(mainPreviewCommandPortProvider); }
    CameraPreviewCommandController& commands() { return container.read(cameraPreviewCommandProvider); }

    QObject context;
    QStringList events;
};

// --- the port --------------------------------------------------------------------------------------

TEST_F(PreviewCommandTest, ThePlainFormsPassResultsThroughAndTheThrowingFormsNameTheAction) {
    // The text is put together from three parts: StateError's "Bad state: ", the name of the
    // action, and the reason. Without a target the command is ignored, which reads "was not
    // completed".
    EXPECT_EQ(errorOf(port().startOrThrow()),
              "Bad state: restart preview after profile format change was not completed: "
              "No preview camera is selected");

    targets->push(localPreviewTarget(kPortUsb0));
    EXPECT_EQ(
        errorOf(port().stopOrThrow()),
        "Bad state: stop preview for profile format change was not completed: Preview is not streaming");
    EXPECT_EQ(portResultText(await(port().stop())), "ignored:Preview is not streaming");

    // From here on the coordinator refuses each start until the reset below, so the plain and the
    // throwing form meet the same failure.
    coordinator->failStartWith = QStringLiteral("sensor asleep");
    EXPECT_EQ(portResultText(await(port().start())), "failed:Bad state: sensor asleep");
    // A failure reads "failed:" where an ignored command reads "was not completed:". The second
    // "Bad state: " belongs to the coordinator's own error, which is kept whole.
    EXPECT_EQ(errorOf(port().startOrThrow()),
              "Bad state: restart preview after profile format change failed: Bad state: sensor asleep");
    // Two starts have failed by now, and neither may leave the preview busy, or the next start
    // would be turned away.
    EXPECT_FALSE(state().isLoading);

    coordinator->failStartWith.reset();
    EXPECT_EQ(portResultText(await(port().start())), "succeeded:Streaming started");
    EXPECT_EQ(portResultText(await(port().start())), "ignored:Preview is already streaming");
}

// Stop and restart are two separate commands, and the preview stays loading in between. The test
// runs the pair once with success and once with a refused start.
TEST_F(PreviewCommandTest, AHeldStopRestartsAndAFailingRestartLeavesThePreviewIdle) {
    targets->push(localPreviewTarget(kPortUsb0));
    ASSERT_TRUE(isSucceeded(await(port().start())));

    EXPECT_EQ(errorOf(port().stopOrThrow()), std::nullopt);
    EXPECT_TRUE(state().isLoading) << "held busy until the restart";
    EXPECT_EQ(errorOf(port().startOrThrow()), std::nullopt);
    EXPECT_TRUE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);

    ASSERT_TRUE(isSucceeded(await(port().stop(true, PortReason::formatChanged))));
    coordinator->failStartWith = QStringLiteral("format refused");
    // The true lets the start run although the held stop left the preview loading.
    EXPECT_EQ(portResultText(await(port().start(true))), "failed:Bad state: format refused");
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().isLoading) << "a failed restart must not leave the preview busy";
    // The fifth entry shows that the refused restart did reach the coordinator; it was not turned
    // away earlier because of the loading state.
    EXPECT_EQ(coordinator->calls,
              QStringList({"start:/dev/video0", "stop:/dev/video0:formatChanged", "start:/dev/video0",
                           "stop:/dev/video0:formatChanged", "start:/dev/video0"}));
}

TEST_F(PreviewCommandTest, InTransactionFormsUseTheCallersActionAndPassAForeignOwnershipErrorThrough) {
    targets->push(localPreviewTarget(kPortUsb0));
    auto& commandPort = port();
    const QString stopAction = QStringLiteral("stop preview for OSP profile format change");
    const QString startAction = QStringLiteral("restart preview after OSP profile format change");

    auto outcome = std::make_shared<TransactionOutcome>();
    // Keeps a copy of the ownership after its run has ended, to try a start with it later.
    std::optional<MainCameraLifecycleOwnership> finished;
    await(guard->runExclusive([&](const MainCameraLifecycleOwnership& o) {
        finished = o;
        return formatChangeInTransaction(&commandPort, o, stopAction, startAction, outcome);
    }));
    // The caller's own action text appears here in place of the default text about the profile
    // format.
    EXPECT_EQ(outcome->stopWhileIdle,
              "Bad state: " + stopAction + " was not completed: Preview is not streaming");
    EXPECT_EQ(outcome->restart, std::nullopt);
    EXPECT_EQ(outcome->heldStop, std::nullopt);
    EXPECT_TRUE(state().isLoading);

    ASSERT_TRUE(finished);
    // This error comes without the action name in front, so a misuse of the guard can be told from
    // a start that was tried and failed.
    EXPECT_EQ(errorOf(commandPort.startInTransactionOrThrow(*finished, startAction)),
              "Bad state: Main camera lifecycle ownership is not active.");
    // One start and one stop: neither the stop without a stream nor the start with the finished
    // ownership reached the coordinator.
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:formatChanged"}));
}

// --- the play and stop buttons ---------------------------------------------------------------------

TEST_F(PreviewCommandTest, TheButtonsReportSuccessesAndFailuresButNotIgnoredCommandsOrAMissingTarget) {
    await(commands().startStreaming());
    EXPECT_TRUE(events.isEmpty()) << "no target, no feedback";
    EXPECT_TRUE(coordinator->calls.isEmpty());

    targets->push(localPreviewTarget(kPortUsb0));
    await(commands().startStreaming());
    // Two quick stops: the second waits for the first in the guard and finds nothing to stop.
    auto first = commands().stopStreaming();
    // Called before the first stop is awaited, so both are under way together and have to queue in
    // the guard.
    auto second = commands().stopStreaming();
    await(std::move(first));
    await(std::move(second));
    // Three commands give two events. The second stop was ignored, so it adds neither a success
    // nor a failure.
    EXPECT_EQ(events, QStringList({"ok:Streaming started", "ok:Streaming stopped"}));

    events.clear();
    coordinator->failStartWith = QStringLiteral("no bandwidth");
    await(commands().startStreaming());
    // A failure that comes back as a result keeps its own text. The "Error starting streaming:"
    // prefix is added only when the command throws.
    EXPECT_EQ(events, QStringList({"failed:Bad state: no bandwidth"}));
}

TEST_F(PreviewCommandTest, AThrownCommandBecomesAFailureWithTheButtonsPrefix) {
    // Put in before the buttons' controller is first read, so that it works with the throwing
    // port.
    container.overrideWith<MainPreviewCommandPort>(mainPreviewCommandPortProvider,
                                                   std::make_shared<ThrowingPort>(preview.get()));
    targets->push(localPreviewTarget(kPortUsb0));
    await(commands().startStreaming());
    await(commands().stopStreaming());
    EXPECT_EQ(events, QStringList({"failed:Error starting streaming: Bad state: camera gone",
                                   "failed:Error stopping streaming: Bad state: camera gone"}));
}

// The first two events are equal on purpose. A listener that is told only about changed values
// would miss the second one, and the user would get no feedback for it.
TEST(CameraPreviewEventTest, EqualEventsInARowAreBothHeardAndShownAsSnackBars) {
    ProviderContainer container;
    QWidget window;
    window.resize(600, 400);
    // The window owns the listener and is declared after the container, so both are gone before
    // the container is destroyed.
    auto* listener = new CameraPreviewFeedbackListener(container, new QWidget, &window);
    window.show();
    auto& events = container.read(cameraPreviewEventProvider);
    int heard = 0;
    QObject context;
    events.listen(&context, [&heard](const auto&, const auto&) { ++heard; });

    events.streamingSucceeded(QStringLiteral("Streaming stopped"));
    events.streamingSucceeded(QStringLiteral("Streaming stopped"));
    events.streamingFailed(QStringLiteral("Error stopping streaming: Bad state: x"));
    settle();
    EXPECT_EQ(heard, 3);
    auto* snacks = SnackbarMessenger::of(listener);
    EXPECT_EQ(snacks->currentMessage(), "Streaming stopped");
    // Three messages came in: the first is on show and the other two, including its equal twin,
    // wait their turn.
    EXPECT_EQ(snacks->queuedCount(), 2);
}

// --- adapters --------------------------------------------------------------------------------------

TEST_F(PreviewCommandTest, TheAdaptersFollowTheTargetTheLiveStatusAndTheFrameRate) {
    // All four adapters are read before a target exists, so the values below have to arrive
    // through updates.
    auto& target = container.read(currentPreviewTargetProvider);
    auto& streaming = container.read(previewStreamingStatusProvider);
    auto& fps = container.read(mainPreviewFpsProvider);
    auto& lifecycle = container.read(mainPreviewLifecycleProvider);

    targets->push(localPreviewTarget(kPortUsb0));
    EXPECT_EQ(target.state(), CameraPreviewTarget(localPreviewTarget(kPortUsb0)));
    EXPECT_FALSE(streaming.state());

    ASSERT_TRUE(isSucceeded(await(port().start())));
    preview->setLocalPreviewFps(kPortUsb0, 29.5);
    EXPECT_TRUE(streaming.state());
    EXPECT_EQ(fps.state(), 29.5);
    EXPECT_EQ(lifecycle.state(), (MainPreviewLifecycleState{localPreviewTarget(kPortUsb0), true}));

    ASSERT_TRUE(isSucceeded(await(port().stop())));
    EXPECT_FALSE(streaming.state());
    // A stop changes the streaming flag only; the lifecycle state keeps the target.
    EXPECT_EQ(lifecycle.state(), (MainPreviewLifecycleState{localPreviewTarget(kPortUsb0), false}));
}

TEST_F(PreviewCommandTest, AFatalStreamErrorEndsTheLiveStatusBeforeThePreviewStops) {
    auto& streaming = container.read(previewStreamingStatusProvider);
    targets->push(localPreviewTarget(kPortUsb0));
    ASSERT_TRUE(isSucceeded(await(port().start())));
    ASSERT_TRUE(streaming.state());

    // Someone else holds the guard, so the preview's own stop has to wait.
    auto released = std::make_shared<bool>(false);
    // Not awaited yet: the run takes the guard and keeps it until the flag is set.
    auto holding = guard->runExclusive(
        [released](const MainCameraLifecycleOwnership&) { return waitForRelease(released); });
    // The error handling starts now but cannot finish, since its stop queues behind the run above.
    // Awaiting it here would never return.
    auto error = preview->handleLocalPreviewStreamError(kPortUsb0, 7);
    settle();
    EXPECT_FALSE(streaming.state());
    // For this stretch the two disagree: the live status already says the stream is dead, while
    // the notifier still counts as streaming.
    EXPECT_TRUE(state().isStreaming) << "the stop inside the guard has not run yet";

    *released = true;
    // The holder has to end first, because its end is what lets the waiting stop run.
    await(std::move(holding));
    await(std::move(error));
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(streaming.state());
}

// --- selection handoff -----------------------------------------------------------------------------

TEST_F(PreviewCommandTest, TheHandoffStopsTheSameDeviceThroughThePortAndLogsABralixFailure) {
    container.overrideWith(bralixProvider, bralix);
    PreviewMainCameraSelectionHandoff handoff(container);
    auto run = [&](std::optional<CameraType> type, std::optional<QString> ip, std::optional<QString> path) {
        std::optional<QString> error;
        try {
            // Each attempt gets a guarded run and an ownership of its own. await returns only when
            // the run is over, so capturing the arguments by reference is fine.
            await(guard->runExclusive([&](const MainCameraLifecycleOwnership& o) {
                return handoff.stopActivePreviewBeforeSelectionChange(type, ip, path, o,
                                                                      PortReason::targetChanged);
            }));
        } catch (const AppError& e) {
            error = e.toText();
        }
        return error;
    };

    targets->push(localPreviewTarget(kPortUsb0));
    ASSERT_TRUE(isSucceeded(await(port().start())));
    // The preview shows usb0 but the stop names usb2, so it is refused and the running stream
    // stays untouched.
    EXPECT_EQ(run(CameraType::local, std::nullopt, kPortUsb2),
              "Bad state: Cannot stop the selected local camera because the preview target changed.");
    EXPECT_TRUE(state().isStreaming);
    EXPECT_EQ(run(CameraType::local, std::nullopt, kPortUsb0), std::nullopt);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:targetChanged"}));
    // Without a path there is no local camera to stop, and the handoff ends without an error.
    EXPECT_EQ(run(CameraType::local, std::nullopt, std::nullopt), std::nullopt);

    LogCapture logs;
    const QString unknownIp = QStringLiteral("127.0.0.9");
    // The failure is both logged and passed on: the caller gets the error text, and the warning
    // below records the address with it.
    EXPECT_EQ(run(CameraType::bralix, unknownIp, std::nullopt), "Device not found");
    const auto entries = logs.entries();
    const auto warning = std::find_if(entries.begin(), entries.end(), [](const LogCapture::Entry& e) {
        return e.message == "Failed to stop Bralix preview before camera selection change";
    });
    // Has to be fatal, since the checks below read through the iterator.
    ASSERT_NE(warning, entries.end());
    EXPECT_EQ(warning->tag, "MainCameraSelectionHandoff");
    EXPECT_EQ(warning->level, LogLevel::warning);
    EXPECT_EQ(warning->value("ip"), QVariant(unknownIp));
    EXPECT_EQ(warning->value("error"), QVariant(QStringLiteral("Device not found")));
}

}  // namespace
}  // namespace zv::test
