/*
 * Checks when live exposure and gain readings are polled, first against a scripted repository and
 * then over HTTP against a simulated Bralix camera. A test selects a camera, watches notifiers for
 * that target and then reports a streaming status for it, which starts the readings. Poll timers
 * are manual, so later readings come only when a test advances them, while settle and waitUntil
 * let pending asynchronous work finish. select has to come before watch and preview, since both
 * use the target it stores.
 */
#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_mapper.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/property_controls/presentation/providers/realtime_property_notifier.h"
#include "property_controls/manual_timers.h"
#include "property_controls/property_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"

namespace zv {
namespace {

using test::settle;
using test::waitUntil;

// The state's id is the device path, and tests report streaming by that same path. If the two
// strings differ, the preview counts as another camera's and nothing is polled.
MainCameraState localCamera() {
    auto camera = std::make_shared<UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb,
        QList<LocalCameraFormatEntity>{}, std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(), QString(),
        QString(), QString(), QString());
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    state.id = camera->devicePath();
    state.cameraType = CameraType::local;
    state.localCamera = camera;
    state.session = LocalCameraSession{QStringLiteral("main-/dev/video0"),
                                       {camera->name(), camera->devicePath(), 0, camera->name()},
                                       ZnCameraInterfaceType::usb,
                                       ZnCameraHandle{1},
                                       true};
    return state;
}

class RealtimePropertyTest : public ::testing::Test {
protected:
    // The overrides go in before a test reads its first provider, so what the container builds
    // later gets the recorded bus and the manual timers.
    void SetUp() override {
        container.overrideWith(eventBusProvider, events.bus);
        container.overrideWith(controlTimerFactoryProvider,
                               std::make_shared<ControlTimerFactory>(timers.factory()));
    }
    // Notifiers are released before the container that handed them out is disposed. Resetting an
    // empty pointer does nothing, so a test may drop them earlier itself.
    void TearDown() override {
        exposure.reset();
        gain.reset();
        container.disposeAll();
    }

    // The provider's state is dereferenced unchecked, so the state passed in must be one that
    // yields a target.
    void select(const MainCameraState& state) {
        container.read(propertyControlMainCameraProvider).setMainCameraState(state);
        target = *container.read(currentPropertyControlTargetProvider).state();
    }
    // The camera type comes from the selected target but the id from the caller, so a test can
    // report a different camera of the same type as streaming.
    void preview(bool streaming, const QString& id) {
        container.read(propertyPreviewStreamingStatusProvider).setStatus({target.cameraType, id, streaming});
    }
    // The caller has to keep the returned pointer, because polling stops once it is dropped.
    std::shared_ptr<RealtimePropertyNotifier> watch(RealtimePropertyId id) {
        return realtimePropertyNotifierProvider.watch(container, RealtimePropertyParams{target, id});
    }

    // Members are destroyed in reverse order, so the container goes before the timers and events
    // that its overrides use.
    test::ManualTimers timers;
    test::EventRecorder events;
    ProviderContainer container;
    CameraPropertyControlTarget target;
    // These are members rather than locals so that TearDown can release them before the container,
    // even when an ASSERT ends a test early.
    std::shared_ptr<RealtimePropertyNotifier> exposure;
    std::shared_ptr<RealtimePropertyNotifier> gain;
    test::LogCapture logs;
};

TEST_F(RealtimePropertyTest, PollsOnlyWhileThePreviewStreamsTheTargetCamera) {
    auto repository = std::make_shared<test::ScriptedRepository>();
    container.overrideWith(propertyRepositoryProvider, std::shared_ptr<PropertyRepository>(repository));
    select(localCamera());
    exposure = watch(RealtimePropertyId::currentExposureTime);
    gain = watch(RealtimePropertyId::currentGain);
    // The state stays initial until pending work has run; settle then takes it to loaded without a
    // value.
    EXPECT_EQ(exposure->state(), RealtimePropertyState::initial());
    settle();
    EXPECT_EQ(exposure->state(), RealtimePropertyState::loaded(std::nullopt)) << "not streaming: no value";
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_EQ(timers.activeCount(), 0);

    preview(true, QStringLiteral("/dev/video0"));
    settle();
    EXPECT_EQ(repository->calls, (QStringList{"exposure", "gain"})) << "read at once";
    EXPECT_EQ(exposure->state(), RealtimePropertyState::loaded(15000));
    EXPECT_EQ(gain->state(), RealtimePropertyState::loaded(9));
    repository->liveExposure = 16000;
    // The period is 2000 ms: 1999 ms add no call, and one more brings a reading from each
    // notifier, so the count goes from 2 to 4. The changed exposure shows only after that tick.
    timers.advance(1999);
    EXPECT_EQ(repository->calls.size(), 2);
    timers.advance(1);
    EXPECT_EQ(repository->calls.size(), 4);
    EXPECT_EQ(exposure->state(), RealtimePropertyState::loaded(16000));

    repository->failLiveReadings = true;
    timers.advance(2000);
    EXPECT_EQ(exposure->state(), RealtimePropertyState::error("boom exposure"));
    EXPECT_EQ(logs.withPrefix("Failed to load currentExposureTime: boom exposure").size(), 1u);

    // The preview still streams, but from video2 while the target is video0. That stops both
    // timers and replaces the error with an empty loaded state.
    preview(true, QStringLiteral("/dev/video2"));
    settle();
    EXPECT_EQ(exposure->state(), RealtimePropertyState::loaded(std::nullopt)) << "another camera streams";
    EXPECT_EQ(gain->state(), RealtimePropertyState::loaded(std::nullopt));
    EXPECT_EQ(timers.activeCount(), 0);
    const auto calls = repository->calls.size();
    timers.advance(10000);
    EXPECT_EQ(repository->calls.size(), calls);

    preview(true, QStringLiteral("/dev/video0"));
    settle();
    // Each notifier reads once as soon as its camera streams again, without the timers moving.
    EXPECT_EQ(repository->calls.size(), calls + 2) << "polling starts again";
    exposure.reset();
    gain.reset();
    // Two periods pass here, which would add four calls if both pollers were still alive.
    timers.advance(4000);
    EXPECT_EQ(repository->calls.size(), calls + 2) << "disposed pollers stop";
}

// The network path against a simulated Bralix camera on 127.0.0.2.
class RealtimeBralixTest : public RealtimePropertyTest {
protected:
    // The property repository is not overridden here, so readings travel to the rig. If the rig
    // fails to start, the ASSERT ends the set-up and gtest skips the test body.
    void SetUp() override {
        RealtimePropertyTest::SetUp();
        ASSERT_TRUE(rig.start());
        container.overrideWith(quorbelDeviceDatasourceProvider, std::shared_ptr<QuorbelDeviceDatasource>(
                                                                    std::make_shared<test::GatewayStub>()));
        BralixEntityFields fields;
        fields.ip = camera->address();
        fields.deviceName = QStringLiteral("bralix-01");
        fields.port = camera->httpPort();
        fields.initialized = true;
        MainCameraState state;
        state.status = MainCameraSelectionStatus::selected;
        state.id = fields.ip;
        state.cameraType = CameraType::bralix;
        state.bralix = BralixEntity(fields);
        select(state);
    }
    // Recounts the whole request log at each call and compares the path only, not the HTTP method.
    int requestsTo(const QByteArray& path) const {
        int n = 0;
        for (const auto& r : camera->requests()) n += r.rawPath == path ? 1 : 0;
        return n;
    }

    // The rig must stay declared above camera, whose initialiser calls it. Both still exist when
    // the inherited TearDown disposes the container.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
};

TEST_F(RealtimeBralixTest, AFailingGainRouteShowsItsErrorAndPollingGoesOn) {
    bralixsim::HttpFault down;
    down.status = 500;
    camera->setFault("GET /image/current-gain", down);
    gain = watch(RealtimePropertyId::currentGain);
    exposure = watch(RealtimePropertyId::currentExposureTime);
    preview(true, camera->address());
    ASSERT_TRUE(waitUntil([&] { return gain->state().kind == RealtimePropertyState::Kind::error; }));
    EXPECT_TRUE(gain->state().message.startsWith("Failed to get current gain: "))
        << gain->state().message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return exposure->state().kind == RealtimePropertyState::Kind::loaded; }));
    EXPECT_TRUE(exposure->state().value.has_value());

    // The first reading was request 1, so the two ticks must bring requests 2 and 3. Waiting for
    // idle notifiers first matters: a tick during a reading is skipped, and the expected count
    // would never come.
    for (int reading = 2; reading <= 3; ++reading) {
        ASSERT_TRUE(waitUntil([&] { return !gain->isReading() && !exposure->isReading(); }));
        timers.advance(2000);
        ASSERT_TRUE(waitUntil([&] { return requestsTo("/image/current-gain") == reading; }));
    }
    // The camera has logged the last request, but its reply may still be on the way.
    ASSERT_TRUE(waitUntil([&] { return !gain->isReading(); }));
    EXPECT_TRUE(gain->state().message.startsWith("Failed to get current gain: "));
}

TEST_F(RealtimeBralixTest, AStalledRouteGetsNoSecondRequest) {
    bralixsim::HttpFault stall;
    stall.hang = true;
    camera->setFault("GET /image/current-exposure", stall);
    // The hanging reading keeps its connection until its own time limit, past the test's end.
    rig.allowOpenConnectionsAtStop();
    exposure = watch(RealtimePropertyId::currentExposureTime);
    gain = watch(RealtimePropertyId::currentGain);
    preview(true, camera->address());
    ASSERT_TRUE(waitUntil(
        [&] { return requestsTo("/image/current-exposure") == 1 && gain->state().value.has_value(); }));
    EXPECT_EQ(exposure->state(), RealtimePropertyState::loading());
    EXPECT_TRUE(exposure->isReading());
    // Each tick reaches both pollers. Gain goes on to requests 2, 3 and 4, while exposure still
    // waits for its first reply.
    for (int reading = 2; reading <= 4; ++reading) {
        ASSERT_TRUE(waitUntil([&] { return !gain->isReading(); }));
        timers.advance(2000);
        ASSERT_TRUE(waitUntil([&] { return requestsTo("/image/current-gain") == reading; }));
    }
    EXPECT_EQ(requestsTo("/image/current-exposure"), 1) << "ticks over a reading in flight are skipped";
    EXPECT_TRUE(exposure->isPolling());
}

}  // namespace
}  // namespace zv
