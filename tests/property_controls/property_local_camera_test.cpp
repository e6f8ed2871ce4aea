/*
 * Drives property reads, writes and resets through the real plug-in host into a simulated camera
 * SDK. A test calls start() with a JSON scenario that sets timings, cameras and faults, then opens
 * a camera, which stores its main session and yields a target carrying that session's id. Calls
 * with this target work only while the same session is in the store. Failures are checked by type
 * and by text, and the event recorder and the log show what was reported along the way. Calls made
 * through a use case publish failure events, while calls made on the repository directly do not.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/property_controls/data/services/sdk_result_handler.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/services/local_property_session_resolver.h"
#include "features/property_controls/domain/services/property_bulk_reset_service.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "frame_stats.h"
#include "property_controls/property_test_support.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"

namespace zv {
namespace {

using test::failureOf;

// Gives "none" for a null pointer, so a call that unexpectedly succeeded fails the comparison with
// a readable text.
QString localCameraReasonOf(const std::exception_ptr& failure) {
    return failure ? errorText(failure) : QStringLiteral("none");
}

// The property road over the simulated camera SDK, through the real plug-in host, with the camera
// selected: its main session acquired by the main session factory and put into the store.
class LocalCameraPropertyTest : public ::testing::Test {
protected:
    // limitMs: the SDK call limit, for a test that has a call run into it; none keeps the real one,
    // which a busy machine's calls stay within.
    void start(const QByteArray& scenario, std::optional<int> limitMs = std::nullopt) {
        const QString loadError = test::loadSimulatedSdk(*host, dir, scenario);
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        // Looked up by name in the loaded plug-in, so the SDK must be loaded first. The cast is
        // unchecked: the function type has to match the symbol.
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        ASSERT_NE(handleStats, nullptr);
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        container.overrideWith(eventBusProvider, events.bus);
        // Replaces the handler that limits how long a call may take. It has to happen before the
        // property providers are first read, because they are built with the handler they find
        // then.
        if (limitMs)
            container.overrideWith(sdkResultHandlerProvider, std::make_shared<SdkResultHandler>(*limitMs));
        // Last in the list, since it is the first read of the container and needs the host
        // override in place.
        test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
    }
    void TearDown() override {
        // Everything the container built is disposed while the plug-in host is still running, and
        // only then is the host shut down. In the other order, a session being closed would have
        // no SDK to call.
        container.disposeAll();
        host->shutdown();
    }

    // Opens the camera as the main camera; the control target the controls would get for it.
    CameraPropertyControlTarget select(const QString& name, const QString& devicePath, int index,
                                       bool uvcMode, bool ehdr = false) {
        // Property calls look up this store, so a session that was acquired but not stored here
        // would be of no use to them.
        auto& store = container.read(localCameraMainSessionStoreProvider);
        store.mainLocalSession =
            test::await(container.read(localCameraMainSessionFactoryProvider)
                            .acquireMainSession({name, devicePath, index, name + " (" + devicePath + ")"}));
        const LocalCameraSession& session = store.mainLocalSession->session();
        // The id and the interface come from the session just opened, not from constants, so the
        // target matches the stored session until that is released or replaced.
        CameraPropertyControlTarget t;
        t.cameraId = devicePath;
        t.displayName = name;
        t.isUvcMode = uvcMode;
        t.isConnected = true;
        t.supportsControls = true;
        t.capabilities = {true, ehdr};
        t.localTarget = LocalCameraPropertyTarget{devicePath, store.mainLocalSession->camera().name(),
                                                  session.interfaceType, session.id};
        return t;
    }
    PropertyOperationTarget selectOperationTarget(bool uvcMode = false) {
        return PropertyOperationTarget::fromPropertyTarget(
            select(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), 0, uvcMode));
    }

    // Counts kept by the simulated SDK itself, so they show what was really opened and closed,
    // whatever the application believes. Needs start() to have run.
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }

    PropertyRepository& repository() { return container.read(propertyRepositoryProvider); }
    GetPropertyUseCase& getProperty() { return container.read(getPropertyUseCaseProvider); }

    // Declared first and so destroyed last: the folder handed to the SDK loader outlives the
    // fixture's container and host pointer.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    test::EventRecorder events;
    ProviderContainer container;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    test::LogCapture logs;
};

TEST_F(LocalCameraPropertyTest, AHungReadTimesOutAfterThreeSecondsAndTheSelectionReleasesTheCamera) {
    // The value read hangs once. No limit is passed, so the real one applies and the test takes
    // about three seconds.
    start(R"({"timing": {"openMs": 1}, "faults": {"getISPImageProcessing": {"hang": true, "times": 1}}})");
    const PropertyOperationTarget target = selectOperationTarget();
    // Sets the starting point, so that the zero counts at the end prove a release.
    ASSERT_EQ(handles().openCameras, 1);

    // Stands in for the camera selection's health listener: a report about the stored main session
    // releases that session.
    auto& store = container.read(localCameraMainSessionStoreProvider);
    auto& factory = container.read(localCameraMainSessionFactoryProvider);
    // Set by the listener after the release has finished, and waited for further down.
    bool released = false;
    QObject selection;
    events.bus->on<LocalCameraUnhealthyDetectedEvent>(
        &selection, [&](std::shared_ptr<const LocalCameraUnhealthyDetectedEvent> e) {
            // Ignores a report about another session, or one that comes when the store is already
            // empty.
            if (!store.mainLocalSession || store.mainLocalSession->session().id != e->sessionId()) return;
            // Taken out of the store before the release starts, so a call or a second report
            // during the wait no longer finds the session.
            const auto taken = store.takeMainLocalSession();
            test::await(
                factory.releaseMainSession(taken->session(), LocalCameraStreamStopReason::workerFatalError));
            released = true;
        });

    // Made through the use case, which is what publishes the failure and reports the camera's
    // health. The same read on the repository would give the error alone.
    const auto failure = failureOf(getProperty()(IspPropertyId::brightness, target));
    ASSERT_TRUE(test::as<PropertyTimeoutException>(failure).has_value())
        << localCameraReasonOf(failure).toStdString();
    EXPECT_EQ(localCameraReasonOf(failure),
              "Timeout: get ISP property value for brightness did not complete within 3 seconds");

    const auto failed = events.of<PropertyOperationFailedEvent>();
    ASSERT_EQ(failed.size(), 1u);
    // The event names the use case's operation, while the error text above names the SDK call,
    // "get ISP property value".
    EXPECT_EQ(failed[0]->operation(), "get property");
    const auto unhealthy = events.of<LocalCameraUnhealthyDetectedEvent>();
    ASSERT_EQ(unhealthy.size(), 1u);
    EXPECT_EQ(unhealthy[0]->devicePath(), "/dev/video0");
    EXPECT_EQ(unhealthy[0]->deviceName(), "HZC-AR0234-C");
    // The listener above compares this id with the stored session, so it must be the id the call
    // was made with.
    EXPECT_EQ(unhealthy[0]->sessionId(), *target.sessionId);
    EXPECT_EQ(unhealthy[0]->operation(), "get property");
    const auto entry = logs.find("Local camera unhealthy detected from property control");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->tag, "LocalPropertyCameraHealthGuard");
    EXPECT_EQ(entry->value("reasonType"), QVariant("property_control_timeout"));

    // The release may still be going on when the failure reaches the caller, so the handle counts
    // are read only after it is done.
    ASSERT_TRUE(test::waitUntil([&] { return released; }));
    EXPECT_EQ(handles().openCameras, 0);
    // Also zero, so the call that hung does not leave a handle behind.
    EXPECT_EQ(handles().liveHandles, 0);
    // The hang was set for one call only, and this read does not get that far: with the store
    // empty it fails on the missing session.
    EXPECT_EQ(localCameraReasonOf(failureOf(getProperty()(IspPropertyId::brightness, target))),
              "No active local camera session is available for /dev/video0.");
}

TEST_F(LocalCameraPropertyTest, SdkFailuresBecomeTypedPropertyErrors) {
    // Each fault strikes once, so every step below meets its own and the order of the calls
    // matters. The limit of 300 ms keeps the hanging write short.
    start(R"({"timing": {"openMs": 1}, "faults": {
        "getISPImageProcessing": {"missing": true, "times": 1},
        "getISPImageProcessingRange": {"error": {"code": "NATIVE_TIMEOUT",
                                                 "message": "getISPImageProcessingRange timed out after 3000 ms"},
                                       "times": 1},
        "setISPImageProcessing": {"hang": true, "times": 1}}})",
          300);
    const PropertyOperationTarget target = selectOperationTarget();
    auto& repo = repository();

    // The SDK call returns without data. That counts as an SDK error and not as a value of zero.
    const auto empty = failureOf(repo.getPropertyValue(target, IspPropertyId::brightness));
    EXPECT_TRUE(test::as<PropertySdkException>(empty).has_value());
    EXPECT_EQ(localCameraReasonOf(empty),
              "SDK data format error in get ISP property value for brightness: SDK returned invalid property "
              "value data");

    // The fault on the value call was used up by the brightness read above, so this read meets the
    // one on the range call. The SDK reports a time-out of its own here; the 300 ms limit is not
    // what ends the call.
    const auto native = failureOf(getProperty()(IspPropertyId::contrast, target));
    EXPECT_TRUE(localCameraReasonOf(native).startsWith(
        "Error during get ISP property range for contrast: PlatformException(NATIVE_TIMEOUT, "))
        << localCameraReasonOf(native).toStdString();

    // The limit appears in the text in seconds, so 300 ms reads as 0.3.
    const auto hung = failureOf(repo.setPropertyValue(target, IspPropertyId::gamma, 5, std::nullopt));
    EXPECT_EQ(localCameraReasonOf(hung),
              "Timeout: set ISP property gamma did not complete within 0.3 seconds");

    // The camera has no eHDR: the SDK's own wording marks it unsupported, which is no health problem.
    const auto missing = failureOf(getProperty()(IspPropertyId::ehdrMode, target));
    EXPECT_TRUE(test::as<PropertyUnsupportedException>(missing).has_value());
    EXPECT_TRUE(localCameraReasonOf(missing).startsWith(
        "Unsupported get ISP property value for ehdrMode: PlatformException("
        "UNSUPPORTED_PROPERTY, HZC-AR0234-C cannot support this function"))
        << localCameraReasonOf(missing).toStdString();

    const auto reports = logs.withMessage("Local camera unhealthy detected from property control");
    // Of the four failures, the empty value and the hanging write were repository calls and are
    // not reported. The other two went through the use case, and of these the unsupported property
    // says nothing about the camera's health.
    ASSERT_EQ(reports.size(), 1u) << "only the native time-out went through a use case and is unhealthy";
    EXPECT_EQ(reports[0].value("reasonType"), QVariant("property_control_native_timeout"));
    EXPECT_EQ(events.of<LocalCameraUnhealthyDetectedEvent>().size(), 1u);
    // The native time-out and the unsupported property: both are failed operations, though only
    // one is a health problem.
    EXPECT_EQ(events.of<PropertyOperationFailedEvent>().size(), 2u);

    // Every call answers again afterwards.
    EXPECT_EQ(test::await(repo.getProperty(target, IspPropertyId::brightness)).max, 10);
}

TEST_F(LocalCameraPropertyTest, ACallWorksOnlyOnTheMainSessionItWasMadeFor) {
    start(R"({"timing": {"openMs": 1}})");
    const PropertyOperationTarget target = selectOperationTarget();
    auto& repo = repository();

    // Each copy below breaks one link between the target and the stored session, so each refusal
    // has a single cause.
    PropertyOperationTarget other = target;
    other.cameraId = QStringLiteral("/dev/video2");
    other.devicePath = other.cameraId;
    PropertyOperationTarget staleSession = target;
    // The right device with an id that is not the stored one, as a target kept from before a
    // camera was reopened would have.
    staleSession.sessionId = QStringLiteral("main-/dev/video0-old");
    PropertyOperationTarget noSession = target;
    noSession.sessionId.reset();
    // Device path and session id stay valid, so the camera type alone must be enough for a
    // refusal.
    PropertyOperationTarget network = target;
    network.cameraType = CameraType::bralix;
    struct Case {
        PropertyOperationTarget target;
        QString expected;
    };
    // The two mismatches share one wording that names the target's device. A target without an id
    // is refused with a text of its own.
    const std::vector<Case> cases{
        {other, "Active local camera session does not match /dev/video2."},
        {staleSession, "Active local camera session does not match /dev/video0."},
        {noSession, "Local property target /dev/video0 is missing session data."},
    };
    for (const Case& c : cases) {
        const auto failure = failureOf(repo.getPropertyValue(c.target, IspPropertyId::brightness));
        EXPECT_TRUE(test::as<PropertySessionException>(failure).has_value());
        EXPECT_EQ(localCameraReasonOf(failure), c.expected);
    }
    // Asked directly, because the repository sends a target of this camera type down the network
    // path and the resolver would not see it.
    const auto& resolver = container.read(localPropertySessionResolverProvider);
    try {
        resolver.resolve(network);
        // Reached only if resolve() did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE() << "a network target has no local session";
    } catch (const PropertySessionException& e) {
        EXPECT_EQ(e.reason(), "Property target /dev/video0 is not a local camera.");
    }

    // A live reading in UVC mode is unsupported, but only once the handle was resolved.
    PropertyOperationTarget uvc = target;
    // Same camera and session with only the control mode changed, so the session check passes and
    // the mode decides.
    uvc.controlMode = ControlMode::uvc;
    EXPECT_EQ(localCameraReasonOf(failureOf(repo.getCurrentGain(uvc))),
              "getCurrentGain is not supported for this property target.");
    EXPECT_EQ(localCameraReasonOf(failureOf(repo.getCurrentExposure(uvc))),
              "getCurrentExposure is not supported for this property target.");
    // The same reading works in ISP mode, so the two refusals above come from the mode and not
    // from the camera.
    EXPECT_GT(test::await(repo.getCurrentExposure(target)), 0);

    // With the session gone, the same getCurrentGain call now names the missing session instead of
    // the unsupported reading. This shows that the session is checked before the mode.
    container.read(localCameraMainSessionStoreProvider).clear();
    EXPECT_EQ(localCameraReasonOf(failureOf(repo.getCurrentGain(uvc))),
              "No active local camera session is available for /dev/video0.");
    // The bulk reset depends on the stored session too, and fails before it changes a setting.
    EXPECT_EQ(localCameraReasonOf(
                  failureOf(container.read(propertyBulkResetServiceProvider).resetIspProperties(target))),
              "No active local camera session is available for /dev/video0.");
}

TEST_F(LocalCameraPropertyTest, UvcWritesCarryTheModeFlagAndZeroWithoutOne) {
    start(R"({"timing": {"openMs": 1}})");
    // The argument selects UVC mode, which decides the kind of identifier the target accepts.
    const PropertyOperationTarget target = selectOperationTarget(true);
    auto& repo = repository();
    const PropertyIdentifier whiteBalance = UvcPropertyId::whiteBalance;

    // The starting point: automatic, at the default of 4600. Both parts change with the next
    // write.
    EXPECT_EQ(test::await(repo.getPropertyValue(target, whiteBalance)),
              (PropertyValue{4600, PropertyMode::auto_}));
    // No flag is given, and the property turns from automatic to manual. A write without a flag
    // therefore counts as flag 0 and does not keep the earlier mode.
    test::await(repo.setPropertyValue(target, whiteBalance, 5000, std::nullopt));
    EXPECT_EQ(test::await(repo.getPropertyValue(target, whiteBalance)),
              (PropertyValue{5000, PropertyMode::manual}));
    // The same value with flag 1 changes only the mode, so the value and the flag are seen to
    // travel separately.
    test::await(repo.setPropertyValue(target, whiteBalance, 5000, 1));
    // The full property: value 5000, range 2800 to 6500 in steps of 10, default 4600, and
    // automatic again.
    EXPECT_EQ(test::await(repo.getProperty(target, whiteBalance)),
              (Property{whiteBalance, 5000, 2800, 6500, 10, 4600, PropertyMode::auto_}));

    // A live identifier goes by the control mode, and no strategy serves it.
    EXPECT_EQ(localCameraReasonOf(failureOf(repo.getPropertyValue(target, RealtimePropertyId::currentGain))),
              "Camera in UVC mode requires UvcPropertyId");
}

TEST_F(LocalCameraPropertyTest, DefaultResetsALocalCamera) {
    // Brings its own camera, as the test needs the eHDR properties and the UVC set on one device.
    // The fault makes the first reset answer -3 and lets the next one through.
    start(R"({"timing": {"openMs": 1}, "cameras": [
        {"name": "HZB-AR0822-C", "devicePath": "/dev/video6", "interface": "USB", "isp": "ehdr", "uvc": "standard",
         "formats": [{"width": 64, "height": 48, "format": "YUY2"}],
         "faults": {"setISPImageProcessingDefault": {"result": -3, "times": 1}}}]})");
    const CameraPropertyControlTarget ispTarget =
        select(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"), 0, false, true);
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(ispTarget);
    auto& resetAll = container.read(resetPropertyControlsUseCaseProvider);

    // The SDK's result code has to reach the text, or the reason for the refusal would be lost.
    const auto refused = failureOf(resetAll(ispTarget));
    EXPECT_TRUE(test::as<PropertySdkException>(refused).has_value());
    EXPECT_EQ(localCameraReasonOf(refused),
              "Failed to reset local ISP properties: Exception: Failed to set ISP ImageProcessing default "
              "(code: -3)");

    // Then the camera takes it: every ISP property is back at its default and read again (with the
    // AR0822 clamp on the eHDR exposure number).
    test::await(repository().setPropertyValue(target, IspPropertyId::brightness, 7, std::nullopt));
    // Drops what the refused reset and the write published, so the 26 events counted below belong
    // to the second reset.
    events.clear();
    EXPECT_EQ(test::await(resetAll(ispTarget)), 26);
    const auto retrieved = events.of<PropertyRetrievedEvent>();
    ASSERT_EQ(retrieved.size(), 26u);
    for (const auto& e : retrieved) {
        // Each property is compared with its own default, and its name is printed to show which
        // one was left behind.
        EXPECT_EQ(e->property().value, e->property().defaultValue) << e->propertyId().name().toStdString();
        if (e->propertyId() == PropertyIdentifier(IspPropertyId::ehdrExposureMinNumber)) {
            // This maximum is checked by number because it is not the plain SDK range: it has been
            // lowered for this camera.
            EXPECT_EQ(e->property().max, 3);
        }
    }

    // In UVC mode each of the 11 properties is written back, exposure and white balance automatic.
    CameraPropertyControlTarget uvcTarget = ispTarget;
    // Only the mode differs. The session stays the same, so the camera need not be opened again.
    uvcTarget.isUvcMode = true;
    const PropertyOperationTarget uvc = PropertyOperationTarget::fromPropertyTarget(uvcTarget);
    // Set to 300 with flag 0, manual, so that the return to 156 and automatic is visible in both
    // parts.
    test::await(repository().setPropertyValue(uvc, UvcPropertyId::exposure, 300, 0));
    EXPECT_EQ(test::await(resetAll(uvcTarget)), 11);
    EXPECT_EQ(test::await(repository().getPropertyValue(uvc, UvcPropertyId::exposure)),
              (PropertyValue{156, PropertyMode::auto_}));
    // The events were last cleared before the ISP reset, so a total of 11 also shows that the ISP
    // reset published none of this type. It reports its properties as read again, while the UVC
    // reset reports each one as reset.
    EXPECT_EQ(events.of<PropertyResetEvent>().size(), 11u);
}

}  // namespace
}  // namespace zv
