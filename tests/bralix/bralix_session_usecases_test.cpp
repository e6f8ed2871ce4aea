/*
 * Drives the select, start and stop use cases against a simulated camera and checks which HTTP
 * requests and waits they cause, and in what order. The real repository and remote data source sit
 * between the use cases and the camera, so a fault set on a route travels up as the exception or
 * log entry the caller would see. The fixture merges the camera's request signal and a replaced
 * wait function into one timeline, which the tests compare with an expected list. The test of the
 * initial format and codec needs no camera, and the last test keeps the built-in waits, so it
 * takes at least 6.5 seconds of real time.
 */
#include <typeindex>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/domain/entities/bralix_device_config.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Method, space and path, the same form the fixture writes into the timeline. The status, start
// and stop strings also serve as fault keys, so one constant both breaks a route and names it in
// the expected list.
const QString kStatus = "GET /stream/status";
const QString kStart = "POST /stream/start";
const QString kStop = "POST /stream/stop";
const QString kLoadSsd = "POST /ai/models/demo-ssdlite-mobilenet-v2/load";
// Compared as plain text, so the order of the JSON fields and the lack of spaces count. The values
// are those of kSession1080p30 and kSessionH264 below; change one and the other must follow.
const QString kStartBody =
    R"(POST /stream/start {"width":1920,"height":1080,"framerate":30,"format":"NV12","codec":"h264"})";

const BralixStreamFormat kSession1080p30{"NV12", 1920, 1080, 30};
const BralixCodec kSessionH264{"h264", "H.264 / AVC", true};
// Marked as not available: a start with it is refused, yet it may still be picked as the initial
// codec.
const BralixCodec kSessionH265{"h265", "H.265 / HEVC", false};

// A 500 answer for a route. failing(1) spoils a single call and lets the next one through, which
// the tests use to hit one particular status read; with the default, a test calls clearFaults
// before it goes on with working answers.
bralixsim::HttpFault failing(int times = -1) {
    bralixsim::HttpFault f;
    f.status = 500;
    f.times = times;
    return f;
}

// Yields nullopt when the exception is not an E, so one comparison with the expected text checks
// the type and the message together.
template <class E>
std::optional<QString> messageOf(const std::exception_ptr& p) {
    const auto e = as<E>(p);
    return e ? std::optional<QString>(e->message()) : std::nullopt;
}

// The camera's requests and the use cases' waits in the order they happened. Waits move a manual
// clock and return at once.
class BralixSessionTest : public ::testing::Test {
protected:
    // The address and port are read only once the rig has started. If that fails, the fatal
    // assertion leaves SetUp and GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ip = camera->address();
        port = camera->httpPort();
        // Connected without a context object, so the lambda runs directly when the signal is
        // emitted and the request lands in the timeline at its true place among the waits.
        QObject::connect(camera, &bralixsim::SimCamera::requestHandled,
                         [this](const bralixsim::RequestRecord& r) {
                             QString line = QString::fromLatin1(r.method + ' ' + r.rawPath);
                             if (!r.body.isEmpty()) line += ' ' + QString::fromUtf8(r.body);
                             // Only answers other than 200 get a suffix. A good status read is
                             // therefore exactly kStatus, a failed one is "GET /stream/status ->
                             // 500", and a failed start carries its body before the suffix.
                             if (r.status != 200) line += " -> " + QString::number(r.status);
                             timeline << line;
                         });
        waits.wait = [this](int ms) { return recordWait(this, ms); };
    }

    // A static coroutine that takes the fixture as a parameter, because parameters are copied into
    // the coroutine frame. Captures of a lambda that is itself a coroutine live in the lambda
    // object and would dangle if that were destroyed first.
    static QCoro::Task<> recordWait(BralixSessionTest* self, int ms) {
        self->clock.advance(ms);
        self->timeline << "wait " + QString::number(ms);
        co_return;
    }

    // Starts a new step within a test. The clock, the faults and the camera's state are kept, so a
    // test that needs a stopped camera or a fresh time base must see to that itself.
    void clear() {
        timeline.clear();
        log.clear();
    }

    QString rtspUrl() const { return camera->rtspUrl(); }

    // Declaration order matters from here on: camera is initialised from rig, and select further
    // down from repository.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    QString ip;
    int port = 0;
    QStringList timeline;
    ManualClock clock;
    BralixSessionWaits waits;
    LogCapture log;
    std::shared_ptr<BralixRepository> repository = std::make_shared<BralixRepositoryImpl>(
        std::make_shared<BralixRemoteDataSourceImpl>(std::make_shared<HttpClient>()));
    // Can be built with the fixture because it takes no waits, unlike the two use cases below.
    SelectBralixDeviceUseCase select{repository};

    // Built after SetUp so they see the recording waits.
    StartStreamingSessionUseCase starter() const { return StartStreamingSessionUseCase(repository, waits); }
    StopStreamingSessionUseCase stopper() const { return StopStreamingSessionUseCase(repository, waits); }
};

// --- selection ---------------------------------------------------------------------------------

TEST_F(BralixSessionTest, SelectionReadsTheFourAnswersInOrder) {
    camera->state().running = true;
    const BralixDeviceConfig config = await(select(ip, port));
    // Success adds no suffix, so this also proves that all four reads were answered with 200.
    EXPECT_EQ(timeline,
              QStringList({"GET /system/status", "GET /stream/formats", "GET /stream/codecs", kStatus}));
    EXPECT_EQ(config.systemStatus, (BralixSystemStatus{true, "Bralix Sim 1"}));
    EXPECT_EQ(config.streamFormats, (QList<BralixStreamFormat>{
                                        kSession1080p30, {"NV12", 1920, 1080, 60}, {"NV12", 1280, 720, 30}}));
    EXPECT_EQ(config.codecs,
              (QList<BralixCodec>{kSessionH264, {"mjpeg", "Motion JPEG", true}, kSessionH265}));
    EXPECT_TRUE(config.streamStatus.running);
    EXPECT_EQ(config.streamStatus.rtspUrl, rtspUrl());
    EXPECT_TRUE(log.withTag("SelectBralixDeviceUseCase").empty());
}

TEST_F(BralixSessionTest, AnOptionalReadThatFailsIsLoggedAndGivesItsDefault) {
    // Each predicate checks both sides: the part whose read failed has its default, and another
    // part still holds the camera's three entries.
    struct Case {
        QString route;
        QString what;
        std::function<bool(const BralixDeviceConfig&)> defaulted;
    };
    const std::vector<Case> cases{
        {"GET /stream/formats", "stream formats",
         [](const BralixDeviceConfig& c) {
             return c.streamFormats.isEmpty() && !c.getInitialStreamFormat() && c.codecs.size() == 3;
         }},
        {"GET /stream/codecs", "codecs",
         [](const BralixDeviceConfig& c) {
             return c.codecs.isEmpty() && !c.getInitialCodec() && c.streamFormats.size() == 3;
         }},
        {kStatus, "stream status",
         [](const BralixDeviceConfig& c) {
             return c.streamStatus == BralixStreamStatus{} && c.codecs.size() == 3;
         }},
    };
    camera->state().running = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        // Faults from the previous case would otherwise still be set and a second part would be
        // defaulted too.
        camera->clearFaults();
        camera->setFault(c.route, failing());
        clear();
        const BralixDeviceConfig config = await(select(ip, port));
        EXPECT_TRUE(c.defaulted(config));
        EXPECT_EQ(config.systemStatus.deviceName, "Bralix Sim 1");
        EXPECT_EQ(timeline.size(), 4);  // the later reads still happen

        const auto warnings = log.withTag("SelectBralixDeviceUseCase");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].message, "Failed to load optional Bralix " + c.what);
        EXPECT_EQ(warnings[0].level, LogLevel::warning);
        EXPECT_EQ(dataKeys(warnings[0].data), QStringList({"error", "stackTrace"}));
        // The log entry keeps the text of the error that was swallowed, so the cause is not lost
        // when the default replaces the answer.
        EXPECT_TRUE(warnings[0].value("error")->toString().startsWith("Failed to get Bralix "));
    }
}

// The system status is the one read without a default. It comes first, so its failure ends the
// selection before the other three requests are sent.
TEST_F(BralixSessionTest, AnUnreadableSystemStatusFailsTheSelectionAtOnce) {
    camera->setFault("GET /system/status", failing());
    const auto failure = failureOf([&] { await(select(ip, port)); });
    EXPECT_EQ(messageOf<BralixConnectionException>(failure), "Failed to get Bralix system status");
    EXPECT_EQ(timeline, QStringList({"GET /system/status -> 500"}));
}

// A running stream picks the list entry that equals its size and frame rate, or its codec id;
// otherwise the first entry wins. For example, 1280x720 at 30 picks f720, the third format, while
// 640x480 with vp9 matches nothing and gives kSession1080p30 and mjpeg.
TEST(BralixDeviceConfig, InitialFormatAndCodecFollowTheRunningStream) {
    const BralixStreamFormat f60{"NV12", 1920, 1080, 60};
    const BralixStreamFormat f720{"NV12", 1280, 720, 30};
    const BralixCodec mjpeg{"mjpeg", "Motion JPEG", true};
    // Optional parameters let a case leave out what the camera did not report. A missing frame
    // rate matches no format, even though 1280x720 occurs in the list.
    auto running = [](std::optional<int> w, std::optional<int> h, std::optional<int> fps,
                      std::optional<QString> codec) {
        BralixStreamStatus s;
        s.running = true;
        s.width = w;
        s.height = h;
        s.framerate = fps;
        s.codec = codec;
        return s;
    };
    struct Case {
        const char* name;
        BralixStreamStatus status;
        std::optional<BralixStreamFormat> format;
        std::optional<BralixCodec> codec;
    };
    const std::vector<Case> cases{
        {"running stream listed", running(1280, 720, 30, "h265"), f720, kSessionH265},  // "available" ignored
        {"running stream not listed", running(640, 480, 30, "vp9"), kSession1080p30, mjpeg},
        {"running without a frame rate", running(1280, 720, std::nullopt, std::nullopt), kSession1080p30,
         mjpeg},
        {"stopped stream naming a format",
         [&] {
             // The same values as in the first case with only the flag turned off, so the
             // different result can come only from the stream being stopped.
             auto s = running(1280, 720, 30, "h265");
             s.running = false;
             return s;
         }(),
         kSession1080p30, mjpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BralixDeviceConfig config{
            {true, "cam"}, {kSession1080p30, f60, f720}, {mjpeg, kSessionH264, kSessionH265}, c.status};
        EXPECT_EQ(config.getInitialStreamFormat(), c.format);
        EXPECT_EQ(config.getInitialCodec(), c.codec);
    }
    // The first codec even when it cannot be started.
    const BralixDeviceConfig unavailableFirst{{}, {}, {kSessionH265, kSessionH264}, {}};
    EXPECT_EQ(unavailableFirst.getInitialCodec(), kSessionH265);
    // With an empty list there is no first entry to fall back on.
    EXPECT_EQ(unavailableFirst.getInitialStreamFormat(), std::nullopt);
}

// --- start -------------------------------------------------------------------------------------

TEST_F(BralixSessionTest, StartSendsTheRequestThenWaitsReadsWaitsAndLoadsTheModel) {
    // After the codec comes the caller's own belief about whether the camera streams; after the
    // format come the switch for loading a model and the model id. Here the caller says it does
    // not stream, so the reuse check is left out.
    const BralixStreamStatus status = await(starter()(kSessionH264, false, ip, port, kSession1080p30, true,
                                                      QString("demo-ssdlite-mobilenet-v2")));
    // The first read finds the camera stopped and leads to the start request. The second, after
    // 500 ms, supplies the status that is returned. The model is loaded only after a further 1000
    // ms.
    EXPECT_EQ(timeline,
              QStringList({kStatus, kStartBody, "wait 500", kStatus, "wait 1000", kLoadSsd, "wait 5000"}));
    // 500 after the start request, 1000 before the model load and 5000 after it.
    EXPECT_EQ(clock.elapsedMs(), 6500);
    EXPECT_TRUE(status.running);
    EXPECT_EQ(status.rtspUrl, rtspUrl());
    EXPECT_EQ(status.codec, "h264");

    const auto loaded = log.find("AI model loaded successfully");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->tag, "StartStreamingSessionUseCase");
    EXPECT_EQ(loaded->level, LogLevel::info);
    // The key order is part of the check. A failed load logs just the first three keys.
    EXPECT_EQ(dataKeys(loaded->data), QStringList({"ipAddress", "loadMethod", "modelId", "modelName", "type",
                                                   "adapter", "metadataType", "metadataSupported"}));
    EXPECT_EQ(loaded->value("ipAddress"), QVariant(ip));
    EXPECT_EQ(loaded->value("loadMethod"), QVariant("model_id"));
    EXPECT_EQ(loaded->value("modelName"), QVariant("SSDLite MobileNet v2 COCO"));
    EXPECT_EQ(loaded->value("adapter"), QVariant("ssd_mobilenet_v2_coco"));
    EXPECT_EQ(loaded->value("metadataSupported"), QVariant(true));
}

TEST_F(BralixSessionTest, StartReusesARunningStreamWithOneRead) {
    camera->state().running = true;
    const BralixStreamStatus status =
        await(starter()(kSessionH264, true, ip, port, kSession1080p30, true, QString("m")));
    // A reused stream returns straight from the reuse check: no wait, and no model load although
    // one was asked for with id "m".
    EXPECT_EQ(timeline, QStringList({kStatus}));
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(status.rtspUrl, rtspUrl());
    // Reuse needs neither a valid format nor codec.
    clear();
    EXPECT_EQ(await(starter()(std::nullopt, true, ip, port, std::nullopt)), status);
    EXPECT_EQ(timeline, QStringList({kStatus}));
}

// The format is checked before the codec, so with both missing the message is about the format. A
// caller who believes the camera streams costs one status read first; the camera is stopped, so
// the start falls through to validation.
TEST_F(BralixSessionTest, ValidationFailsBeforeAnyRequestBeyondTheReuseCheck) {
    struct Case {
        const char* name;
        std::optional<BralixCodec> codec;
        std::optional<BralixStreamFormat> format;
        QString message;
    };
    const std::vector<Case> cases{
        {"no format", kSessionH264, std::nullopt, "Stream format required"},
        {"neither", std::nullopt, std::nullopt, "Stream format required"},
        {"no codec", std::nullopt, kSession1080p30, "Codec required"},
        {"codec not available", kSessionH265, kSession1080p30, "Codec not available"},
    };
    for (const Case& c : cases) {
        for (const bool callerSaysStreaming : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (callerSaysStreaming ? ", caller streaming" : ""));
            clear();
            const auto failure =
                failureOf([&] { await(starter()(c.codec, callerSaysStreaming, ip, port, c.format)); });
            EXPECT_EQ(messageOf<BralixValidationException>(failure), c.message);
            EXPECT_EQ(timeline, callerSaysStreaming ? QStringList({kStatus}) : QStringList());
        }
    }
    EXPECT_FALSE(camera->state().running);
}

TEST_F(BralixSessionTest, AnUnreadableStatusCountsAsNotRunning) {
    // The reuse read fails: the start goes on as for a stopped camera.
    camera->setFault(kStatus, failing(1));
    BralixStreamStatus status = await(starter()(kSessionH264, true, ip, port, kSession1080p30));
    // The failed read is the reuse check, and the second is the ordinary check before the start
    // request. Both happen because the fault covers one call only.
    EXPECT_EQ(timeline,
              QStringList({kStatus + " -> 500", kStatus, kStartBody, "wait 500", kStatus, "wait 1000"}));
    EXPECT_EQ(status.rtspUrl, rtspUrl());

    // The read before the start fails while the camera streams: it is started all the same.
    clear();
    camera->setFault(kStatus, failing(1));
    // The camera still runs from the first half, since clear() does not stop it. The unreadable
    // answer hides that, so a start request goes out.
    status = await(starter()(kSessionH264, false, ip, port, kSession1080p30));
    EXPECT_EQ(timeline, QStringList({kStatus + " -> 500", kStartBody, "wait 500", kStatus, "wait 1000"}));
    EXPECT_TRUE(status.running);
}

TEST_F(BralixSessionTest, AStreamAlreadyRunningIsNotStartedAgain) {
    camera->state().running = true;
    const BralixStreamStatus status = await(starter()(kSessionH264, false, ip, port, kSession1080p30));
    // The first read finds the stream running, which drops the start request and its 500 ms wait.
    // The second read still supplies the result, and the 1000 ms wait stays.
    EXPECT_EQ(timeline, QStringList({kStatus, kStatus, "wait 1000"}));
    EXPECT_EQ(status.rtspUrl, rtspUrl());
}

TEST_F(BralixSessionTest, ABlankModelIdSkipsTheLoadAndItsWait) {
    for (const std::optional<QString>& id : {std::optional<QString>("   "), std::optional<QString>()}) {
        SCOPED_TRACE(id ? "blank" : "none");
        // Without this the second round would find the stream of the first one running and send no
        // start request.
        camera->state().running = false;
        clear();
        // The clock keeps adding up over both rounds, so the time of one round is the difference
        // from this copy: 500 + 1000 = 1500, without the 5000 that follow a load.
        const ManualClock before = clock;
        const BralixStreamStatus status =
            await(starter()(kSessionH264, false, ip, port, kSession1080p30, true, id));
        EXPECT_EQ(timeline, QStringList({kStatus, kStartBody, "wait 500", kStatus, "wait 1000"}));
        EXPECT_EQ(clock.elapsedMs() - before.elapsedMs(), 1500);
        EXPECT_TRUE(status.running);
        const auto skipped = log.find("AI model load skipped: no model id selected");
        ASSERT_TRUE(skipped);
        EXPECT_EQ(skipped->level, LogLevel::warning);
        EXPECT_EQ(skipped->tag, "StartStreamingSessionUseCase");
        EXPECT_EQ(dataKeys(skipped->data), QStringList({"ipAddress", "loadMethod", "skipped", "reason"}));
        EXPECT_EQ(skipped->value("loadMethod"), QVariant("none"));
        EXPECT_EQ(skipped->value("skipped"), QVariant(true));
        EXPECT_EQ(skipped->value("reason"), QVariant("model_id_not_selected"));
    }
    // Without loadAiModel the id is never looked at.
    clear();
    camera->state().running = false;
    await(starter()(kSessionH264, false, ip, port, kSession1080p30, false, QString("demo-face-mesh")));
    // Ending on this wait shows that no load was sent although an id was given, and the next check
    // shows that switching the load off is not reported as a skipped one.
    EXPECT_EQ(timeline.last(), "wait 1000");
    EXPECT_FALSE(log.find("AI model load skipped: no model id selected"));
}

TEST_F(BralixSessionTest, AFailedModelLoadIsLoggedAndTheStartStillSucceeds) {
    const BralixStreamStatus status =
        await(starter()(kSessionH264, false, ip, port, kSession1080p30, true, QString("nope")));
    // The 5000 ms wait follows a refused load as well. The returned status was read before the
    // load, so the 404 does not affect it.
    EXPECT_EQ(timeline, QStringList({kStatus, kStartBody, "wait 500", kStatus, "wait 1000",
                                     "POST /ai/models/nope/load -> 404", "wait 5000"}));
    EXPECT_EQ(status.rtspUrl, rtspUrl());
    const auto failed = log.find("Failed to load AI model: Failed to load Bralix AI model");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->level, LogLevel::error);
    EXPECT_EQ(failed->error, "Failed to load Bralix AI model");
    EXPECT_EQ(dataKeys(failed->data), QStringList({"ipAddress", "loadMethod", "modelId"}));
    EXPECT_EQ(failed->value("modelId"), QVariant("nope"));
}

TEST_F(BralixSessionTest, ARunningStreamWithoutAddressFailsAfterTheWaitsAndIsTakenOverNextTime) {
    // The camera will report a running stream but no RTSP address, which the start use case does
    // not accept as a result.
    camera->state().startWithoutUrl = true;
    auto failure = failureOf([&] { await(starter()(kSessionH264, false, ip, port, kSession1080p30)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Stream failed to start properly");
    EXPECT_EQ(timeline, QStringList({kStatus, kStartBody, "wait 500", kStatus, "wait 1000"}));

    clear();
    failure = failureOf([&] {
        await(starter()(kSessionH264, false, ip, port, kSession1080p30, true, QString("demo-face-mesh")));
    });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Stream failed to start properly");
    // Running without an address is enough to hold back a second start request. The address is
    // checked last, so the model is loaded and both waits pass before the failure is raised.
    EXPECT_EQ(timeline, QStringList({kStatus, kStatus, "wait 1000", "POST /ai/models/demo-face-mesh/load",
                                     "wait 5000"}));

    // Nor is such a stream reused when the caller believes it streams.
    clear();
    failure = failureOf([&] { await(starter()(kSessionH264, true, ip, port, kSession1080p30)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Stream failed to start properly");
    // Three reads: the reuse check, which turns the stream down for lack of an address, then the
    // check before a start, then the read for the result.
    EXPECT_EQ(timeline, QStringList({kStatus, kStatus, kStatus, "wait 1000"}));

    // The failed start left the stream its own request began running; the next start takes it over.
    EXPECT_TRUE(camera->state().running);
    // The stream itself is not restarted. It now reports its address, which is all the next start
    // needs to succeed.
    camera->state().startWithoutUrl = false;
    clear();
    const BralixStreamStatus status = await(starter()(kSessionH264, false, ip, port, kSession1080p30));
    EXPECT_EQ(timeline, QStringList({kStatus, kStatus, "wait 1000"}));
    EXPECT_EQ(status.rtspUrl, rtspUrl());
}

TEST_F(BralixSessionTest, FailuresOfTheStartRequestAndOfTheStatusAfterItEndTheStart) {
    camera->setFault(kStart, failing());
    auto failure = failureOf([&] { await(starter()(kSessionH264, false, ip, port, kSession1080p30)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Failed to start Bralix stream");
    // A refused start request ends the use case at once, without the 500 ms wait or a second read.
    EXPECT_EQ(timeline, QStringList({kStatus, kStartBody + " -> 500"}));

    camera->clearFaults();
    bralixsim::HttpFault second = failing(1);
    // Lets one status read through and fails the next. The check before the start thus succeeds,
    // and the fault hits the read after it, whose failure is not tolerated.
    second.afterCalls = 1;
    camera->setFault(kStatus, second);
    clear();
    failure = failureOf([&] { await(starter()(kSessionH264, false, ip, port, kSession1080p30)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Failed to get Bralix stream status");
    EXPECT_EQ(timeline, QStringList({kStatus, kStartBody, "wait 500", kStatus + " -> 500"}));
}

// --- stop --------------------------------------------------------------------------------------

TEST_F(BralixSessionTest, StopOfAStoppedCameraCostsOneRead) {
    // The caller does not believe the camera streams, so the use case reads the status first;
    // finding it stopped, it returns that status without a stop request or a wait.
    const BralixStreamStatus status = await(stopper()(false, ip, port));
    EXPECT_EQ(timeline, QStringList({kStatus}));
    EXPECT_FALSE(status.running);
    EXPECT_EQ(clock.elapsedMs(), 0);

    // Here the failing read is the only source for the answer, so its error reaches the caller.
    // With a caller who says the camera streams, a failed first read is passed over.
    camera->setFault(kStatus, failing());
    clear();
    const auto failure = failureOf([&] { await(stopper()(false, ip, port)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Failed to get Bralix stream status");
}

TEST_F(BralixSessionTest, StopRequestsTheStopWaitsAndChecks) {
    for (const bool callerSaysStreaming : {true, false}) {
        SCOPED_TRACE(callerSaysStreaming ? "caller streaming" : "caller not streaming");
        camera->state().running = true;
        clear();
        const BralixStreamStatus status = await(stopper()(callerSaysStreaming, ip, port));
        QStringList expected{kStatus, kStop, "wait 500", kStatus};
        // A caller who does not claim a stream adds the one read that finds it running. After that
        // both paths are the same: read, stop, wait, read.
        if (!callerSaysStreaming) expected.prepend(kStatus);
        EXPECT_EQ(timeline, expected);
        EXPECT_FALSE(status.running);
        EXPECT_FALSE(camera->state().running);
    }
}

TEST_F(BralixSessionTest, TheFinalReadDecidesTheStop) {
    // The stop request fails, but the camera stops all the same.
    camera->state().running = true;
    camera->setFault(kStop, failing());
    // Stands in for a camera that answers 500 to the stop request but stops nonetheless, so that
    // the final read finds it stopped.
    const auto stopsAnyway = QObject::connect(camera, &bralixsim::SimCamera::requestHandled,
                                              [this](const bralixsim::RequestRecord& r) {
                                                  if (r.route == kStop) camera->state().running = false;
                                              });
    BralixStreamStatus status = await(stopper()(true, ip, port));
    EXPECT_FALSE(status.running);
    // A failed stop request skips the 500 ms wait and goes straight to the final read.
    EXPECT_EQ(timeline, QStringList({kStatus, kStop + " -> 500", kStatus}));
    // Left connected, this handler would also stop the camera in the last part, which relies on it
    // to keep running.
    QObject::disconnect(stopsAnyway);

    // An unreadable status before the stop is passed over too.
    camera->clearFaults();
    camera->state().running = false;
    camera->setFault(kStatus, failing(1));
    clear();
    status = await(stopper()(true, ip, port));
    // With the first status unreadable no stop request is sent, and the final read alone shows
    // that the camera is stopped.
    EXPECT_EQ(timeline, QStringList({kStatus + " -> 500", kStatus}));
    EXPECT_FALSE(status.running);

    // A camera that keeps streaming fails the stop and is left running.
    camera->clearFaults();
    camera->state().running = true;
    // The stop request is answered with 200 but the stream goes on, so only the final read can
    // reveal the failure.
    camera->state().stopKeepsRunning = true;
    clear();
    const auto failure = failureOf([&] { await(stopper()(true, ip, port)); });
    EXPECT_EQ(messageOf<BralixStreamException>(failure), "Stream failed to stop properly");
    EXPECT_EQ(timeline, QStringList({kStatus, kStop, "wait 500", kStatus}));
    EXPECT_TRUE(camera->state().running);
}

// --- real waits --------------------------------------------------------------------------------

TEST_F(BralixSessionTest, RealWaitsOfAStartWithAModel) {
    // No waits are passed, so the use case sleeps for real and the manual clock plays no part.
    StartStreamingSessionUseCase realStart(repository);
    QElapsedTimer elapsed;
    elapsed.start();
    const BralixStreamStatus status =
        await(realStart(kSessionH264, false, ip, port, kSession1080p30, true, QString("demo-face-mesh")));
    // A lower bound only, 500 + 1000 + 5000 ms, since the requests themselves take time on top.
    EXPECT_GE(elapsed.elapsed(), 6500);
    EXPECT_TRUE(status.running);
    QStringList routes;
    // Uses the route instead of the raw path, so the model load appears with the {id} placeholder;
    // the loaded model is checked separately below.
    for (const auto& r : camera->requests()) routes << r.route;
    EXPECT_EQ(routes, QStringList({kStatus, kStart, kStatus, "POST /ai/models/{id}/load"}));
    EXPECT_EQ(camera->state().loadedModel()->id, "demo-face-mesh");
}

}  // namespace
}  // namespace zv::test
