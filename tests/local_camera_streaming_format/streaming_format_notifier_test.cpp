/*
 * Drives the streaming format notifier against the fakes of FormatRig and checks what a choice
 * does to the SDK, the stored session, the preview and the notifier's own state. A choice is
 * resolved to one entry of the camera's list; a streaming preview is stopped, the entry is set and
 * checked with a header read, and the preview is started again. The tests cover that path, the
 * ways it ends early, and how an error is shown, logged and cleared. A last test pins down
 * copyWith of the state.
 */
#include <functional>

#include <gtest/gtest.h>

#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "streaming_format_fixture.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using Choice = std::function<QCoro::Task<void>(LocalCameraStreamingFormatNotifier&)>;

// Both indices refer to choiceFormats(): the entry selected before the choice and the one that
// must be applied.
struct ChoiceCase {
    const char* name;
    int selectedBefore;
    Choice choose;
    int expectedIndex;
};

TEST(StreamingFormatChoice, EachChoiceKeepsWhatWasNotChosenAndAppliesOneEntry) {
    // From entry 2 (1280 x 720), YUY2 gives 3 at 30 fps although 4 and 5 run at 60, because the
    // resolution is kept. From entry 0, YUY2 has no 1920 x 1080, so its highest rate decides and
    // the tie between 4 and 5 goes to 4. Choosing 1920 x 1080 takes 1 (60 fps) over 0 (30 fps).
    const ChoiceCase cases[] = {
        {"format keeps the resolution it offers", 2,
         [](auto& n) { return n.selectFormat(QStringLiteral("YUY2")); }, 3},
        {"format without the resolution takes its highest rate, lowest index on a tie", 0,
         [](auto& n) { return n.selectFormat(QStringLiteral("YUY2")); }, 4},
        {"resolution takes its highest rate", 2,
         [](auto& n) { return n.selectResolution(QStringLiteral("1920 x 1080")); }, 1},
        {"rate keeps format and resolution", 1, [](auto& n) { return n.selectFramerate(30); }, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case, since the recorded calls and the stored index would otherwise
        // carry over.
        FormatRig rig;
        rig.open(formatCamera(choiceFormats(), c.selectedBefore));
        auto& notifier = rig.container.read(localCameraStreamingFormatProvider);
        std::vector<LocalCameraStreamingFormatState> seen;
        QObject context;
        // Listening starts after the notifier is read, so seen holds the changes caused by the
        // choice. The context is declared after the vector and is destroyed before it.
        notifier.listen(&context, [&](const auto&, const auto& next) { seen.push_back(next); });

        await(c.choose(notifier));

        // The format is set first and the header read follows as a sign of life from the camera; 7
        // is the handle from formatSession().
        EXPECT_EQ(rig.gateway->calls, (QStringList{QStringLiteral("setFormat(7,%1)").arg(c.expectedIndex),
                                                   QStringLiteral("getHeaderVersion(7)")}));
        EXPECT_EQ(rig.storedIndex(), c.expectedIndex);
        // One change turns applying on and one returns to the default state. The assertion is
        // fatal because seen[0] is read next.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen[0].isApplying);
        EXPECT_EQ(notifier.state(), LocalCameraStreamingFormatState{});
        // Not streaming: the preview is neither stopped nor started.
        EXPECT_TRUE(rig.port->calls.isEmpty());
    }
}

TEST(StreamingFormatChoice, NoMatchShowsTheTextAndTheSelectedEntryOnlyClearsIt) {
    FormatRig rig;
    rig.open(formatCamera(choiceFormats(), 1));
    auto& notifier = rig.container.read(localCameraStreamingFormatProvider);

    // MJPG at 1920 x 1080 is listed at 30 and 60, so 25 finds nothing; the rate is not rounded to
    // a neighbour.
    await(notifier.selectFramerate(25));
    EXPECT_EQ(notifier.state().errorMessage, QStringLiteral("No matching streaming format is available."));
    EXPECT_FALSE(notifier.state().isApplying);
    await(notifier.selectFormat(QStringLiteral("NV12")));
    EXPECT_EQ(notifier.state().errorMessage, QStringLiteral("No matching streaming format is available."));

    await(notifier.selectFramerate(60));  // index 1, already selected
    EXPECT_EQ(notifier.state(), LocalCameraStreamingFormatState{});
    // Neither the two misses nor the reselected entry reached the SDK.
    EXPECT_TRUE(rig.gateway->calls.isEmpty());
    EXPECT_EQ(rig.storedIndex(), 1);
}

TEST(StreamingFormatChoice, WithoutASessionOrASelectedEntryNothingHappens) {
    FormatRig rig;
    auto& notifier = rig.container.read(localCameraStreamingFormatProvider);
    await(notifier.selectFormat(QStringLiteral("MJPG")));
    // The list does offer 1280 x 720, but without a selected entry there is no format to keep, so
    // the choice is dropped without an error.
    rig.open(formatCamera(choiceFormats(), std::nullopt));
    await(notifier.selectResolution(QStringLiteral("1280 x 720")));
    EXPECT_EQ(notifier.state(), LocalCameraStreamingFormatState{});
    EXPECT_TRUE(rig.gateway->calls.isEmpty());
}

TEST(StreamingFormatChoice, AStreamingPreviewIsStoppedKeepingItsLoadingStateAndStartedAgain) {
    FormatRig rig;
    rig.open(formatCamera(choiceFormats(), 2));
    rig.stream();
    auto& notifier = rig.container.read(localCameraStreamingFormatProvider);

    await(notifier.selectFormat(QStringLiteral("YUY2")));

    // The stop keeps the loading state, so the start that follows has to be allowed while loading;
    // both flags are true for that reason.
    EXPECT_EQ(rig.port->calls, (QStringList{"stop(true,formatChanged)", "start(true)"}));
    EXPECT_EQ(rig.storedIndex(), 3);
    EXPECT_EQ(notifier.state(), LocalCameraStreamingFormatState{});
}

TEST(StreamingFormatChoice, AFailedChangeShowsItsTextLogsItAndEndsApplying) {
    struct FailureCase {
        const char* name;
        // Runs after the camera is open and streaming, and sets the one failure of the case.
        std::function<void(FormatRig&)> arrange;
        // Expected both as the shown error and as the error in the log entry.
        QString text;
        // A refused format still restarts the preview it had stopped, while a stop that fails is
        // not followed by a start.
        QStringList portCalls;
    };
    const FailureCase cases[] = {
        {"the SDK refuses the format",
         [](FormatRig& rig) {
             rig.gateway->setFormatFailure = std::make_exception_ptr(
                 CameraInitializationException(QStringLiteral("Format refused by camera")));
         },
         QStringLiteral("Format refused by camera"),
         {"stop(true,formatChanged)", "start(true)"}},
        {"the preview cannot be stopped",
         [](FormatRig& rig) { rig.port->stopFailure = QStringLiteral("worker did not stop"); },
         QStringLiteral("Bad state: Stopping the preview for the format change failed: worker did not stop"),
         {"stop(true,formatChanged)"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormatRig rig;
        rig.open(formatCamera(choiceFormats(), 2));
        rig.stream();
        c.arrange(rig);
        // Must exist before the choice is made, or the entry logged during it would be missed.
        LogCapture logs;
        auto& notifier = rig.container.read(localCameraStreamingFormatProvider);

        await(notifier.selectFormat(QStringLiteral("YUY2")));

        EXPECT_FALSE(notifier.state().isApplying);
        EXPECT_EQ(notifier.state().errorMessage, c.text);
        // Both failures come before the format is accepted, so the store keeps the old entry.
        EXPECT_EQ(rig.storedIndex(), 2);
        EXPECT_EQ(rig.port->calls, c.portCalls);
        const auto logged = logs.find(QStringLiteral("Failed to apply local camera streaming format"));
        // Fatal, because the entry is dereferenced below.
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->tag, QStringLiteral("LocalCameraStreamingFormatNotifier"));
        EXPECT_EQ(logged->level, LogLevel::error);
        EXPECT_EQ(logged->error, c.text);

        // The next choice clears the old failure.
        rig.gateway->setFormatFailure = nullptr;
        rig.port->stopFailure.reset();
        // Entry 2 already runs at 60 fps, so this choice clears the error without another change.
        await(notifier.selectFramerate(60));
        EXPECT_EQ(notifier.state(), LocalCameraStreamingFormatState{});
    }
}

TEST(StreamingFormatChoice, ASilentCameraFailsWithTheHealthCheckText) {
    FormatRig rig;
    rig.open(formatCamera(choiceFormats(), 2));
    rig.gateway->headerHangs = true;
    // Built directly instead of read from the container, to pass a limit of 50 milliseconds for
    // the header read and keep the test short.
    auto* notifier = new LocalCameraStreamingFormatNotifier(rig.container, 50);
    // Declared after the rig, so the notifier is destroyed before the container it was given.
    std::unique_ptr<LocalCameraStreamingFormatNotifier> owner(notifier);

    await(notifier->selectFormat(QStringLiteral("YUY2")));

    EXPECT_EQ(notifier->state().errorMessage,
              QStringLiteral("NATIVE_TIMEOUT: getHeaderVersion did not complete within 50 milliseconds after "
                             "applying format index 3."));
    EXPECT_FALSE(notifier->state().isApplying);
    // The camera took the new index before it went silent.
    EXPECT_EQ(rig.storedIndex(), 3);
    // The late answer must run to its end: a wait left pending outlives the rig it points into.
    rig.gateway->releaseHang();
    ASSERT_TRUE(waitUntil(
        [&] { return rig.gateway->calls.contains(QStringLiteral("getHeaderVersion answered late")); }));
    // Gives anything the late answer sets off time to run. The state must still hold the timeout
    // text afterwards: an answer after the limit does not undo the failure.
    settle();
    EXPECT_EQ(notifier->state().errorMessage,
              QStringLiteral("NATIVE_TIMEOUT: getHeaderVersion did not complete within 50 milliseconds after "
                             "applying format index 3."));
}

TEST(StreamingFormatState, CopyWithKeepsApplyingButNotTheError) {
    const LocalCameraStreamingFormatState failed{true, QStringLiteral("old")};
    // Without arguments the applying flag survives and the error is dropped, so an error has to be
    // passed again to be kept.
    EXPECT_EQ(failed.copyWith(), (LocalCameraStreamingFormatState{true, std::nullopt}));
    EXPECT_EQ(failed.copyWith(false), (LocalCameraStreamingFormatState{false, std::nullopt}));
    EXPECT_EQ(failed.copyWith(std::nullopt, QStringLiteral("new")),
              (LocalCameraStreamingFormatState{true, "new"}));
    // The third argument wins over a text passed with it: "new" is given, yet the result has no
    // error.
    EXPECT_EQ(failed.copyWith(std::nullopt, QStringLiteral("new"), true),
              (LocalCameraStreamingFormatState{true, std::nullopt}));
}

}  // namespace
}  // namespace zv::test
