/*
 * Runs the property repository, the use cases and the bulk reset service over HTTP against a
 * simulated camera. The fixture starts the simulator, puts its address and port into a control
 * target and derives the operation target from it. Tests change the simulator's state or plant a
 * fault, make a call, then compare the result with three records: the requests the camera
 * received, the events on the bus and the captured log. The simulator keeps its request list
 * across calls, so a test that counts requests clears it first.
 */
#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/services/property_bulk_reset_service.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"
#include "property_controls/property_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"

namespace zv {
namespace {

using test::failureOf;

// Gives "none" for a null pointer, so a call that unexpectedly succeeded shows up as a text
// mismatch.
QString bralixReasonOf(const std::exception_ptr& failure) {
    return failure ? errorText(failure) : QStringLiteral("none");
}

// The network path against a simulated Bralix camera on 127.0.0.2 (a free port).
class BralixPropertyTest : public ::testing::Test {
protected:
    // The overrides come before the first read of a provider, so what the container builds later
    // gets the recorder's bus and the stub.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        container.overrideWith(eventBusProvider, events.bus);
        // The network path never reaches the camera SDK.
        container.overrideWith(quorbelDeviceDatasourceProvider, std::shared_ptr<QuorbelDeviceDatasource>(
                                                                    std::make_shared<test::GatewayStub>()));

        controlTarget.cameraId = camera->address();
        controlTarget.displayName = QStringLiteral("bralix-01 (%1)").arg(camera->address());
        controlTarget.cameraType = CameraType::bralix;
        controlTarget.isConnected = true;
        controlTarget.supportsControls = true;
        controlTarget.bralixTarget = BralixPropertyTarget{camera->address(), camera->httpPort()};
        // Built last, because it is derived from the finished controlTarget. Use cases take
        // controlTarget, while the repository and the reset service take this one.
        target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    }

    // A reference into the simulator's live state: assigning to it changes what the camera answers
    // next. The name must be one the simulator has, since the result is dereferenced unchecked.
    bralixsim::ImageSetting& setting(const QString& name) { return *camera->state().setting(name); }
    PropertyRepository& repository() { return container.read(propertyRepositoryProvider); }

    test::BralixCameraRig rig;
    // Initialised from rig, so rig has to stay declared above it.
    bralixsim::SimCamera* camera = rig.camera();
    test::EventRecorder events;
    ProviderContainer container;
    CameraPropertyControlTarget controlTarget;
    PropertyOperationTarget target;
    test::LogCapture logs;
};

TEST_F(BralixPropertyTest, ReadsAndWritesImageSettings) {
    auto& repo = repository();
    setting("brightness").value = 4;
    const Property brightness = test::await(repo.getProperty(target, IspPropertyId::brightness));
    // The range is taken from the simulator rather than written out, so only the value 4 set above
    // is fixed here.
    const auto& expected = setting("brightness");
    EXPECT_EQ(brightness, (Property{IspPropertyId::brightness, 4, expected.min, expected.max, expected.step,
                                    expected.defaultValue, PropertyMode::manual}));
    EXPECT_EQ(test::await(repo.getPropertyValue(target, IspPropertyId::exposureMode)).mode,
              PropertyMode::auto_)
        << "an automatic exposure mode reports is_auto";

    // The last argument is a mode flag. It is passed on purpose, to show below that the request
    // body carries the value alone.
    test::await(repo.setPropertyValue(target, IspPropertyId::brightness, 6, 1));
    EXPECT_EQ(setting("brightness").value, 6);
    EXPECT_EQ(QString::fromUtf8(camera->requests().last().body), R"({"value":6})")
        << "the mode flag is not sent";
    EXPECT_TRUE(logs.find("Setting property value: brightness = 6").has_value());
    EXPECT_TRUE(logs.find("Getting property range: brightness").has_value());

    // The live readings answer the set values while the exposure is manual.
    setting("exposure_mode").value = 0;
    EXPECT_EQ(test::await(repo.getCurrentExposure(target)), setting("exposure_time").value);
    EXPECT_EQ(test::await(repo.getCurrentGain(target)), setting("exposure_gain").value);

    // Switching to manual keeps the live exposure and gain the automatic control had reached.
    setting("exposure_mode").value = 1;
    // Leaves only the requests of the mode switch in the list.
    camera->clearRequests();
    test::await(container.read(setExposureManualUseCaseProvider)(0, controlTarget));
    QStringList sequence;
    for (const auto& r : camera->requests()) {
        // Drops the plain reads of settings, whose number is not the point here. What stays is the
        // two live readings and the writes.
        if (r.method != "GET" || !r.rawPath.startsWith("/image/settings/"))
            sequence << QString::fromUtf8(r.rawPath + " " + r.body);
    }
    // Two live readings, one mode write and the two writes that carry the readings over.
    EXPECT_EQ(sequence.size(), 5) << sequence.join(" | ").toStdString();
    // The order matters: once the mode is manual, the live readings answer the set values, so they
    // have to be taken before the mode is written.
    EXPECT_EQ(sequence.mid(0, 3), (QStringList{"/image/current-exposure ", "/image/current-gain ",
                                               R"(/image/settings/exposure_mode {"value":0})"}));
    EXPECT_TRUE(sequence.value(3).startsWith("/image/settings/exposure_time {"));
    EXPECT_TRUE(sequence.value(4).startsWith("/image/settings/exposure_gain {"));
    EXPECT_EQ(setting("exposure_mode").value, 0);
}

TEST_F(BralixPropertyTest, CameraAnswersBecomePropertyErrors) {
    auto& repo = repository();
    // With the maximum lowered to 48, a write of 50 is stored as 48. The repository compares the
    // value it gets back with the one it sent and fails instead of accepting the clamped one.
    camera->state().clampWrites = true;
    setting("brightness").max = 48;
    setting("brightness").min = 0;
    const auto mismatch =
        failureOf(repo.setPropertyValue(target, IspPropertyId::brightness, 50, std::nullopt));
    EXPECT_TRUE(test::as<PropertyValidationException>(mismatch).has_value());
    EXPECT_EQ(bralixReasonOf(mismatch), "Value mismatch: expected 50, got 48");

    // ehdr_mode has its own exception type, so a caller can tell a missing feature from a failed
    // request.
    const auto unsupported = failureOf(repo.getPropertyRange(target, IspPropertyId::ehdrMode));
    EXPECT_TRUE(test::as<PropertyUnsupportedException>(unsupported).has_value());
    EXPECT_EQ(bralixReasonOf(unsupported), "Bralix property ehdr_mode is not supported");

    // A range answer that is well-formed JSON but has no default value. It must be refused as a
    // whole, not filled in with a guess.
    bralixsim::HttpFault noDefault;
    noDefault.body = R"({"name": "contrast", "supported": true, "min": 0, "max": 10, "step": 1})";
    camera->setFault("GET /image/settings/{name}/range", noDefault);
    const auto incomplete = failureOf(repo.getPropertyRange(target, IspPropertyId::contrast));
    EXPECT_TRUE(test::as<PropertyRemoteException>(incomplete).has_value());
    EXPECT_EQ(bralixReasonOf(incomplete),
              "Failed to get property range: FormatException: Invalid ISP range response for contrast");
    // The same text also goes to the log, as a warning and not as an error.
    const auto warning =
        logs.find("Failed to get property range: FormatException: Invalid ISP range response for contrast");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->tag, "BralixStrategy");
    EXPECT_EQ(warning->level, LogLevel::warning);

    // Here the HTTP status itself is the failure. Only the start of the text is compared, as the
    // rest comes from the transport.
    bralixsim::HttpFault down;
    down.status = 500;
    camera->setFault("GET /image/current-gain", down);
    const auto failedGain = failureOf(repo.getCurrentGain(target));
    EXPECT_TRUE(test::as<PropertyRemoteException>(failedGain).has_value());
    EXPECT_TRUE(bralixReasonOf(failedGain).startsWith("Failed to get current gain: "))
        << bralixReasonOf(failedGain).toStdString();

    // A UVC identifier is refused by its type; no fault is set for it.
    EXPECT_EQ(bralixReasonOf(failureOf(repo.getPropertyValue(target, UvcPropertyId::gain))),
              "Bralix cameras only support ISP properties");
}

TEST_F(BralixPropertyTest, DefaultIsOneResetRequestThenEverySettingReadAgain) {
    // Moved off its default so that the reset has a visible effect.
    setting("brightness").value = 9;
    camera->clearRequests();
    const int count = test::await(container.read(resetPropertyControlsUseCaseProvider)(controlTarget));
    EXPECT_EQ(count, 21);
    EXPECT_EQ(camera->requestsFor("POST /image/settings/reset").size(), 1);
    EXPECT_EQ(camera->requests().first().route, "POST /image/settings/reset");
    // 1 reset plus a value and a range for each of the 21 settings makes 43 requests. The check on
    // the first request above puts the reset ahead of all the reads, so these return the values
    // after it.
    EXPECT_EQ(camera->requests().size(), 1 + 2 * 21) << "value and range of each setting";
    EXPECT_EQ(setting("brightness").value, setting("brightness").defaultValue);
    // One event per setting that was read again, matching the count the use case returned.
    EXPECT_EQ(events.of<PropertyRetrievedEvent>().size(), 21u);

    // Planted only after the successful reset. The service is called directly this time, so the
    // failure is seen as it leaves the service.
    bralixsim::HttpFault refused;
    refused.status = 500;
    camera->setFault("POST /image/settings/reset", refused);
    const auto failure =
        failureOf(container.read(propertyBulkResetServiceProvider).resetIspProperties(target));
    EXPECT_TRUE(test::as<PropertyRemoteException>(failure).has_value());
    EXPECT_TRUE(bralixReasonOf(failure).startsWith("Failed to reset Bralix ISP settings: "))
        << bralixReasonOf(failure).toStdString();
}

TEST_F(BralixPropertyTest, ATargetWithoutEndpointFailsBeforeAnyRequest) {
    // A copy that differs only in the missing endpoint, so the endpoint alone explains the
    // failure.
    PropertyOperationTarget noEndpoint = target;
    noEndpoint.bralixTarget.reset();
    camera->clearRequests();
    const QString expected =
        QStringLiteral("Bralix property target %1 is missing endpoint data.").arg(camera->address());
    // A property read, a live reading and a bulk reset take different ways to the camera, yet all
    // three must give the same error text.
    const auto read = failureOf(repository().getPropertyValue(noEndpoint, IspPropertyId::brightness));
    EXPECT_TRUE(test::as<PropertyTargetUnavailableException>(read).has_value());
    EXPECT_EQ(bralixReasonOf(read), expected);
    EXPECT_EQ(bralixReasonOf(failureOf(repository().getCurrentExposure(noEndpoint))), expected);
    EXPECT_EQ(bralixReasonOf(
                  failureOf(container.read(propertyBulkResetServiceProvider).resetIspProperties(noEndpoint))),
              expected);
    // Gives a request that was sent late the chance to arrive before the list is checked for being
    // empty.
    test::settle();
    EXPECT_TRUE(camera->requests().isEmpty());
}

}  // namespace
}  // namespace zv
