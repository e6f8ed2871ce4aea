/*
 * Runs the inference stream service against a simulated camera and checks the frames it delivers,
 * its reconnections, its log and its release of connections. A watcher gets an empty value at the
 * start and another when a connection ends, so the empty values mark where one connection stops
 * and the next begins. Tests script the camera's answers, start a watcher, wait on counts of
 * values or requests, and then stop the watcher through its stream handle. The fixture holds
 * services, streams, client counter and log together, and its teardown requires that the camera
 * has no open connection left.
 */
#include <memory>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/di/provider_container.h"
#include "core/services/http_client.h"
#include "features/bralix/data/services/bralix_inference_stream_service_impl.h"
#include "features/bralix/di/bralix_inference_providers.h"
#include "support/bralix_camera_rig.h"
#include "support/closed_loopback_port.h"
#include "support/log_capture.h"
#include "support/peak_memory.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using FrameValue = std::optional<BralixInferenceFrame>;
using FrameStream = EventStream<FrameValue>;

const QString kStreamTag = QStringLiteral("BralixInferenceStreamService");
// The camera keys its request records and faults by this text, method and path together.
const QString kStreamRoute = QStringLiteral("GET /ai/inference/stream");

// Everything a watcher received, in order.
struct Received {
    QList<FrameValue> values;
    bool closed = false;

    // Frames hold a value and gaps do not, so counting the gaps gives one for the start plus one
    // for each connection that ended.
    int empties() const { return int(std::count(values.begin(), values.end(), std::nullopt)); }
    // The frame ids between the first and the second empty value: one connection's frames.
    QList<qint64> firstConnectionIds() const {
        QList<qint64> ids;
        // The first value is the empty one from before the connection, so the walk starts at 1.
        // For empty, 1, 2, empty, 3 it gives 1 and 2.
        for (qsizetype i = 1; i < values.size() && values[i]; ++i) ids << values[i]->frameId;
        return ids;
    }
};

// Both parameters are taken by value, since the coroutine goes on after its caller has returned
// and needs its own hold on the result and the stream.
QCoro::Task<void> collect(std::shared_ptr<Received> out, FrameStream stream) {
    while (true) {
        auto next = stream.next();
        // Two optionals are nested here. An empty outer one means that the stream is over, while
        // an empty inner one is an ordinary value meaning no data.
        std::optional<FrameValue> value = co_await std::move(next);
        if (!value) break;
        out->values.append(std::move(*value));
    }
    out->closed = true;
}

struct ClientCounts {
    int created = 0;
};

// A simulated camera on 127.0.0.2 and services whose HTTP clients are counted as they come and go.
class BralixInferenceStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        // A short interval between events, so that tests waiting for several frames finish
        // quickly.
        camera->state().sseIntervalMs = 20;
        address = camera->baseUrl() + "/ai/inference/stream";
        // Notes when each stream request reached the camera, which lets a test measure the pause
        // between two connections from the camera's side.
        QObject::connect(camera, &bralixsim::SimCamera::requestHandled, camera,
                         [this](const bralixsim::RequestRecord& r) {
                             if (r.route == kStreamRoute) streamRequestTimes.append(clock.elapsed());
                         });
        clock.start();
    }

    // The order matters: the streams are cancelled first, then their services go, then pending
    // work and deferred deletions run. Only after that can the camera be expected to see its
    // connections closed.
    void TearDown() override {
        for (FrameStream& s : streams) {
            s.cancel();
            s.close();
        }
        services.clear();
        settle();
        deleteLaterOutsideTheEventLoop();
        // Every connection closed with its loop: the camera holds none open.
        EXPECT_TRUE(waitUntil([&] { return camera->openConnections() == 0; }, 10000));
    }

    BralixInferenceStreamServiceImpl& service(int pauseMs, const Clock* logClock = nullptr) {
        BralixInferenceStreamOptions options;
        options.reconnectDelayMs = pauseMs;
        options.clock = logClock;
        // The services are held by pointer, so the reference returned here stays valid when a
        // later call makes the vector grow.
        services.push_back(std::make_unique<BralixInferenceStreamServiceImpl>(countedClients(), options));
        return *services.back();
    }

    BralixInferenceStreamServiceImpl::ClientFactory countedClients() const {
        // The counter is captured as a shared pointer, so the factory does not depend on the
        // fixture when a service calls it. Every call makes a new client, which ties the count to
        // the connections.
        return [counts = clientCounts] {
            ++counts->created;
            return std::make_unique<HttpClient>();
        };
    }

    std::shared_ptr<Received> watch(BralixInferenceStreamServiceImpl& s, const QString& at) {
        auto out = std::make_shared<Received>();
        // The handle is kept so that the test can cancel the newest watcher through the last
        // element while the collecting coroutine holds its own copy.
        streams.push_back(s.watchFrames(at));
        collect(out, streams.back());
        return out;
    }

    // A cancel from the test body asks for deletions at the top level, which processEvents leaves
    // alone (the application's event loop would run them).
    static void deleteLaterOutsideTheEventLoop() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int streamRequests() const { return int(camera->requestsFor(kStreamRoute).size()); }

    void startStreaming() {
        camera->state().running = true;
        // Leaves exactly the model with this id loaded and unloads any other.
        for (auto& m : camera->state().models) m.loaded = m.id == "demo-ssdlite-mobilenet-v2";
    }

    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    QString address;
    QElapsedTimer clock;
    QList<qint64> streamRequestTimes;
    std::shared_ptr<ClientCounts> clientCounts = std::make_shared<ClientCounts>();
    std::vector<std::unique_ptr<BralixInferenceStreamServiceImpl>> services;
    std::vector<FrameStream> streams;
    LogCapture log;
};

// Every preset describes the body of one connection. The ids are those of that first connection,
// and the log must hold either the one named entry or nothing from the service.
TEST_F(BralixInferenceStreamTest, ScriptedEventStreamsInAwkwardPieces) {
    struct Case {
        const char* preset;
        const char* type;
        QList<qint64> ids;
        const char* logged = nullptr;  // one error entry with this message
        const char* error = nullptr;   // ... and this failure
    };
    // A bad event costs only itself: "bad_json" still delivers frame 2. Bytes that are not UTF-8
    // or data past a limit end the connection, but frames delivered before that stay, as frame 1
    // does in "flood". The limits in the messages are 1024 times 1024.
    const std::vector<Case> cases{
        {"comments", "classification", {1}},
        {"id_retry", "detection", {1}},
        {"two_data_lines", "landmarks", {1}},
        {"no_blank", "detection", {1, 2}},
        {"cr", "detection", {1}},
        {"crlf", "detection", {1}},
        {"cr_split", "landmarks", {1, 2}},
        {"crlf_split", "detection", {1, 2}},
        {"last_without_blank", "detection", {1, 2}},
        {"other_event", "detection", {2}},
        {"bad_json", "detection", {2}, "Failed to parse inference SSE payload"},
        {"cut", "detection", {1}, "Failed to parse trailing inference SSE payload"},
        {"bad_utf8", "detection", {1}, "Inference SSE connection failed"},
        // Past a bound the camera is not followed further: the connection is dropped, the reason
        // logged, and a new connection follows the pause.
        {"oversized",
         "detection",
         {},
         "Inference SSE connection failed",
         "FormatException: Inference SSE event larger than 1048576 characters"},
        {"endless_line",
         "detection",
         {},
         "Inference SSE connection failed",
         "FormatException: Inference SSE line longer than 1048576 bytes"},
        {"flood",
         "detection",
         {1},
         "Inference SSE connection failed",
         "FormatException: Inference SSE event larger than 1048576 characters"},
        {"bom", "landmarks", {1, 2}},
    };
    BralixInferenceStreamServiceImpl& frames = service(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        log.clear();
        // The script has to be queued before the watcher starts, because the next connection takes
        // it.
        camera->queueSseScript(*bralixsim::sseScriptPreset(c.preset, c.type));
        auto got = watch(frames, address);
        // The second empty value says that the scripted connection is over, so its frames and log
        // entries are complete.
        ASSERT_TRUE(waitUntil([&] { return got->empties() >= 2; }, 10000));
        // Cancelling at once, within the pause of 300 ms, keeps the next connection and its log
        // entries out of this case.
        streams.back().cancel();
        EXPECT_EQ(got->values.first(), std::nullopt);
        EXPECT_EQ(got->firstConnectionIds(), c.ids);
        for (const FrameValue& v : got->values) {
            if (v) {
                EXPECT_EQ(v->type, c.type);
            }
        }
        // All entries of the service are taken, not just the expected message, so an extra one
        // also fails the case.
        const auto errors = log.withTag(kStreamTag);
        if (c.logged) {
            ASSERT_EQ(errors.size(), 1u) << errors.front().message.toStdString();
            EXPECT_EQ(errors.front().message, c.logged);
            EXPECT_EQ(errors.front().level, LogLevel::error);
            if (c.error) {
                EXPECT_EQ(errors.front().error, QString::fromLatin1(c.error));
            }
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front().message.toStdString();
        }
    }
}

// Small events of another name without end, as fast as the camera can write: nothing passes a
// bound, so the connection stays; the reader keeps up without growing, and lets go when asked.
TEST_F(BralixInferenceStreamTest, AFloodOfEventsIsReadWithoutGrowing) {
    camera->queueSseScript(*bralixsim::sseScriptPreset("flood_events", "detection"));
    // Must be created before the watcher, so that it measures the growth caused by the reading.
    const PeakResidentGrowth memory;
    auto got = watch(service(300), address);
    ASSERT_TRUE(waitUntil([&] { return camera->floodedBytes() > 64 * 1024 * 1024; }, 60000))
        << "the camera wrote " << camera->floodedBytes();
    // One frame followed by no second empty value proves that the connection was neither ended nor
    // replaced during the flood.
    EXPECT_EQ(got->firstConnectionIds(), QList<qint64>{1});
    EXPECT_EQ(got->empties(), 1) << "the connection stays";
    // A negative result means that there is no measurement, and the check is left out. Otherwise
    // the growth must stay under 48 MiB while more than 64 MiB passed, which a reader that kept
    // everything could not meet.
    if (memory.bytes() >= 0) {
        EXPECT_LT(memory.bytes(), 48 * 1024 * 1024) << "64 MiB went through";
    }
    streams.back().cancel();
    EXPECT_TRUE(waitUntil([&] { return camera->openEventStreams() == 0; }, 20000));
}

TEST_F(BralixInferenceStreamTest, UnavailableUntilStreamingThenFramesUntilTheConsumerStops) {
    auto got = watch(service(200), address);
    // The second request shows that a refusal does not end the loop.
    ASSERT_TRUE(waitUntil([&] { return streamRequests() >= 2; }));

    // 503: logged with the address, an empty value, a new connection after the pause.
    const auto refused = log.withMessage("Inference SSE returned HTTP 503");
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].tag, kStreamTag);
    EXPECT_EQ(refused[0].level, LogLevel::error);
    EXPECT_EQ(refused[0].value("uri"), QVariant(address));
    // One empty value comes at the start and at least one more from the refused connection.
    EXPECT_GE(got->empties(), 2);
    EXPECT_GE(streamRequestTimes[1] - streamRequestTimes[0], 200) << "the next connection kept the pause";
    const bralixsim::RequestRecord first = camera->requestsFor(kStreamRoute).first();
    EXPECT_EQ(first.header("accept"), "text/event-stream");
    EXPECT_EQ(first.header("cache-control"), "no-cache");

    // The watcher is not restarted: its own loop has to find the camera streaming on a later
    // attempt.
    startStreaming();
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::count_if(got->values.begin(), got->values.end(),
                                 [](const FrameValue& v) { return v.has_value(); }) >= 3;
        },
        10000));
    QList<qint64> ids;
    for (const FrameValue& v : got->values) {
        if (!v) continue;
        EXPECT_EQ(v->type, "detection");
        EXPECT_EQ(v->stream.width, camera->state().selectedFormat.width);
        EXPECT_FALSE(v->detections.isEmpty());
        ids << v->frameId;
    }
    // The ids must not go backwards across the frames received.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(camera->openEventStreams(), 1);
    // One client per connection, and every connection but the streaming one closed.
    EXPECT_EQ(clientCounts->created, streamRequests());
    // Waits because the refused connections may take a moment to close after the frames have
    // begun.
    EXPECT_TRUE(waitUntil([&] { return camera->openConnections() == 1; }, 10000));

    // The consumer stops listening: the camera sees the connection go, and no new one comes.
    streams.back().cancel();
    EXPECT_TRUE(waitUntil([&] { return camera->openEventStreams() == 0; }, 20000));
    // The count is taken after the stream has closed, so that a request made before the cancel is
    // not mistaken for a new one.
    const int requests = streamRequests();
    // Nothing to wait for: two reconnection pauses pass without a request.
    waitUntil([&] { return streamRequests() != requests; }, 400);
    EXPECT_EQ(streamRequests(), requests);
    EXPECT_EQ(camera->openConnections(), 0);
}

TEST_F(BralixInferenceStreamTest, ARepeatedFailureIsLoggedOnceThenOncePerMinuteWithItsCount) {
    // This clock moves only when told to, so the real time the test takes cannot start a new
    // minute in the log limit.
    ManualClock logClock;
    QObject::connect(camera, &bralixsim::SimCamera::requestHandled, camera,
                     [&](const bralixsim::RequestRecord& r) {
                         // Moves the log clock on by one minute at the fifth request, which makes
                         // the next report of the same failure due.
                         if (r.route == kStreamRoute && streamRequests() == 5) logClock.advance(60000);
                     });
    auto got = watch(service(5, &logClock), address);
    // Nine refused connections give nine empty values, and the one at the start makes ten.
    ASSERT_TRUE(waitUntil([&] { return streamRequests() >= 9 && got->empties() >= 10; }));
    const auto refused = log.withMessage("Inference SSE returned HTTP 503");
    // The first entry stands for a new failure and has no count. The second comes after the minute
    // has passed and counts four failures since; the later ones fall into the new minute and must
    // not add a third entry.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_FALSE(refused[0].value("repeats"));
    EXPECT_EQ(refused[1].value("repeats"), QVariant(qint64(4)));
    EXPECT_EQ(refused[1].value("uri"), QVariant(address));

    // Another failure is news at once: nothing listens on this port.
    const quint16 closed = test::closedLoopbackPort("127.0.0.3");
    ASSERT_NE(closed, 0);
    const QString dead = QStringLiteral("http://127.0.0.3:%1/ai/inference/stream").arg(closed);
    auto none = watch(service(5, &logClock), dead);
    // Six empty values mean five failed connections, yet one entry is expected. The first watcher
    // goes on being refused meanwhile, and picking entries by message keeps the two apart.
    ASSERT_TRUE(waitUntil([&] { return none->empties() >= 6; }));
    const auto failed = log.withMessage("Inference SSE connection failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].value("uri"), QVariant(dead));
    EXPECT_TRUE(failed[0].error && failed[0].error->startsWith("HttpException"))
        << failed[0].error->toStdString();
}

// A camera whose event stream answers with a header that never ends, as one line or as lines: the
// connection ends at the header's bound with that reason logged, the camera sees it closed, and the
// next connection after the pause streams.
TEST_F(BralixInferenceStreamTest, AStreamWhoseHeaderNeverEndsIsCutThenTheNextConnectionStreams) {
    // The camera streams from the start, so the fault alone stands between the watcher and its
    // first frame.
    startStreaming();
    for (const auto kind : {bralixsim::EndlessHead::line, bralixsim::EndlessHead::lines}) {
        SCOPED_TRACE(kind == bralixsim::EndlessHead::line ? "one line" : "lines");
        log.clear();
        bralixsim::HttpFault endless;
        endless.endlessHead = kind;
        // The fault is used up by one request, so the second connection gets the normal answer.
        endless.times = 1;
        camera->setFault(kStreamRoute, endless);
        auto got = watch(service(100), address);
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::any_of(got->values.begin(), got->values.end(),
                                   [](const FrameValue& v) { return v.has_value(); });
            },
            20000));
        // A frame has arrived, so the list is long enough. The second empty value shows that the
        // cut connection was reported to the watcher before the next one began.
        EXPECT_EQ(got->values.mid(0, 2), (QList<FrameValue>{std::nullopt, std::nullopt}))
            << "no data, then no data again when the first connection ended";
        const auto failed = log.withMessage("Inference SSE connection failed");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].error, "HttpException [header too large]: The answer's header from " + address +
                                       " is larger than 64 KiB");
        EXPECT_EQ(camera->requestsFor(kStreamRoute).first().fault, "endless_head");
        streams.back().cancel();
        EXPECT_TRUE(waitUntil([&] { return camera->openConnections() == 0; }, 10000));
        // Without this the first record in the second pass would still be the one from the first
        // pass.
        camera->clearRequests();
    }
}

TEST_F(BralixInferenceStreamTest, TheProviderFamilyKeepsOneLoopPerAddress) {
    ProviderContainer container;
    container.overrideFactory(
        bralixInferenceStreamServiceProvider,
        std::function<std::shared_ptr<BralixInferenceStreamService>(ProviderContainer&)>(
            [this](ProviderContainer&) -> std::shared_ptr<BralixInferenceStreamService> {
                // The override keeps the real service but shortens its pause and counts its
                // clients.
                BralixInferenceStreamOptions options;
                options.reconnectDelayMs = 50;
                return std::make_shared<BralixInferenceStreamServiceImpl>(countedClients(), options);
            }));
    startStreaming();
    auto& notifier = container.read(bralixInferenceFrameProvider, address);
    // Reading the same address again must return the same object, while another address gets its
    // own. Comparing pointers is enough, as the second address does not have to answer.
    EXPECT_EQ(&container.read(bralixInferenceFrameProvider, address), &notifier);
    const QString other = QStringLiteral("http://127.0.0.9:1/ai/inference/stream");
    EXPECT_NE(&container.read(bralixInferenceFrameProvider, other), &notifier);

    ASSERT_TRUE(waitUntil([&] { return notifier.state().frame.has_value(); }, 10000));
    EXPECT_EQ(notifier.state().status, BralixInferenceFrameValue::Status::data);
    // Two reads of this address have led to a single event stream at the camera.
    EXPECT_EQ(camera->openEventStreams(), 1);

    // The loops end with the container, their requests and clients with them.
    container.disposeAll();
    // Closing takes effect over the event loop, so the camera's view is awaited. Pending work and
    // deferred deletions are run before the final count of connections.
    EXPECT_TRUE(waitUntil([&] { return camera->openEventStreams() == 0; }, 20000));
    settle();
    deleteLaterOutsideTheEventLoop();
    // Two addresses were read, and each loop needs at least one client of its own.
    EXPECT_GE(clientCounts->created, 2);
    EXPECT_EQ(camera->openConnections(), 0);
}

}  // namespace
}  // namespace zv::test
