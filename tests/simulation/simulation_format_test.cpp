// Stream format resolution of a slot's camera and its application before a start, on a scripted
// gateway and Bralix repository.
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"
#include "simulation_test_support.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::simBralixCamera;
using test::simBralixFormats;
using test::simCameraSession;
using test::simProfileConfig;
using test::simUsbCamera;

// Scripted camera side of the use case. A call is recorded before it can wait or fail, so the list
// counts attempts rather than successes.
class FormatGateway final : public test::GatewayStub {
public:
    QStringList calls;
    // Empty means success. Otherwise the text is thrown as a PlainException, which the failure
    // event shows with "Exception: " in front.
    std::optional<QString> failWith;
    test::HangingAnswer gate;
    // While true, each setFormat call stops at the gate until the test releases it, which gives
    // the test time to change the store in the middle of an apply.
    bool hold = false;

    // The co_await makes this a coroutine even when hold is false, so a failure is kept in the
    // task and surfaces where it is awaited. The failure is checked after the wait, so failWith
    // may still be set while a call is held.
    QCoro::Task<> setFormat(ZnCameraHandle handle, int index) override {
        calls << QStringLiteral("setFormat %1 %2").arg(handle.value).arg(index);
        if (hold) co_await gate.wait();
        if (failWith) throw PlainException(*failWith);
    }
};

// Only updateStreamFormat is scripted. The remaining methods throw, so a use case that began to
// call one of them would fail its test instead of passing unnoticed.
class FormatBralixRepository final : public BralixRepository {
public:
    QStringList calls;
    bool fail = false;

    QCoro::Task<void> updateStreamFormat(QString ip, int port, QString format, int framerate, int height,
                                         int width) override {
        calls << QStringLiteral("%1:%2 %3 %4x%5@%6")
                     .arg(ip)
                     .arg(port)
                     .arg(format)
                     .arg(width)
                     .arg(height)
                     .arg(framerate);
        if (fail) {
            // The exception carries a second one as its cause, which lets the tests check that
            // both texts reach the event and the log.
            throw BralixStreamException(QStringLiteral("Failed to update Bralix stream format"),
                                        std::make_exception_ptr(PlainException(QStringLiteral("HTTP 500"))));
        }
        // This keyword makes the function a coroutine, so the exception above is delivered through
        // the task and not thrown out of the call itself.
        co_return;
    }
    // With no co_await or co_return in them, this method and the stubs after it are plain
    // functions: they throw at the call, before any task exists.
    QCoro::Task<QList<BralixEntity>> discoverDevices() override { throw StateError("unused"); }
    QCoro::Task<BralixSystemStatus> getSystemStatus(QString, int) override { throw StateError("unused"); }
    QCoro::Task<QList<BralixCodec>> getCodecs(QString, int) override { throw StateError("unused"); }
    QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString, int) override {
        throw StateError("unused");
    }
    QCoro::Task<BralixStreamStatus> getStreamStatus(QString, int) override { throw StateError("unused"); }
    QCoro::Task<QString> startStream(QString, int, QString, QString, int, int, int) override {
        throw StateError("unused");
    }
    QCoro::Task<void> stopStream(QString, int) override { throw StateError("unused"); }
    QCoro::Task<void> updateCodec(QString, int, QString) override { throw StateError("unused"); }
    QCoro::Task<QList<BralixModelRecord>> getAiModels(QString, int) override { throw StateError("unused"); }
    QCoro::Task<BralixModelRecord> loadAiModelById(QString, int, QString) override {
        throw StateError("unused");
    }
    QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString, int, QString) override {
        throw StateError("unused");
    }
};

// The resolver's state error text, or "" when it resolved.
QString resolveFailure(const std::function<void()>& run) {
    // Only StateError is turned into text. Any other exception escapes and makes the test fail, so
    // a row cannot pass on the wrong kind of error.
    try {
        run();
    } catch (const StateError& e) {
        return e.toText();
    }
    return {};
}

TEST(SimulationFormatTest, ResolverTable) {
    const SimulationSlotFormatResolver resolver;
    const auto camera = simUsbCamera("/dev/video0", 0);
    const BralixSimulationSlotSession bralixSession(0, simBralixCamera(), simBralixFormats(), {});
    const BralixSimulationSlotSession noFormats(0, simBralixCamera(), {}, {});
    struct Case {
        const char* what;
        SimulationCamera camera;
        SimulationSlotConfig config;
        // Not owned: the rows point at the sessions declared above, which live until the test
        // ends. Null stands for no session.
        const SimulationSlotSession* session;
        // A successful row sets one of the two selections and leaves the other empty; a row with
        // an error text sets neither.
        std::optional<int> localIndex;                   // the resolved local camera's selection
        std::optional<BralixStreamFormat> bralixFormat;  // the resolved record's selection
        QString error;
    };
    const auto formats = simBralixFormats();
    // Local names match in either case, so "mjpg" finds index 1, whereas a Bralix profile must be
    // in upper case. The frame rate counts too: MJPG 32x24 resolves at 15 but not at 30. A default
    // configuration needs no session, as the camera's own selection is kept.
    const Case cases[] = {
        {"local default keeps the camera", camera, {}, nullptr, 0, {}, {}},
        {"local profile", camera, simProfileConfig(32, 24, 15, "YUY2"), nullptr, 2, {}, {}},
        {"local mjpg in lower case", camera, simProfileConfig(32, 24, 15, "mjpg"), nullptr, 1, {}, {}},
        {"local on-sensor profile",
         camera,
         simProfileConfig(64, 48, 30, "YUY2", SimulationConfigType::ospProfile),
         nullptr,
         0,
         {},
         {}},
        {"local without a match",
         camera,
         simProfileConfig(32, 24, 30, "MJPG"),
         nullptr,
         {},
         {},
         "Bad state: Unable to find a matching local camera format for profile 32x24@30 MJPG."},
        {"local unknown pixel format",
         camera,
         simProfileConfig(64, 48, 30, "H264"),
         nullptr,
         {},
         {},
         "Bad state: Unable to find a matching local camera format for profile 64x48@30 H264."},
        {"bralix default keeps the record", simBralixCamera(), {}, nullptr, {}, formats[2], {}},
        {"bralix camera name upper-cased",
         simBralixCamera(),
         simProfileConfig(1920, 1080, 30, "NV12"),
         &bralixSession,
         {},
         formats[0],
         {}},
        {"bralix profile in lower case",
         simBralixCamera(),
         simProfileConfig(1920, 1080, 60, "nv12"),
         &bralixSession,
         {},
         {},
         "Bad state: Unable to find a matching Bralix stream format for profile 1920x1080@60 nv12."},
        {"bralix without formats",
         simBralixCamera(),
         simProfileConfig(1920, 1080, 30, "NV12"),
         &noFormats,
         {},
         {},
         "Bad state: Bralix stream formats are unavailable for simulation slot configuration."},
        {"bralix with a local session",
         simBralixCamera(),
         simProfileConfig(1920, 1080, 30, "NV12"),
         nullptr,
         {},
         {},
         "Bad state: Bralix stream formats are unavailable for simulation slot configuration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays null when the resolver throws. If a row that should succeed throws instead, the
        // text comparison fails first, then both casts give null and the assertion on the record
        // ends the test before a null is used.
        SimulationCamera resolved;
        EXPECT_EQ(resolveFailure([&] { resolved = resolver.resolveCamera(c.camera, c.config, c.session); }),
                  c.error);
        if (!c.error.isEmpty()) continue;
        // The branch follows the type that came back, not the row. A camera of the wrong kind
        // still fails, because its selection is compared with an expectation the row left empty.
        if (const auto* local = dynamic_cast<const UsbLocalCamera*>(resolved.get())) {
            EXPECT_EQ(local->selectedFormatIndex(), c.localIndex);
            EXPECT_EQ(local->uid(), "UID") << "the copy keeps the camera's kind and facts";
        } else {
            const auto* record = dynamic_cast<const BralixEntity*>(resolved.get());
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->selectedStreamFormat(), c.bralixFormat);
            EXPECT_EQ(record->ip(), "127.0.0.2");
        }
    }
}

class SimulationFormatApplyTest : public ::testing::Test {
protected:
    ApplySimulationSlotStreamFormatUseCase apply{EventBus::instance(), store, resolver, gateway, bralix};

    std::shared_ptr<const ConfiguredSimulationSlot> localSlot(SimulationSlotConfig config) const {
        return std::make_shared<const ReadySimulationSlot>(0, simUsbCamera(), std::move(config));
    }
    // Bralix slots use index 1 and local ones index 0, so one test can hold a session of each kind
    // without one replacing the other.
    std::shared_ptr<const ConfiguredSimulationSlot> bralixSlot(SimulationSlotConfig config) const {
        return std::make_shared<const ReadySimulationSlot>(1, simBralixCamera(), std::move(config));
    }
    // The session uses handle 4, which is why the recorded calls read "setFormat 4 ...". Equal
    // indices mean nothing is pending; an empty applied index means no format has been applied
    // yet.
    void setLocalSession(std::optional<int> desired, std::optional<int> applied) {
        store.set(std::make_shared<const LocalSimulationSlotSession>(
            0, simUsbCamera(), simCameraSession("/dev/video0", 4), desired, applied));
    }
    void setBralixSession(QList<BralixStreamFormat> formats, std::optional<int> applied) {
        // The one argument serves as both desired and applied index, so a session made here starts
        // without a pending change.
        store.set(std::make_shared<const BralixSimulationSlotSession>(
            1, simBralixCamera(), std::move(formats), QList<BralixCodec>{}, applied, applied));
    }
    // Settles first, then returns a copy, so clearing the recorder later does not alter a list a
    // test already holds. Events pile up over a test until they are cleared.
    std::vector<std::shared_ptr<const SimulationOperationFailedEvent>> settledEvents() {
        test::settle();
        return events.events;
    }

    SimulationSlotSessionStoreImpl store;
    SimulationSlotFormatResolver resolver;
    FormatGateway gateway;
    FormatBralixRepository bralix;
    test::SimulationFailureEvents events;
    test::LogCapture log;
};

TEST_F(SimulationFormatApplyTest, LocalAppliesOnceAndNotWhenAlreadyApplied) {
    setLocalSession(std::nullopt, std::nullopt);
    EXPECT_TRUE(test::await(apply(localSlot(simProfileConfig(32, 24, 15, "MJPG")))));
    EXPECT_EQ(gateway.calls, QStringList{"setFormat 4 1"});
    // The cast is needed to reach the local camera held by the session, and doubles as a check
    // that the apply kept the session's kind.
    const auto session = std::dynamic_pointer_cast<const LocalSimulationSlotSession>(store.get(0));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->desiredFormatIndex(), 1);
    EXPECT_EQ(session->appliedFormatIndex(), 1);
    EXPECT_EQ(session->camera()->selectedFormatIndex(), 1) << "the session holds the resolved camera";
    const auto info = log.withTag(ApplySimulationSlotStreamFormatUseCase::kLogTag);
    // Counted before the second apply, so the single line belongs to the one real format change.
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].message, "Applying stream format before streaming");
    EXPECT_EQ(info[0].value("formatIndex"), QVariant(1));

    // Applied equals desired: no camera call.
    EXPECT_TRUE(test::await(apply(localSlot(simProfileConfig(32, 24, 15, "MJPG")))));
    EXPECT_EQ(gateway.calls.size(), 1);

    // The default configuration keeps the camera's own selection, already applied.
    setLocalSession(0, 0);
    EXPECT_TRUE(test::await(apply(localSlot({}))));
    EXPECT_EQ(gateway.calls.size(), 1);
    // Covers all three applies above: a success, with or without a camera call, publishes no
    // failure event.
    EXPECT_TRUE(settledEvents().empty());
}

TEST_F(SimulationFormatApplyTest, FailuresAreReportedOnceAndLeaveTheChangePending) {
    // Starting from 0 and 0 makes the outcome readable: after the failure the desired index is 1
    // and the applied one still 0.
    setLocalSession(0, 0);
    gateway.failWith = QStringLiteral("Failed to set format (code: -5)");
    EXPECT_FALSE(test::await(apply(localSlot(simProfileConfig(32, 24, 15, "MJPG")))));
    const auto session = store.get(0);
    EXPECT_EQ(session->desiredFormatIndex(), 1);
    EXPECT_EQ(session->appliedFormatIndex(), 0);
    EXPECT_TRUE(session->hasPendingFormatChange());
    auto failed = settledEvents();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]->slotIndex(), 0);
    EXPECT_EQ(failed[0]->operation(), "apply_simulation_slot_stream_format");
    EXPECT_EQ(failed[0]->message(), "Exception: Failed to set format (code: -5)");
    const auto errors = log.withTag(ApplySimulationSlotStreamFormatUseCase::kLogTag);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().message, "Failed to apply simulation stream format");
    EXPECT_EQ(errors.back().value("cameraType"), QVariant("local"));

    // A missing or wrong kind of session: reported without a log line and without a camera call.
    events.events.clear();
    log.clear();
    // Slot 0 is emptied here and slot 1 has held no session in this test, so both applies stop at
    // the session lookup. Each names its own camera kind in the message.
    store.take(0);
    EXPECT_FALSE(test::await(apply(localSlot({}))));
    EXPECT_FALSE(test::await(apply(bralixSlot({}))));
    failed = settledEvents();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]->message(), "Bad state: Simulation slot is missing a prepared local camera.");
    EXPECT_EQ(failed[1]->message(), "Bad state: Simulation slot is missing a prepared Bralix camera.");
    EXPECT_TRUE(log.withTag(ApplySimulationSlotStreamFormatUseCase::kLogTag).empty());
    // The one call is the failed attempt from the start of the test.
    EXPECT_EQ(gateway.calls.size(), 1);

    // A resolution failure never reaches the camera.
    setLocalSession(0, 0);
    events.events.clear();
    EXPECT_FALSE(test::await(apply(localSlot(simProfileConfig(1, 1, 1, "MJPG")))));
    failed = settledEvents();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]->message(),
              "Bad state: Unable to find a matching local camera format for profile 1x1@1 MJPG.");
    EXPECT_EQ(gateway.calls.size(), 1);
}

TEST_F(SimulationFormatApplyTest, ADesiredIndexStoredWhileSetFormatWaitsStaysPending) {
    setLocalSession(0, 0);
    gateway.hold = true;
    auto running = apply(localSlot(simProfileConfig(32, 24, 15, "MJPG")));
    // A QCoro task starts running at the call, so the apply is already held inside setFormat here.
    // Without this check the update below might not fall in the middle of the apply.
    ASSERT_EQ(gateway.gate.waiting(), 1);
    // Changes only the desired index. The call being held was made with index 1, so that is what
    // must be recorded as applied once it returns, leaving 2 still to be applied.
    store.update(0, {.desiredFormatIndex = 2});
    gateway.gate.release();
    EXPECT_TRUE(test::await(std::move(running)));
    const auto session = store.get(0);
    EXPECT_EQ(session->desiredFormatIndex(), 2) << "the index stored meanwhile is kept";
    EXPECT_EQ(session->appliedFormatIndex(), 1);
    EXPECT_TRUE(session->hasPendingFormatChange());

    // A session replaced by another camera's meanwhile is left alone.
    setLocalSession(0, 0);
    auto second = apply(localSlot(simProfileConfig(32, 24, 15, "MJPG")));
    // The gateway still holds, so this replaces the session while the second call waits on handle
    // 4. Writing that call's result afterwards would credit handle 8 with a format it was never
    // given.
    store.set(std::make_shared<const LocalSimulationSlotSession>(0, simUsbCamera("/dev/video2"),
                                                                 simCameraSession("/dev/video2", 8), 0, 0));
    gateway.gate.release();
    // The apply still reports success, since its own camera call went through; only the store
    // update is left out.
    EXPECT_TRUE(test::await(std::move(second)));
    EXPECT_EQ(store.getHandle(0), ZnCameraHandle{8});
    EXPECT_EQ(store.get(0)->appliedFormatIndex(), 0);
}

TEST_F(SimulationFormatApplyTest, BralixAppliesThroughTheRepositoryAndReportsItsOwnText) {
    setBralixSession(simBralixFormats(), std::nullopt);
    EXPECT_TRUE(test::await(apply(bralixSlot(simProfileConfig(1920, 1080, 60, "NV12")))));
    EXPECT_EQ(bralix.calls, QStringList{"127.0.0.2:8080 NV12 1920x1080@60"});
    auto session = std::dynamic_pointer_cast<const BralixSimulationSlotSession>(store.get(1));
    EXPECT_EQ(session->desiredFormatIndex(), 1);
    EXPECT_EQ(session->appliedFormatIndex(), 1);
    // The stored record takes over the new selection. The default configuration further down
    // relies on it: it resolves to this same format, index 1, and so needs no request.
    EXPECT_EQ(session->camera()->selectedStreamFormat(), simBralixFormats()[1]);
    EXPECT_TRUE(test::await(apply(bralixSlot(simProfileConfig(1920, 1080, 60, "NV12")))));
    EXPECT_EQ(bralix.calls.size(), 1) << "already applied";

    // The default configuration keeps the session's record, which now selects what was applied.
    EXPECT_TRUE(test::await(apply(bralixSlot({}))));
    EXPECT_EQ(bralix.calls.size(), 1);

    // Set only now, so index 1 is already applied when 1280x720@30, index 2, is refused.
    bralix.fail = true;
    EXPECT_FALSE(test::await(apply(bralixSlot(simProfileConfig(1280, 720, 30, "NV12")))));
    // The refused request counts as well, because the repository records a call before it throws.
    EXPECT_EQ(bralix.calls.size(), 2);
    // Read again from the store, as the pointer taken earlier is to the session as it stood after
    // the first apply.
    session = std::dynamic_pointer_cast<const BralixSimulationSlotSession>(store.get(1));
    EXPECT_EQ(session->desiredFormatIndex(), 2);
    EXPECT_EQ(session->appliedFormatIndex(), 1);
    const auto failed = settledEvents();
    ASSERT_EQ(failed.size(), 1u);
    // The failure says why: the cause follows the client's message.
    EXPECT_EQ(failed[0]->message(), "Failed to update Bralix stream format (cause: Exception: HTTP 500)");
    const auto logged = log.withTag(ApplySimulationSlotStreamFormatUseCase::kLogTag);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().error, "Failed to update Bralix stream format (cause: Exception: HTTP 500)");
    EXPECT_EQ(logged.back().value("cameraType"), QVariant("bralix"));

    // A session without formats cannot resolve a profile.
    setBralixSession({}, std::nullopt);
    EXPECT_FALSE(test::await(apply(bralixSlot(simProfileConfig(1920, 1080, 30, "NV12")))));
    test::settle();
    // Events were not cleared after the previous failure, so the newest one is taken from the end.
    EXPECT_EQ(events.events.back()->message(),
              "Bad state: Bralix stream formats are unavailable for simulation slot configuration.");
    // Nor can a record whose own format the camera does not offer.
    store.set(std::make_shared<const BralixSimulationSlotSession>(
        1, simBralixCamera("127.0.0.2", 8080, BralixStreamFormat{"H264", 1, 1, 1}), simBralixFormats(),
        QList<BralixCodec>{}));
    EXPECT_FALSE(test::await(apply(bralixSlot({}))));
    test::settle();
    EXPECT_EQ(events.events.back()->message(),
              "Bad state: Simulation slot is missing a valid Bralix format.");
    // Still the two requests from before: neither of the last two applies reached the repository.
    EXPECT_EQ(bralix.calls.size(), 2);
}

}  // namespace
}  // namespace zv
