/*
 * Runs the use case that changes the main camera's stream format against test doubles for the
 * gateway and the streaming orchestrator. The expected path is: stop the preview if it streams,
 * set the format, read the header as a health check, record the new index, restart the preview.
 * The fixture's preview steps and the gateway append to one shared list, so one comparison shows
 * both which calls were made and in what order. Results are also read from the session store, the
 * event bus and the captured log. The last two tests leave the use case out and check the event
 * classes alone.
 */
#include <stdexcept>

#include <QDateTime>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "format_apply_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::dataKeys;
using test::dataValue;
using UseCase = ApplyMainLocalCameraStreamFormatUseCase;

// The log checks look entries up by these texts, so a message reworded in the use case has to be
// changed here as well.
const QString kTag = QStringLiteral("ApplyMainLocalCameraStreamFormatUseCase");
const QString kApplyFailed = QStringLiteral("Failed to apply main local camera stream format");
const QString kRestoreFailed = QStringLiteral("Failed to restore main preview after format apply failure");
const QString kUnhealthy = QStringLiteral("Local camera unhealthy detected");

// Selects the concrete camera class as well as the interface type, since a format change has to
// keep both.
enum class Kind { mipi, usb };

// With index 1 selected at the start there is another format on either side, so tests can move to
// 0 or to 2.
QList<LocalCameraFormatEntity> threeFormats() {
    return {{0, 0, 1280, 720, 30, ZnImageFormat::yuy2},
            {1, 0, 1920, 1080, 30, ZnImageFormat::mjpg},
            {2, 1, 3840, 2160, 15, ZnImageFormat::nv12}};
}

// Both kinds start with index 1 selected: call(1) is therefore the case without a change, while
// call(0) and call(2) are real changes.
std::shared_ptr<const PreparedLocalCamera> makeCamera(Kind kind, const QString& path) {
    if (kind == Kind::mipi) {
        return std::make_shared<MipiLocalCamera>(QStringLiteral("HZC-AR0234-M"), path,
                                                 ZnCameraInterfaceType::mipiCsi2, threeFormats(), 1,
                                                 QStringLiteral("A1B2C3"), QStringLiteral("7.7"));
    }
    // The text fields all have different values, so a copy that swaps two of them, say the two
    // firmware versions, fails the comparison in expectSameCameraExceptIndex.
    return std::make_shared<UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), path, ZnCameraInterfaceType::usb, threeFormats(), 1,
        ZnUsbDeviceSpeed::superSpeed, QStringLiteral("FF00"), QStringLiteral("2560"), QStringLiteral("C1D4"),
        QStringLiteral("2.1.4"), QStringLiteral("1.0.9"));
}

// After must be before with only the selected index changed, in the same camera class.
void expectSameCameraExceptIndex(const PreparedLocalCamera& before, const PreparedLocalCamera& after,
                                 int expectedIndex) {
    // The expected index is passed in rather than compared with the old camera, because it is the
    // one value that should differ.
    EXPECT_EQ(after.selectedFormatIndex(), expectedIndex);
    EXPECT_EQ(after.name(), before.name());
    EXPECT_EQ(after.devicePath(), before.devicePath());
    EXPECT_EQ(after.interfaceType(), before.interfaceType());
    EXPECT_EQ(after.formats(), before.formats());
    // The class of the earlier camera picks the branch, and the later one must cast to the same
    // class. Comparing the shared fields alone would miss a camera rebuilt as another class with
    // its own fields lost.
    if (auto mipi = dynamic_cast<const MipiLocalCamera*>(&before)) {
        auto next = dynamic_cast<const MipiLocalCamera*>(&after);
        // A failed cast gives null, so this has to come before next is used. The assertion leaves
        // this helper only; the test that called it goes on.
        ASSERT_NE(next, nullptr) << "a MIPI camera must stay a MIPI camera";
        EXPECT_EQ(next->uid(), mipi->uid());
        EXPECT_EQ(next->mipiFirmwareVersion(), mipi->mipiFirmwareVersion());
    } else {
        auto usb = dynamic_cast<const UsbLocalCamera*>(&before);
        auto next = dynamic_cast<const UsbLocalCamera*>(&after);
        ASSERT_NE(usb, nullptr);
        ASSERT_NE(next, nullptr) << "a USB camera must stay a USB camera";
        EXPECT_EQ(next->usbSpeed(), usb->usbSpeed());
        EXPECT_EQ(next->uid(), usb->uid());
        EXPECT_EQ(next->vendorId(), usb->vendorId());
        EXPECT_EQ(next->productId(), usb->productId());
        EXPECT_EQ(next->usbFirmwareVersion(), usb->usbFirmwareVersion());
        EXPECT_EQ(next->usbSensorFirmwareVersion(), usb->usbSensorFirmwareVersion());
    }
}

// Holds the use case's surroundings, built anew for each test. Declaration order matters: the
// event collector is built from the bus and the steps reference binds to the gateway's list, so
// bus and gateway must stay above them. Tables run several cases on one fixture and have to reset
// what they changed.
class ApplyFormatTest : public ::testing::Test {
protected:
    // This path comes back in the expected texts, as in stop(/dev/video2), and in the session id
    // main-/dev/video2.
    const QString path = QStringLiteral("/dev/video2");

    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::shared_ptr<LocalCameraMainSessionStore> store = std::make_shared<LocalCameraMainSessionStore>();
    std::shared_ptr<test::FormatGateway> gateway = std::make_shared<test::FormatGateway>();
    std::shared_ptr<test::StreamingOrchestrator> orchestrator =
        std::make_shared<test::StreamingOrchestrator>();
    test::EventCollector events{*bus};
    test::LogCapture logs;

    // Everything the preview steps and the gateway did, in order.
    QStringList& steps = gateway->calls;
    // The steps read these flags when they run, not when they are made, so a test may set them
    // before or after it builds the use case.
    bool failStop = false;
    bool failStart = false;

    // Fills the store directly with a session marked open, so no opening call shows up in the
    // recorded steps. Calling it again replaces the session and brings the index back to 1.
    void selectCamera(Kind kind = Kind::mipi) {
        LocalCameraSession session;
        session.id = QStringLiteral("main-") + path;
        session.descriptor = LocalCameraDescriptor{QStringLiteral("HZC"), path, 0, QStringLiteral("raw")};
        session.interfaceType =
            kind == Kind::mipi ? ZnCameraInterfaceType::mipiCsi2 : ZnCameraInterfaceType::usb;
        // The handle is the first number in the gateway's recorded calls: setFormat(7,2) means
        // handle 7 and format index 2.
        session.handle = ZnCameraHandle{7};
        session.isOpen = true;
        store->mainLocalSession = MainLocalCameraSession(makeCamera(kind, path), session);
    }

    // The preview counts as running while the fake holds the main stream key for this path. The
    // fixture's stop and start steps leave that key alone, so the state lasts until a test sets it
    // again.
    void setStreaming(bool streaming) {
        orchestrator->streamingKey =
            streaming ? std::optional(LocalCameraStreamKey::main(path)) : std::nullopt;
    }

    // Each case of a table starts from a selected camera with nothing recorded yet.
    void startCase(Kind kind = Kind::mipi, bool streaming = true) {
        // Selecting the camera again matters because an earlier case may have left the index at 2.
        // The failure flags and the gateway's prepared errors are not reset here, so a table that
        // uses them sets them for each case.
        selectCamera(kind);
        setStreaming(streaming);
        steps.clear();
        events.events.clear();
        logs.clear();
    }

    // Makes a stop step that records its name with the path it was given. The name tells a default
    // step from one passed to a single call.
    UseCase::StopStep stopStep(const QString& name) {
        return [this, name](QString devicePath) -> QCoro::Task<> {
            // Recorded before the possible throw, so a stop that fails still appears in the list.
            steps.append(name + QLatin1Char('(') + devicePath + QLatin1Char(')'));
            // Thrown inside a coroutine, the error is kept in the task and comes out where the
            // task is awaited, so the use case meets it there.
            if (failStop) throw StateError(QStringLiteral("preview did not stop"));
            co_return;
        };
    }
    // The counterpart of stopStep. A start step gets no path, so its entry is the bare name.
    UseCase::StartStep startStep(const QString& name) {
        return [this, name]() -> QCoro::Task<> {
            steps.append(name);
            if (failStart) throw StateError(QStringLiteral("preview did not start"));
            co_return;
        };
    }

    // The limit bounds the wait for the header answer and also appears in the failure text. The
    // default reads there as "3 seconds"; a test with a silent camera passes a short one to keep
    // its wait short.
    UseCase makeUseCase(int limitMs = UseCase::kDefaultHealthCheckLimitMs) {
        return UseCase(*bus, *store, *gateway, *orchestrator, stopStep(QStringLiteral("stop")),
                       startStep(QStringLiteral("start")), limitMs);
    }

    // Reads straight through the stored session, so a camera has to be selected first.
    std::optional<int> storedIndex() const { return store->mainLocalSession->camera().selectedFormatIndex(); }

    // Runs the call and hands back its failure, or null when it succeeded.
    std::exception_ptr callFailing(UseCase& useCase, int index) {
        // A null result means that the call returned, whether with true or false; tests that care
        // about the value await the call themselves.
        try {
            test::await(useCase.call(index));
        } catch (...) {
            // Keeps the error with its own class, so that a test can rethrow it and tell a health
            // failure from a platform error.
            return std::current_exception();
        }
        return nullptr;
    }
};

// Both cases have to end before any work is done. The preview is marked as streaming so that a
// needless stop or restart would show in the steps.
TEST_F(ApplyFormatTest, DoesNothingWithoutSessionOrWhenIndexIsAlreadySelected) {
    struct Case {
        const char* name;
        bool withSession;
        int index;
    };
    for (const Case& c : {Case{"no main session", false, 2}, Case{"index already selected", true, 1}}) {
        SCOPED_TRACE(c.name);
        // The first case needs an empty store; the second fills it again with index 1 selected.
        store->clear();
        if (c.withSession) selectCamera();
        setStreaming(true);
        steps.clear();
        auto useCase = makeUseCase();
        EXPECT_FALSE(test::await(useCase.call(c.index)));
        // Lets pending work run first, so that the empty lists below mean that nothing happened
        // and not that it had yet to arrive.
        test::settle();
        EXPECT_TRUE(steps.isEmpty()) << steps.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(events.events.empty());
        // Without a session there is no index to read.
        if (c.withSession) {
            EXPECT_EQ(storedIndex(), 1);
        }
    }
}

// The result is false although the format does change, while the streaming test gets true: the
// value tells whether the preview was restarted, not whether the format was applied.
TEST_F(ApplyFormatTest, ChangesFormatOfIdleCameraWithoutTouchingPreview) {
    selectCamera();
    setStreaming(false);
    // Holding the shared pointer keeps the old camera alive for the comparison after the store has
    // received its replacement.
    auto before = store->mainLocalSession->cameraPtr();
    auto useCase = makeUseCase();

    EXPECT_FALSE(test::await(useCase.call(2)));
    test::settle();

    // The header is read even though no preview waits for a restart, so an idle camera gets its
    // health check too.
    EXPECT_EQ(steps, (QStringList{"setFormat(7,2)", "getHeaderVersion(7)"}));
    // Asserted before element 0 is read. One question with the main key of this path is enough to
    // decide about both stop and restart.
    ASSERT_EQ(orchestrator->asked.size(), 1u);
    EXPECT_EQ(orchestrator->asked[0], LocalCameraStreamKey::main(path));
    expectSameCameraExceptIndex(*before, store->mainLocalSession->camera(), 2);
    auto changed = events.of<MainLocalCameraFormatChangedEvent>();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->devicePath(), path);
    EXPECT_EQ(changed[0]->formatIndex(), 2);
    EXPECT_TRUE(events.of<LocalCameraHealthEvent>().empty());
    EXPECT_TRUE(logs.withMessage(QStringLiteral("Stopping main preview before applying local camera format"))
                    .empty());
}

TEST_F(ApplyFormatTest, StreamingCameraIsStoppedChangedRecordedAndRestarted) {
    struct Case {
        const char* name;
        Kind kind;
        int headerAnswer;
    };
    // -2 is what the SDK gives when it has no value: the camera still answered.
    for (const Case& c :
         {Case{"MIPI, header 3", Kind::mipi, 3}, Case{"USB, no header value", Kind::usb, -2}}) {
        SCOPED_TRACE(c.name);
        startCase(c.kind);
        gateway->headerVersion = c.headerAnswer;
        auto before = store->mainLocalSession->cameraPtr();
        // Copied before the call, because the session in the store may be replaced with the new
        // camera while its id has to stay the same.
        const QString sessionId = store->mainLocalSession->session().id;
        std::optional<int> indexSeenByStart;
        // Built by hand because this start step also notes the stored index at the moment it runs.
        // Reading the store afterwards could not tell whether the index was recorded before or
        // after the restart.
        auto useCase = UseCase(*bus, *store, *gateway, *orchestrator, stopStep(QStringLiteral("stop")),
                               [&]() -> QCoro::Task<> {
                                   steps.append(QStringLiteral("start"));
                                   indexSeenByStart = storedIndex();
                                   co_return;
                               });

        EXPECT_TRUE(test::await(useCase.call(0)));
        test::settle();

        // This order is the core of the test: the preview is down before the format changes, and
        // it comes back after the camera has answered.
        EXPECT_EQ(steps,
                  (QStringList{"stop(/dev/video2)", "setFormat(7,0)", "getHeaderVersion(7)", "start"}));
        EXPECT_EQ(indexSeenByStart, 0) << "the session must hold the new index before the preview restarts";
        expectSameCameraExceptIndex(*before, store->mainLocalSession->camera(), 0);
        EXPECT_EQ(store->mainLocalSession->session().id, sessionId);
        auto changed = events.of<MainLocalCameraFormatChangedEvent>();
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0]->formatIndex(), 0);
        // With the one format event checked above, a total of one rules out a health event beside
        // it.
        EXPECT_EQ(events.events.size(), 1u);

        // Both messages carry the same tag, level and data, so one loop checks them. The index in
        // the data is the requested one, 0, also in the message logged before the format is
        // applied.
        for (const QString& message :
             {QStringLiteral("Stopping main preview before applying local camera format"),
              QStringLiteral("Restarting main preview after applying local camera format")}) {
            auto entries = logs.withMessage(message);
            ASSERT_EQ(entries.size(), 1u) << message.toStdString();
            EXPECT_EQ(entries[0].tag, kTag);
            EXPECT_EQ(entries[0].level, LogLevel::info);
            EXPECT_EQ(dataKeys(entries[0].data), (QStringList{"devicePath", "formatIndex"}));
            EXPECT_EQ(dataValue(entries[0].data, QStringLiteral("devicePath")).toString(), path);
            EXPECT_EQ(dataValue(entries[0].data, QStringLiteral("formatIndex")).toInt(), 0);
        }
        EXPECT_TRUE(logs.withMessage(kApplyFailed).empty());
    }
}

// The header call hangs past the limit after the format was set. The use case must give up by
// itself, report the camera and leave the preview down, and a late answer must not revive it.
TEST_F(ApplyFormatTest, SilentCameraIsReportedUnhealthyAndLeftStopped) {
    selectCamera(Kind::usb);
    setStreaming(true);
    gateway->headerHangs = true;
    auto before = store->mainLocalSession->cameraPtr();
    // The 50 milliseconds show up again in the expected reason, so this number and that text have
    // to change together.
    auto useCase = makeUseCase(50);

    auto failure = callFailing(useCase, 2);
    ASSERT_TRUE(failure);
    const QString reason = QStringLiteral(
        "NATIVE_TIMEOUT: getHeaderVersion did not complete within 50 milliseconds after applying format "
        "index 2.");
    // An exception pointer cannot be looked into directly, so the error is rethrown to check its
    // class and text. The last handler turns any other class into a failure that names what came
    // instead.
    try {
        std::rethrow_exception(failure);
    } catch (const CameraHealthCheckException& e) {
        EXPECT_EQ(e.message(), reason);
        EXPECT_EQ(e.toText(), reason);
    } catch (...) {
        ADD_FAILURE() << "expected CameraHealthCheckException, got " << errorText(failure).toStdString();
    }
    test::settle();

    // There is no start at the end: a camera that gave no answer does not get its preview back.
    EXPECT_EQ(steps, (QStringList{"stop(/dev/video2)", "setFormat(7,2)", "getHeaderVersion(7)"}));
    // The camera runs the new index after setFormat, so the session must not keep the old one.
    expectSameCameraExceptIndex(*before, store->mainLocalSession->camera(), 2);

    // The only event is the health one. The stored index has moved to 2, yet no format change is
    // announced.
    ASSERT_EQ(events.events.size(), 1u);
    auto detected = events.of<LocalCameraUnhealthyDetectedEvent>();
    ASSERT_EQ(detected.size(), 1u);
    // The device path doubles as the camera id, and the camera's name fills both name fields.
    EXPECT_EQ(detected[0]->cameraId(), path);
    EXPECT_EQ(detected[0]->displayName(), QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(detected[0]->devicePath(), path);
    EXPECT_EQ(detected[0]->deviceName(), QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(detected[0]->sessionId(), QStringLiteral("main-/dev/video2"));
    EXPECT_EQ(detected[0]->operation(), QStringLiteral("format health check getHeaderVersion"));
    EXPECT_EQ(detected[0]->reason(), reason);

    auto unhealthy = logs.withMessage(kUnhealthy);
    ASSERT_EQ(unhealthy.size(), 1u);
    EXPECT_EQ(unhealthy[0].tag, kTag);
    EXPECT_EQ(unhealthy[0].level, LogLevel::info);
    // Keys are compared as a list, so an added, missing or moved field fails here.
    EXPECT_EQ(dataKeys(unhealthy[0].data), (QStringList{"reasonType", "cameraId", "displayName", "devicePath",
                                                        "deviceName", "sessionId", "operation", "reason"}));
    EXPECT_EQ(dataValue(unhealthy[0].data, QStringLiteral("reasonType")).toString(),
              QStringLiteral("format_health_check_timeout"));
    EXPECT_EQ(dataValue(unhealthy[0].data, QStringLiteral("sessionId")).toString(),
              QStringLiteral("main-/dev/video2"));
    EXPECT_EQ(dataValue(unhealthy[0].data, QStringLiteral("reason")).toString(), reason);
    auto applyFailed = logs.withMessage(kApplyFailed);
    ASSERT_EQ(applyFailed.size(), 1u);
    // The same failure is logged twice on purpose of this check: as information about the camera's
    // health, and at error level for the apply that did not finish.
    EXPECT_EQ(applyFailed[0].level, LogLevel::error);
    EXPECT_EQ(applyFailed[0].error, reason);

    // An answer after the limit changes nothing.
    gateway->releaseHang();
    // The fake notes its late answer in the steps. Without waiting for that note, the checks below
    // could pass before the answer had any chance to cause harm.
    ASSERT_TRUE(
        test::waitUntil([&] { return steps.contains(QStringLiteral("getHeaderVersion answered late")); }));
    test::settle();
    EXPECT_FALSE(steps.contains(QStringLiteral("start")));
    EXPECT_EQ(events.events.size(), 1u);
}

// Makes the header call fail in different ways and checks which failures count as a silent camera.
// Time-outs give a health failure with no restart; other errors pass through, and the preview is
// restored.
TEST_F(ApplyFormatTest, HealthCheckFailuresAreSortedIntoTimeoutsAndOtherErrors) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<QString> reasonType;  // none: not a time-out
    };
    // A time-out is known by its class, by the code NATIVE_TIMEOUT, or by a telling phrase in the
    // message, the details or a plain error's text. The phrase in a code does not count: code
    // "timed out after" with message "device busy" is passed on as an ordinary error.
    const std::vector<Case> cases{
        {"time-out error", std::make_exception_ptr(TimeoutException("no answer")),
         "format_health_check_timeout"},
        {"native time-out code", std::make_exception_ptr(PlatformException("NATIVE_TIMEOUT", "camera busy")),
         "format_health_check_native_timeout"},
        {"native time-out code without message", std::make_exception_ptr(PlatformException("NATIVE_TIMEOUT")),
         "format_health_check_native_timeout"},
        {"platform message with signal",
         std::make_exception_ptr(PlatformException("ERR", "read timed out after 3000 ms")),
         "format_health_check_timeout_signal"},
        {"platform details with signal",
         std::make_exception_ptr(PlatformException("ERR", "busy", "request did not complete within 3 s")),
         "format_health_check_timeout_signal"},
        {"plain error text with signal",
         std::make_exception_ptr(std::runtime_error("usb NATIVE_TIMEOUT reached")),
         "format_health_check_timeout_signal"},
        {"app error text with signal", std::make_exception_ptr(StateError("transfer timed out after 2 s")),
         "format_health_check_timeout_signal"},
        {"unrelated platform error",
         std::make_exception_ptr(PlatformException("ERR", "device busy", "code 5")), std::nullopt},
        {"platform error with signal only in its code",
         std::make_exception_ptr(PlatformException("timed out after", "device busy")), std::nullopt},
        {"unrelated plain error", std::make_exception_ptr(std::runtime_error("device busy")), std::nullopt},
    };
    // One text serves all time-out rows: the reason is built from the limit and the index, and the
    // original wording, such as "camera busy", does not appear in it.
    const QString reason = QStringLiteral(
        "NATIVE_TIMEOUT: getHeaderVersion did not complete within 3 seconds after applying format index 2.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        gateway->headerFailure = c.error;
        auto useCase = makeUseCase();

        auto failure = callFailing(useCase, 2);
        ASSERT_TRUE(failure);
        test::settle();

        if (c.reasonType) {
            // Set only in the matching handler, so an error of another class reaches the check
            // below, where its text is printed, and does not break off the remaining rows.
            bool healthFailure = false;
            try {
                std::rethrow_exception(failure);
            } catch (const CameraHealthCheckException& e) {
                healthFailure = true;
                EXPECT_EQ(e.message(), reason);
            } catch (...) {
            }
            EXPECT_TRUE(healthFailure) << errorText(failure).toStdString();
            // As with the hanging camera, a time-out leaves the preview stopped and the new index
            // 2 stored.
            EXPECT_FALSE(steps.contains(QStringLiteral("start")));
            auto detected = events.of<LocalCameraUnhealthyDetectedEvent>();
            ASSERT_EQ(detected.size(), 1u);
            EXPECT_EQ(detected[0]->reason(), reason);
            auto unhealthy = logs.withMessage(kUnhealthy);
            ASSERT_EQ(unhealthy.size(), 1u);
            EXPECT_EQ(dataValue(unhealthy[0].data, QStringLiteral("reasonType")).toString(), *c.reasonType);
            EXPECT_EQ(storedIndex(), 2);
        } else {
            // Passed on unchanged: the very same error object.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& thrown) {
                // The second pointer is rethrown while the first error is still being handled, so
                // both references are valid at once and their addresses can be compared. An equal
                // text alone would not show a wrapped or rebuilt error.
                try {
                    std::rethrow_exception(c.error);
                } catch (const std::exception& original) {
                    EXPECT_EQ(&thrown, &original);
                }
            }
            // Counted rather than just looked for, so a second restart would fail too.
            EXPECT_EQ(steps.count(QStringLiteral("start")), 1) << "the preview must be restored";
            EXPECT_TRUE(events.events.empty());
            EXPECT_TRUE(logs.withMessage(kUnhealthy).empty());
            EXPECT_EQ(storedIndex(), 1);
        }
        // Both branches end here: the apply counts as failed once, whichever way the error was
        // sorted.
        auto applyFailed = logs.withMessage(kApplyFailed);
        ASSERT_EQ(applyFailed.size(), 1u);
        EXPECT_EQ(applyFailed[0].tag, kTag);
    }
}

// The gateway rejects the format itself, so the stored index stays at 1 and a preview that was
// stopped for the change is started again.
TEST_F(ApplyFormatTest, FailedFormatChangeRestoresStoppedPreviewAndKeepsSession) {
    struct Case {
        const char* name;
        bool streaming;
        bool restoreFails;
        QStringList expectedSteps;
    };
    // No row has getHeaderVersion, as a rejected format ends the attempt before the health check.
    // The idle camera has no start either, since nothing was stopped.
    const std::vector<Case> cases{
        {"streaming", true, false, {"stop(/dev/video2)", "setFormat(7,2)", "start"}},
        {"streaming, restore fails too", true, true, {"stop(/dev/video2)", "setFormat(7,2)", "start"}},
        {"not streaming", false, false, {"setFormat(7,2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase(Kind::mipi, c.streaming);
        // Set for each row, because startCase would leave the value of the row before in place.
        failStart = c.restoreFails;
        gateway->setFormatFailure =
            std::make_exception_ptr(PlatformException("SET_FORMAT", "format rejected"));
        auto useCase = makeUseCase();

        auto failure = callFailing(useCase, 2);
        test::settle();

        ASSERT_TRUE(failure);
        // The caller gets the format error even in the row where the restore fails as well. That
        // second error goes to the log and does not replace the first.
        EXPECT_EQ(errorText(failure),
                  QStringLiteral("PlatformException(SET_FORMAT, format rejected, null, null)"));
        EXPECT_EQ(steps, c.expectedSteps);
        EXPECT_EQ(storedIndex(), 1);
        EXPECT_TRUE(events.events.empty());
        auto applyFailed = logs.withMessage(kApplyFailed);
        ASSERT_EQ(applyFailed.size(), 1u);
        EXPECT_EQ(applyFailed[0].level, LogLevel::error);
        EXPECT_EQ(applyFailed[0].error, errorText(failure));
        auto restoreFailed = logs.withMessage(kRestoreFailed);
        // The count is asserted first because entry 0 is read below when the restore failed.
        ASSERT_EQ(restoreFailed.size(), c.restoreFails ? 1u : 0u);
        if (c.restoreFails) {
            // StateError puts "Bad state: " before its message, so "preview did not start" from
            // the step becomes this text.
            EXPECT_EQ(restoreFailed[0].error, QStringLiteral("Bad state: preview did not start"));
        }
    }
}

// An error from a preview step ends the call and reaches the caller, with no second try at either
// step.
TEST_F(ApplyFormatTest, FailingPreviewStepsAreNotRetried) {
    struct Case {
        const char* name;
        bool stopFails;
        QStringList expectedSteps;
        int expectedIndex;
        size_t formatEvents;
        QString error;
    };
    // A failed stop comes before the camera is touched: index 1 and no event. A failed start comes
    // after the change was recorded: index 2 and one event stay, although the call fails.
    const std::vector<Case> cases{
        {"stop fails", true, {"stop(/dev/video2)"}, 1, 0, "Bad state: preview did not stop"},
        {"start fails after the change",
         false,
         {"stop(/dev/video2)", "setFormat(7,2)", "getHeaderVersion(7)", "start"},
         2,
         1,
         "Bad state: preview did not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // Exactly one of the two steps fails in each row, and both flags are written so that
        // nothing carries over.
        failStop = c.stopFails;
        failStart = !c.stopFails;
        auto useCase = makeUseCase();

        auto failure = callFailing(useCase, 2);
        test::settle();

        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), c.error);
        EXPECT_EQ(steps, c.expectedSteps);
        EXPECT_EQ(storedIndex(), c.expectedIndex);
        EXPECT_EQ(events.of<MainLocalCameraFormatChangedEvent>().size(), c.formatEvents);
        // The total equals the number of format events, so a preview failure brings no health
        // event.
        EXPECT_EQ(events.events.size(), c.formatEvents);
        EXPECT_EQ(logs.withMessage(kApplyFailed).size(), 1u);
        // Starting again after a failed start would be a restore; the single start in the steps
        // and the missing message both show that none was tried.
        EXPECT_TRUE(logs.withMessage(kRestoreFailed).empty());
    }
}

// Uses one use case object for all three calls on purpose, since steps kept from an earlier call
// would show up in a later one.
TEST_F(ApplyFormatTest, GivenStepsReplaceDefaultsForOneCallOnly) {
    selectCamera();
    setStreaming(true);
    auto useCase = makeUseCase();

    EXPECT_TRUE(test::await(
        useCase.call(2, startStep(QStringLiteral("given start")), stopStep(QStringLiteral("given stop")))));
    EXPECT_EQ(steps, (QStringList{"given stop(/dev/video2)", "setFormat(7,2)", "getHeaderVersion(7)",
                                  "given start"}));

    // The list is emptied so that the next comparison covers the second call alone, which passes
    // no steps and must run the defaults.
    steps.clear();
    EXPECT_TRUE(test::await(useCase.call(0)));
    EXPECT_EQ(steps, (QStringList{"stop(/dev/video2)", "setFormat(7,0)", "getHeaderVersion(7)", "start"}));

    // Only a start step given: the default stop runs, and the restore uses the given start.
    steps.clear();
    // The failure is set after two good calls, which makes the third one take the restore path.
    // Its index 1 differs from the stored 0, so the call does not end early.
    gateway->setFormatFailure = std::make_exception_ptr(PlatformException("SET_FORMAT", "format rejected"));
    EXPECT_THROW(test::await(useCase.call(1, startStep(QStringLiteral("given start")))), PlatformException);
    EXPECT_EQ(steps, (QStringList{"stop(/dev/video2)", "setFormat(7,1)", "given start"}));
}

// Subscribes to the two base classes and publishes one derived event of each, so delivery has to
// follow the class family and not the exact class.
TEST(LocalCameraEventsTest, FamiliesReachTheirListenersOnly) {
    EventBus bus;
    QObject context;
    QStringList formatSeen;
    QStringList healthSeen;
    bus.on<LocalCameraFormatEvent>(&context, [&](std::shared_ptr<const LocalCameraFormatEvent> e) {
        // The type name shows that the listener gets the derived event through its base; index 4
        // gives the ending ":4".
        formatSeen.append(e->typeName() + QLatin1Char(':') + QString::number(e->formatIndex()));
    });
    bus.on<LocalCameraHealthEvent>(
        &context, [&](std::shared_ptr<const LocalCameraHealthEvent> e) { healthSeen.append(e->typeName()); });

    const LocalCameraHealthDetails details{"/dev/video2",      "Cam", "/dev/video2", "Cam",
                                           "main-/dev/video2", "op",  "why"};
    bus.publish(std::make_shared<const MainLocalCameraFormatChangedEvent>(QStringLiteral("/dev/video2"), 4));
    bus.publish(std::make_shared<const LocalCameraUnhealthyDetectedEvent>(details));
    test::settle();

    EXPECT_EQ(formatSeen, (QStringList{"MainLocalCameraFormatChangedEvent:4"}));
    EXPECT_EQ(healthSeen, (QStringList{"LocalCameraUnhealthyDetectedEvent"}));
}

// The release has to repeat what was detected but carry its own time. All detail fields have
// different values, so a mix-up between two of them would show.
TEST(LocalCameraEventsTest, ReleasedEventCopiesDetectionWithItsOwnTime) {
    // A fixed time well in the past: were it copied into the release, the strict comparison below
    // would fail because the two would be equal.
    const QDateTime detectedAt(QDate(2020, 1, 2), QTime(3, 4, 5));
    const LocalCameraUnhealthyDetectedEvent detected(
        LocalCameraHealthDetails{"id-1", "Display", "/dev/video9", "Device", "main-/dev/video9",
                                 "format health check", "gone"},
        detectedAt);

    const auto released = LocalCameraUnhealthyReleasedEvent::fromDetected(detected);

    EXPECT_EQ(released.cameraId(), QStringLiteral("id-1"));
    EXPECT_EQ(released.displayName(), QStringLiteral("Display"));
    EXPECT_EQ(released.devicePath(), QStringLiteral("/dev/video9"));
    EXPECT_EQ(released.deviceName(), QStringLiteral("Device"));
    EXPECT_EQ(released.sessionId(), QStringLiteral("main-/dev/video9"));
    EXPECT_EQ(released.operation(), QStringLiteral("format health check"));
    EXPECT_EQ(released.reason(), QStringLiteral("gone"));
    EXPECT_GT(released.timestamp(), detectedAt);
    // Only the beginning is compared, because the time that follows differs from run to run.
    EXPECT_TRUE(
        released.toString().startsWith(QStringLiteral("LocalCameraUnhealthyReleasedEvent(timestamp: ")));
}

}  // namespace
}  // namespace zv
