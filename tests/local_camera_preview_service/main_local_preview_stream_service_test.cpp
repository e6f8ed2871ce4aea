/*
 * Exercises start and stop of the main preview service against fakes that write their calls into
 * one shared log, so that order can be compared across the texture registry, SDK gateway, sink
 * builder and orchestrator. select() first puts a camera into the session store, and start() takes
 * it from there. A start goes through texture, format, SDK stream, sinks and orchestrator; undoing
 * it goes through orchestrator, SDK stream and texture. Table tests run all their cases on one
 * fixture, so state from one case reaches the next unless the loop resets it. The last test
 * repeats a start on a service read from the provider container.
 */
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/data/services/main_local_preview_stream_service_impl.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "local_camera_preview_service/preview_service_fakes.h"
#include "local_camera_preview_service/scoped_environment.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

const QString kPath = QStringLiteral("/dev/video0");
const QString kOtherPath = QStringLiteral("/dev/video2");
const QString kName = QStringLiteral("HZC-AR0234-C");
constexpr int kHandle = 7;
constexpr int kMjpgCode = 4;  // ZnImageFormat mjpg
// The two entries differ in size and pixel format, so a start that picked the wrong one would show
// up in the acquire call, the setFormat call and the result.
const QList<LocalCameraFormatEntity> kFormats{{0, 0, 1280, 720, 30, ZnImageFormat::yuy2},
                                              {1, 0, 1920, 1080, 60, ZnImageFormat::mjpg}};

enum class CameraKind { usb, mipi };

// The default selection of 1 picks the 1920 x 1080 mjpg entry, which is what kFullStart and
// expectedStarted() are written for. Passing std::nullopt gives a camera with no format chosen.
std::shared_ptr<const PreparedLocalCamera> makeCamera(CameraKind kind, const QString& path,
                                                      std::optional<int> selected = 1) {
    if (kind == CameraKind::mipi) {
        return std::make_shared<const MipiLocalCamera>(kName, path, ZnCameraInterfaceType::mipiCsi2, kFormats,
                                                       selected, QStringLiteral("FF00"),
                                                       QStringLiteral("3.2"));
    }
    return std::make_shared<const UsbLocalCamera>(kName, path, ZnCameraInterfaceType::usb, kFormats, selected,
                                                  ZnUsbDeviceSpeed::superSpeed, QStringLiteral("A1B2C3"),
                                                  QStringLiteral("2560"), QStringLiteral("C1D4"),
                                                  QStringLiteral("2.1.4"), QStringLiteral("1.0.9"));
}

// The given format is the only entry and is selected, so a start that fails with this camera fails
// because of the frame size and not because a selection is missing.
std::shared_ptr<const PreparedLocalCamera> cameraWithFormat(LocalCameraFormatEntity format) {
    return std::make_shared<const UsbLocalCamera>(
        kName, kPath, ZnCameraInterfaceType::usb, QList<LocalCameraFormatEntity>{format}, 0,
        ZnUsbDeviceSpeed::superSpeed, QStringLiteral("A1B2C3"), QStringLiteral("2560"),
        QStringLiteral("C1D4"), QStringLiteral("2.1.4"), QStringLiteral("1.0.9"));
}

// The calls of a start that got as far as the orchestrator.
const QStringList kFullStart{"acquire(/dev/video0,1920,1080)", "setFormat(7,1)", "startStreaming(7)",
                             "buildSinks(/dev/video0)", "orchestrator.start(/dev/video0)"};

class MainPreviewStreamServiceTest : public ::testing::Test {
protected:
    // Must stay the first member: the fakes below take this pointer in their initializers, and
    // members are initialized in the order they are declared.
    test::CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<LocalCameraMainSessionStore> store = std::make_shared<LocalCameraMainSessionStore>();
    std::shared_ptr<test::LoggingGateway> gateway = std::make_shared<test::LoggingGateway>(log);
    std::shared_ptr<test::LoggingOrchestrator> orchestrator =
        std::make_shared<test::LoggingOrchestrator>(log);
    std::shared_ptr<test::LoggingTextureRegistry> textures =
        std::make_shared<test::LoggingTextureRegistry>(log);
    // A desktop build: the frame mode follows the camera kind and QZ_CAMERA_DMA_MODE only.
    std::shared_ptr<const LocalCameraStreamPolicy> policy = std::make_shared<const LocalCameraStreamPolicy>(
        [] { return false; }, QStringLiteral("/nonexistent/compatible"));
    // The service is built from the objects the pointers above refer to, so it has to be declared
    // after them. That also means it is destroyed before them.
    MainLocalPreviewStreamServiceImpl service{*store, *gateway, *textures, *orchestrator, *policy};
    test::ScopedEnvironment dmaMode{"QZ_CAMERA_DMA_MODE", std::nullopt};
    test::ScopedEnvironment softwareRendering{"LIBGL_ALWAYS_SOFTWARE", std::nullopt};
    test::LogCapture logs;

    std::vector<MainLocalPreviewStreamSinkContext> sinkContexts;
    // Two separate sinks, so that comparing the list the orchestrator received with this one shows
    // that both arrived and in the same order.
    LocalCameraFrameSinkList builtSinks{std::make_shared<test::InertSink>(),
                                        std::make_shared<test::InertSink>()};
    bool builderFails = false;

    MainLocalPreviewStreamService::SinkBuilder builder() {
        // The lambda captures the fixture, so it must not be called after the test ends. It
        // records the context and the call before it throws, which is why a failing builder still
        // appears in the log.
        return [this](const MainLocalPreviewStreamSinkContext& context) {
            sinkContexts.push_back(context);
            log->append(QStringLiteral("buildSinks(") + context.devicePath + QLatin1Char(')'));
            if (builderFails) throw StateError(QStringLiteral("no sinks"));
            return builtSinks;
        };
    }

    void select(std::shared_ptr<const PreparedLocalCamera> camera) {
        // The path is copied before the camera pointer is moved away below, since it is needed
        // again for the session id and the descriptor.
        const QString path = camera->devicePath();
        // The session is marked as USB even when the camera is MIPI. The MIPI case still expects
        // DMA frames, so the frame mode has to come from the camera object and not from this
        // field.
        store->mainLocalSession.emplace(
            std::move(camera),
            LocalCameraSession{QStringLiteral("main-") + path, LocalCameraDescriptor{kName, path, 0, kName},
                               ZnCameraInterfaceType::usb, ZnCameraHandle{kHandle}, true});
    }

    // Waits for the result, so a failed start surfaces here as an exception that failureOf() can
    // catch.
    StartedMainLocalPreviewStream start(const QString& expectedPath = kPath) {
        return test::await(service.start(builder(), expectedPath));
    }

    // Holds for cameras from makeCamera() with the default selection, USB or MIPI, because both
    // kinds share the name and the format list.
    static StartedMainLocalPreviewStream expectedStarted() {
        return StartedMainLocalPreviewStream{kPath, kPath, kName,    LocalCameraStreamKey::main(kPath),
                                             1920,  1080,  kMjpgCode};
    }
};

// The error the call ended with; none when it completed.
template <class F>
std::exception_ptr failureOf(F&& call) {
    // The result of the call is dropped; only the exception is kept, whatever its type, so that
    // the caller can check it after the call has ended.
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Needs a non-null error, because rethrowing a null exception_ptr is undefined. A platform error
// yields its code, such as "FAILED", and other exceptions yield their text, such as "Bad state: no
// sinks".
QString codeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException& e) {
        return e.code();
    } catch (const std::exception& e) {
        return errorText(e);
    }
}

TEST_F(MainPreviewStreamServiceTest, StartPreparesTheCameraAndHandsThePlanToSinksAndOrchestrator) {
    struct Case {
        const char* name;
        CameraKind kind;
        std::optional<QByteArray> dmaMode;
        std::optional<QByteArray> software;
        bool expectSoftware;
        bool expectDma;
    };
    // Only the two flags differ between the cases. On a desktop build, MIPI gets DMA frames
    // without a variable, while USB gets them only when "on" forces it.
    const std::vector<Case> cases{
        {"usb, nothing set", CameraKind::usb, std::nullopt, std::nullopt, false, false},
        {"mipi on the desktop", CameraKind::mipi, std::nullopt, std::nullopt, false, true},
        {"usb forced to dma, software rendering", CameraKind::usb, "on", "1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        sinkContexts.clear();
        orchestrator->requests.clear();
        orchestrator->sinkLists.clear();
        // Without this the second case would find the device still streaming from the first, and
        // start() would only describe that stream instead of making the expected calls.
        orchestrator->streamingMainIds.clear();
        // Each start adds a reference, so a leftover one would break the check for exactly 1
        // below.
        textures->references.clear();
        test::ScopedEnvironment dma("QZ_CAMERA_DMA_MODE", c.dmaMode);
        test::ScopedEnvironment sw("LIBGL_ALWAYS_SOFTWARE", c.software);
        select(makeCamera(c.kind, kPath));

        EXPECT_EQ(start(), expectedStarted());

        EXPECT_EQ(*log, kFullStart);
        ASSERT_EQ(sinkContexts.size(), 1u);
        EXPECT_EQ(sinkContexts[0], (MainLocalPreviewStreamSinkContext{kPath, c.expectSoftware}));
        ASSERT_EQ(orchestrator->requests.size(), 1u);
        // The request has to agree with the other calls: the same size as the texture, the same
        // handle as setFormat, the camera id the registry reserved, and the same software flag the
        // sink builder saw.
        EXPECT_EQ(orchestrator->requests[0],
                  (LocalCameraStreamRequest{LocalCameraStreamKey::main(kPath), -1, kPath,
                                            textures->reservation.cameraId, kHandle, 1920, 1080, kMjpgCode,
                                            c.expectSoftware, c.expectDma}));
        EXPECT_EQ(orchestrator->sinkLists[0], builtSinks);
        // The texture stays referenced for the running stream.
        EXPECT_EQ(textures->references.value(kPath), 1);
    }
}

TEST_F(MainPreviewStreamServiceTest, StartForAStreamingDeviceOnlyDescribesIt) {
    select(makeCamera(CameraKind::usb, kPath));
    start();
    // Drops the calls of the first start, so anything found in the log afterwards comes from the
    // second one.
    log->clear();
    sinkContexts.clear();

    EXPECT_EQ(start(), expectedStarted());

    EXPECT_TRUE(log->isEmpty()) << log->join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sinkContexts.empty());
    // Still 1 and not 2: the repeated start takes no reference of its own, so a single stop is
    // enough to give the texture back.
    EXPECT_EQ(textures->references.value(kPath), 1);
}

TEST_F(MainPreviewStreamServiceTest, StartWithoutAUsableSessionFailsBeforeTouchingAnything) {
    struct Case {
        const char* name;
        std::shared_ptr<const PreparedLocalCamera> camera;  // null: no session
        QString expectedError;
    };
    // The cases follow the checks a start has to pass: a session, the expected device, a usable
    // selection, a sane frame size. A selection of 5 fails like none at all, as the list has two
    // entries. The huge sizes also test the arithmetic: 70000 x 70000 is 4900000000 and 2147483647
    // x 2 is 4294967294, both too big for a signed 32-bit int.
    const std::vector<Case> cases{
        {"no session", nullptr, QStringLiteral("Bad state: No main local camera session is selected.")},
        {"another camera", makeCamera(CameraKind::usb, kOtherPath),
         QStringLiteral(
             "Bad state: Main local camera session changed before preview start. Expected /dev/video0 but "
             "found /dev/video2.")},
        {"nothing selected", makeCamera(CameraKind::usb, kPath, std::nullopt),
         QStringLiteral("Bad state: Main local camera is missing a selected stream format.")},
        {"selection not in the list", makeCamera(CameraKind::usb, kPath, 5),
         QStringLiteral("Bad state: Main local camera is missing a selected stream format.")},
        // Absurd formats an SDK may report: refused before a texture or an SDK buffer is made.
        {"a side beyond the limit", cameraWithFormat({0, 0, 70000, 70000, 30, ZnImageFormat::yuy2}),
         QStringLiteral("Invalid argument(s): Frame size 70000 x 70000 is too large to stream: at most 16384 "
                        "pixels a side and 512 MiB a frame")},
        {"a frame beyond the limit", cameraWithFormat({0, 0, 2147483647, 2, 30, ZnImageFormat::yuy2}),
         QStringLiteral(
             "Invalid argument(s): Frame size 2147483647 x 2 is too large to stream: at most 16384 "
             "pixels a side and 512 MiB a frame")},
        {"no pixels", cameraWithFormat({0, 0, 0, 1080, 30, ZnImageFormat::yuy2}),
         QStringLiteral("Invalid argument(s): Frame size 0 x 1080 is not a frame size")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store first, so the case without a camera really runs without a session.
        store->clear();
        if (c.camera) select(c.camera);

        const auto error = failureOf([&] { start(); });

        ASSERT_TRUE(error);
        EXPECT_EQ(errorText(error), c.expectedError);
        // The texture registry writes to this log too, so an empty log means that neither a
        // texture nor the SDK nor the orchestrator was asked for anything.
        EXPECT_TRUE(log->isEmpty()) << log->join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(sinkContexts.empty());
    }
}

TEST_F(MainPreviewStreamServiceTest, FailedStartUndoesWhatItDidInOrderAndRethrows) {
    struct Case {
        const char* name;
        QString failingCall;  // empty: the sink builder fails
        std::vector<QString> undoFailures;
        QStringList expectedLog;
        QString expectedCode;
    };
    const QString setFormat = QStringLiteral("setFormat(7,1)");
    const QString acquire = QStringLiteral("acquire(/dev/video0,1920,1080)");
    // stopStreaming is expected only where startStreaming had succeeded, so the first two cases
    // leave it out. The orchestrator is told to stop in each case, even when it was never started,
    // and the texture is released last.
    const std::vector<Case> cases{
        {"setFormat",
         "setFormat",
         {},
         {acquire, setFormat, "orchestrator.stop(/dev/video0)", "release(/dev/video0)"},
         "FAILED"},
        {"startStreaming",
         "startStreaming",
         {},
         {acquire, setFormat, "startStreaming(7)", "orchestrator.stop(/dev/video0)", "release(/dev/video0)"},
         "FAILED"},
        {"sink builder",
         "",
         {},
         {acquire, setFormat, "startStreaming(7)", "buildSinks(/dev/video0)",
          "orchestrator.stop(/dev/video0)", "stopStreaming(7)", "release(/dev/video0)"},
         "Bad state: no sinks"},
        {"orchestrator start",
         "orchestrator.start",
         {},
         kFullStart +
             QStringList{"orchestrator.stop(/dev/video0)", "stopStreaming(7)", "release(/dev/video0)"},
         "FAILED"},
        {"orchestrator start, and the undo fails too",
         "orchestrator.start",
         {"orchestrator.stop", "stopStreaming"},
         kFullStart +
             QStringList{"orchestrator.stop(/dev/video0)", "stopStreaming(7)", "release(/dev/video0)"},
         "FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        textures->references.clear();
        gateway->script = {};
        orchestrator->script = {};
        // An empty failingCall stands for the sink builder, which is no fake with a script and
        // fails through this flag instead.
        builderFails = c.failingCall.isEmpty();
        test::FailureScript script;
        if (!c.failingCall.isEmpty())
            script.fail(c.failingCall, test::platformError("FAILED", "camera said no"));
        // The undo errors carry a code of their own, "UNDO", so the code check below can tell
        // whether one of them has replaced the error that made the start fail.
        for (const auto& u : c.undoFailures) script.fail(u, test::platformError("UNDO", "undo said no"));
        // Both fakes get the same script, so a case can name a call of either one without saying
        // which fake it belongs to.
        gateway->script = script;
        orchestrator->script = script;
        select(makeCamera(CameraKind::usb, kPath));

        const auto error = failureOf([&] { start(); });

        ASSERT_TRUE(error);
        // In the last case this must still be "FAILED": errors raised while undoing must not hide
        // the first one, nor keep the remaining undo steps from running.
        EXPECT_EQ(codeOf(error), c.expectedCode);
        EXPECT_EQ(*log, c.expectedLog);
        // The reference taken by acquire has to be given back, or the texture would stay held with
        // no stream using it.
        EXPECT_EQ(textures->references.value(kPath), 0);
        const auto entry = logs.find(QStringLiteral("Failed to start main local preview stream"));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->level, LogLevel::error);
    }
}

TEST_F(MainPreviewStreamServiceTest, MissingTextureFailsWithoutAnySdkCall) {
    textures->createFails = true;
    select(makeCamera(CameraKind::usb, kPath));

    const auto error = failureOf([&] { start(); });

    ASSERT_TRUE(error);
    EXPECT_EQ(errorText(error), QStringLiteral("Bad state: Failed to create main preview texture."));
    // There is no release because acquire failed and left no reference to give back. The
    // orchestrator is still told to stop, as in the other failed starts.
    EXPECT_EQ(*log, (QStringList{"acquire(/dev/video0,1920,1080)", "orchestrator.stop(/dev/video0)"}));
}

TEST_F(MainPreviewStreamServiceTest, StopEndsSdkStreamingOnlyForReasonsThatAskForIt) {
    struct Case {
        LocalCameraStreamStopReason reason;
        bool stopsSdk;
    };
    using R = LocalCameraStreamStopReason;
    // The SDK stream is ended when the service itself gives up a camera that can still be used.
    // After a released session, a lost device or a fatal worker error, only the orchestrator and
    // the texture are cleaned up.
    const std::vector<Case> cases{
        {R::userRequested, true},     {R::targetChanged, true},    {R::formatChanged, true},
        {R::startFailed, true},       {R::sessionReleased, false}, {R::deviceDisconnected, false},
        {R::workerFatalError, false},
    };
    // Selecting once is enough: a stop leaves the session in the store, so each case can start the
    // same camera again.
    select(makeCamera(CameraKind::usb, kPath));
    for (const auto& c : cases) {
        SCOPED_TRACE(memberName(c.reason).toStdString());
        start();
        log->clear();

        test::await(service.stop(kPath, c.reason));

        // The order matters: the orchestrator stops first, then the SDK stream if the reason asks
        // for it, and the texture goes last.
        QStringList expected{"orchestrator.stop(/dev/video0)"};
        if (c.stopsSdk) expected << "stopStreaming(7)";
        expected << "release(/dev/video0)";
        EXPECT_EQ(*log, expected);
        EXPECT_FALSE(orchestrator->isStreaming(LocalCameraStreamKey::main(kPath)));
        EXPECT_EQ(textures->references.value(kPath), 0);
    }
}

TEST_F(MainPreviewStreamServiceTest, StopWithoutAStreamOfTheSessionsCameraOnlyStopsWhatRuns) {
    struct Case {
        const char* name;
        bool streaming;
        std::shared_ptr<const PreparedLocalCamera> sessionCamera;  // null: no session
        QStringList expectedLog;
    };
    // The stop reason used below normally ends the SDK stream, so the absence of stopStreaming
    // comes from the state alone. The handle belongs to the session's camera; with another camera
    // selected, using it would stop the wrong device. The texture is released even if nothing was
    // streaming.
    const std::vector<Case> cases{
        {"not streaming", false, makeCamera(CameraKind::usb, kPath), {"release(/dev/video0)"}},
        {"session holds another camera",
         true,
         makeCamera(CameraKind::usb, kOtherPath),
         {"orchestrator.stop(/dev/video0)", "release(/dev/video0)"}},
        {"no session", true, nullptr, {"orchestrator.stop(/dev/video0)", "release(/dev/video0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        store->clear();
        if (c.sessionCamera) select(c.sessionCamera);
        orchestrator->streamingMainIds.clear();
        // The stream is marked as running by hand, because a real start would refuse to run with
        // no session or with another camera in it.
        if (c.streaming) orchestrator->streamingMainIds.insert(kPath);

        test::await(service.stop(kPath, LocalCameraStreamStopReason::userRequested));

        EXPECT_EQ(*log, c.expectedLog);
    }
}

TEST_F(MainPreviewStreamServiceTest, StopReleasesTheTextureWhateverFailsAndRethrowsTheFirstError) {
    struct Case {
        const char* name;
        std::optional<QString> orchestratorStopCode;
        QString stopStreamingCode;
        QString expectedCode;  // empty: completes
    };
    // INVALID_HANDLE from the SDK means the stream is gone already, so on its own it does not fail
    // the stop. When both calls fail, the orchestrator's error wins because it came first:
    // "WORKER" and not "ERR".
    const std::vector<Case> cases{
        {"handle already released", std::nullopt, "INVALID_HANDLE", ""},
        {"sdk stop fails", std::nullopt, "ERR", "ERR"},
        {"worker and sdk stop fail", QStringLiteral("WORKER"), "ERR", "WORKER"},
        {"worker fails, handle already released", QStringLiteral("WORKER"), "INVALID_HANDLE", "WORKER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway->script = {};
        orchestrator->script = {};
        // The log checks below also expect messages to be absent, so a warning left from the first
        // case would break the second.
        logs.clear();
        select(makeCamera(CameraKind::usb, kPath));
        start();
        log->clear();
        // The failures are scripted only after the start has succeeded, so they affect nothing but
        // the stop under test.
        gateway->script.fail("stopStreaming", test::platformError(c.stopStreamingCode, "sdk said no"));
        if (c.orchestratorStopCode) {
            orchestrator->script.fail("orchestrator.stop",
                                      test::platformError(*c.orchestratorStopCode, "worker stuck"));
        }

        const auto error =
            failureOf([&] { test::await(service.stop(kPath, LocalCameraStreamStopReason::userRequested)); });

        // The same three calls are expected in each case: a failure in one step must not skip the
        // steps after it.
        EXPECT_EQ(*log, (QStringList{"orchestrator.stop(/dev/video0)", "stopStreaming(7)",
                                     "release(/dev/video0)"}));
        EXPECT_EQ(textures->references.value(kPath), 0);
        const auto warning = logs.find(QStringLiteral("Main local preview SDK stream was already released"));
        // The warning depends on the SDK's code alone, so it also appears in the last case, where
        // the stop still fails with the worker's error.
        EXPECT_EQ(warning.has_value(), c.stopStreamingCode == QLatin1String("INVALID_HANDLE"));
        if (c.expectedCode.isEmpty()) {
            // gtest evaluates the streamed text only when the check fails, so codeOf() is not
            // called with a null error here.
            EXPECT_FALSE(error) << codeOf(error).toStdString();
            EXPECT_FALSE(
                logs.find(QStringLiteral("Failed while stopping main local preview stream")).has_value());
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(codeOf(error), c.expectedCode);
            EXPECT_TRUE(
                logs.find(QStringLiteral("Failed while stopping main local preview stream")).has_value());
        }
    }
}

TEST(MainPreviewStreamProviderTest, ServiceIsWiredToTheContainersCollaborators) {
    // This test has no fixture, so it has to unset both variables itself before the container's
    // policy reads them.
    test::ScopedEnvironment dma("QZ_CAMERA_DMA_MODE", std::nullopt);
    test::ScopedEnvironment sw("LIBGL_ALWAYS_SOFTWARE", std::nullopt);
    auto log = std::make_shared<QStringList>();
    auto store = std::make_shared<LocalCameraMainSessionStore>();
    auto orchestrator = std::make_shared<test::LoggingOrchestrator>(log);
    ProviderContainer container;
    // The fakes are put in place before the service is read, so that it is built with them. The
    // policy is not replaced, which lets the last checks cover the container's own one.
    container.overrideWith(localCameraMainSessionStoreProvider, store);
    container.overrideWith(quorbelDeviceDatasourceProvider, std::shared_ptr<QuorbelDeviceDatasource>(
                                                                std::make_shared<test::LoggingGateway>(log)));
    container.overrideWith(
        videoTextureRegistryProvider,
        std::shared_ptr<VideoTextureRegistry>(std::make_shared<test::LoggingTextureRegistry>(log)));
    container.overrideWith(localCameraStreamOrchestratorProvider,
                           std::shared_ptr<LocalCameraStreamOrchestrator>(orchestrator));
    // The camera goes into the same store object that the container was given, so the start
    // succeeds only if the service was wired to that store.
    store->mainLocalSession.emplace(makeCamera(CameraKind::usb, kPath),
                                    LocalCameraSession{QStringLiteral("main-/dev/video0"),
                                                       {},
                                                       ZnCameraInterfaceType::usb,
                                                       ZnCameraHandle{kHandle},
                                                       true});
    MainLocalPreviewStreamService& service = container.read(mainLocalPreviewStreamServiceProvider);

    test::await(service.start(
        [&](const MainLocalPreviewStreamSinkContext& context) {
            log->append(QStringLiteral("buildSinks(") + context.devicePath + QLatin1Char(')'));
            // An empty sink list is accepted: the start still goes on to the orchestrator, as the
            // full call log below requires.
            return LocalCameraFrameSinkList{};
        },
        kPath));

    EXPECT_EQ(*log, kFullStart);
    // The container's policy: a USB camera with nothing set streams regular frames in hardware.
    ASSERT_EQ(orchestrator->requests.size(), 1u);
    // This holds on whatever machine runs the test, since a USB camera with the variable unset
    // gets regular frames on desktop and embedded builds alike.
    EXPECT_FALSE(orchestrator->requests[0].preferDmaBuffer);
    EXPECT_FALSE(orchestrator->requests[0].softwareRendering);
}

}  // namespace
}  // namespace zv
