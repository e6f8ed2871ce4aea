/*
 * Checks the use cases that read, write, reset and refresh camera properties or change exposure
 * and white balance modes, against a scripted repository. The tests await a use case, then compare
 * the repository's call log, the published events and the log entries, so the order of camera
 * calls is part of what is fixed here. A failing single operation throws and publishes one failure
 * event, the property-by-property reset counts failures and throws at the end, and the refresh
 * just returns a lower count. Properties not put in the table read as 5 in the range 0 to 10.
 */
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_white_balance_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_property_value_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_white_balance_mode_usecase.h"
#include "property_controls/property_test_support.h"
#include "support/log_capture.h"

namespace zv {
namespace {

using test::failureOf;

// Builds a connected local USB camera that supports controls, so a test changes only the field it
// wants to differ. The second capability flag decides whether the EHDR properties are included.
CameraPropertyControlTarget controlTarget(const QString& name, bool uvcMode,
                                          CameraPropertyCapabilities capabilities) {
    CameraPropertyControlTarget t;
    t.cameraId = QStringLiteral("/dev/video6");
    t.displayName = name;
    t.cameraType = CameraType::local;
    t.isUvcMode = uvcMode;
    t.isConnected = true;
    t.supportsControls = true;
    t.capabilities = capabilities;
    t.localTarget = LocalCameraPropertyTarget{QStringLiteral("/dev/video6"), name, ZnCameraInterfaceType::usb,
                                              QStringLiteral("main-/dev/video6")};
    return t;
}

// Starts in ISP mode; a test that needs UVC changes controlMode on the result. The clamp test
// depends on the sensor in the default device name.
PropertyOperationTarget operationTarget(const QString& deviceName = QStringLiteral("HZB-AR0822-C")) {
    return PropertyOperationTarget::fromPropertyTarget(controlTarget(deviceName, false, {true, true}));
}

// Gives "none" for a null pointer, so a table of cases can hold success and error texts in the
// same column.
QString reasonOf(const std::exception_ptr& failure) {
    return failure ? errorText(failure) : QStringLiteral("none");
}

// Members are built in declaration order, and the use cases are constructed from the members above
// them: repository and events must come first, get before refresh, and resetAll after reset,
// refresh and bulk. Each test gets a new fixture, so no calls or scripted failures carry over.
class PropertyUseCaseTest : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedRepository> repository = std::make_shared<test::ScriptedRepository>();
    test::EventRecorder events;
    GetPropertyUseCase get{*repository, *events.bus};
    SetPropertyValueUseCase set{*repository, *events.bus};
    ResetPropertyUseCase reset{*repository, *events.bus};
    RefreshPropertyControlsUseCase refresh{get};
    test::RecordingBulkReset bulk;
    ResetPropertyControlsUseCase resetAll{reset, refresh, bulk};
    test::LogCapture logs;
};

TEST_F(PropertyUseCaseTest, TheAr0822ClampAppliesOnlyToItsEhdrExposureNumberInIspMode) {
    const PropertyIdentifier id = IspPropertyId::ehdrExposureMinNumber;
    // The raw reading is value 6, range 0 to 8, default 5. The clamp cuts the maximum to 3 and
    // lowers the value and default with it, as 6 and 5 would otherwise lie outside 0 to 3.
    repository->put(Property{id, 6, 0, 8, 1, 5, PropertyMode::manual});
    const Property read = test::await(get(id, operationTarget()));
    EXPECT_EQ(read, (Property{id, 3, 0, 3, 1, 3, PropertyMode::manual}));
    ASSERT_EQ(events.of<PropertyRetrievedEvent>().size(), 1u);
    EXPECT_EQ(events.of<PropertyRetrievedEvent>()[0]->property(), read);

    // Writing checks against the clamped range even when handed the raw reading.
    const auto refused = failureOf(set(repository->propertyFor(id), id, operationTarget(), 4));
    // 4 fits the raw range 0 to 8, and propertyFor returns the entry unclamped, so the limit of 3
    // has to come from the use case itself.
    EXPECT_EQ(reasonOf(refused), "Value 4 is out of range [0-3] for property ehdrExposureMinNumber");
    EXPECT_FALSE(repository->calls.contains("set(ehdrExposureMinNumber=4,flag=none)"));

    // Other sensors, other properties and UVC mode read as the camera reports.
    struct Case {
        const char* what;
        PropertyIdentifier id;
        PropertyOperationTarget target;
    };
    PropertyOperationTarget uvcMode = operationTarget();
    uvcMode.controlMode = ControlMode::uvc;
    const std::vector<Case> unchanged{
        {"another sensor", id, operationTarget("HZC-AR0234-C")},
        {"another property", IspPropertyId::ehdrExposureMaxNumber, operationTarget()},
        {"UVC mode", id, uvcMode}};
    for (const Case& c : unchanged) {
        repository->put(Property{c.id, 6, 0, 8, 1, 5, PropertyMode::manual});
        EXPECT_EQ(test::await(get(c.id, c.target)).max, 8) << c.what;
    }
}

// The property is handed over directly, so no read is expected: a write that passes leaves exactly
// one set call in the log and a refused one leaves none.
TEST_F(PropertyUseCaseTest, WritesAreCheckedAgainstRangeAndStepBeforeAnythingIsSent) {
    const PropertyIdentifier id = IspPropertyId::brightness;
    struct Case {
        std::optional<int> min;
        std::optional<int> max;
        std::optional<int> step;
        int value;
        QString expected;  // "none" when the write goes out
    };
    // Steps are counted from the minimum, not from zero: with step 2, value 7 fails from 0 because
    // 7 is odd, and passes from 1 because 7 - 1 = 6. A zero, negative or absent step turns the
    // alignment check off. A missing minimum refuses the write, since there is no range to check
    // against.
    const std::vector<Case> cases{
        {0, 10, 2, 7, "Value 7 does not align with step size 2 for property brightness"},
        {1, 10, 2, 7, "none"},
        {0, 10, 0, 7, "none"},
        {0, 10, -3, 7, "none"},
        {0, 10, std::nullopt, 7, "none"},
        {0, 10, 1, 11, "Value 11 is out of range [0-10] for property brightness"},
        {0, 10, 1, -1, "Value -1 is out of range [0-10] for property brightness"},
        {std::nullopt, 10, 1, 3, "Cannot validate brightness: missing min/max range data"},
    };
    for (const Case& c : cases) {
        repository->calls.clear();
        events.clear();
        const Property current{id, 4, c.min, c.max, c.step, 4, PropertyMode::manual};
        const auto failure = failureOf(set(current, id, operationTarget(), c.value));
        EXPECT_EQ(reasonOf(failure), c.expected) << c.value;
        const auto failed = events.of<PropertyOperationFailedEvent>();
        const auto changed = events.of<PropertyValueChangedEvent>();
        if (c.expected == "none") {
            EXPECT_EQ(repository->calls,
                      QStringList{QStringLiteral("set(brightness=%1,flag=none)").arg(c.value)});
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0]->value(), c.value);
            EXPECT_EQ(changed[0]->source(), PropertyChangeSource::userSet);
            EXPECT_TRUE(failed.empty());
        } else {
            EXPECT_TRUE(test::as<PropertyValidationException>(failure).has_value());
            EXPECT_TRUE(repository->calls.isEmpty());
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0]->operation(), "set property value");
            EXPECT_EQ(failed[0]->reason(), c.expected);
            EXPECT_TRUE(changed.empty());
        }
    }
}

// Three use cases fail on the same identifier, and the total of three events shows that none
// announces twice. The reset reads the property too, yet its failure appears only as "reset
// property", without an extra "get property".
TEST_F(PropertyUseCaseTest, EachFailingSinglePropertyOperationAnnouncesExactlyOneFailure) {
    const PropertyIdentifier id = UvcPropertyId::gain;
    repository->put(Property{id, 4, 0, 10, 1, std::nullopt, PropertyMode::manual});
    const auto incomplete = failureOf(get(id, operationTarget()));
    EXPECT_EQ(reasonOf(incomplete),
              "Property gain has incomplete data: " + repository->propertyFor(id).toString());
    const auto noDefault = failureOf(reset.resetProperty(id, operationTarget()));
    EXPECT_EQ(reasonOf(noDefault), "Cannot reset gain: missing default value");
    EXPECT_TRUE(
        logs.find("Failed to reset property gain: Cannot reset gain: missing default value").has_value());

    // With the entry gone, propertyFor gives the fallback range 0 to 10. Value 3 then passes the
    // checks, so the failure comes from the repository's write and its text reaches the caller
    // unchanged.
    repository->properties.erase(id);
    repository->failing = {id};
    const auto failedWrite = failureOf(set(repository->propertyFor(id), id, operationTarget(), 3));
    EXPECT_EQ(reasonOf(failedWrite), "boom gain");

    const auto failed = events.of<PropertyOperationFailedEvent>();
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0]->operation(), "get property");
    EXPECT_EQ(failed[1]->operation(), "reset property");
    EXPECT_EQ(failed[2]->operation(), "set property value");
    EXPECT_EQ(failed[2]->reason(), "boom gain");
    EXPECT_TRUE(events.of<PropertyRetrievedEvent>().empty());
    EXPECT_TRUE(events.of<PropertyResetEvent>().empty());
}

TEST_F(PropertyUseCaseTest, ResettingOnePropertyWritesItsDefaultWithTheRequestedMode) {
    const PropertyIdentifier id = UvcPropertyId::whiteBalance;
    repository->put(Property{id, 4600, 2800, 6500, 100, 5000, PropertyMode::manual});
    // The requested mode decides the flag: auto_ sends flag=1, no mode sends flag=none. The result
    // is put together from the reading, the default and the mode, not read again: it says 5000
    // while the table still holds 4600, and no get follows the set.
    const Property automatic = test::await(reset(id, operationTarget(), PropertyMode::auto_));
    EXPECT_EQ(automatic, (Property{id, 5000, 2800, 6500, 100, 5000, PropertyMode::auto_}));
    const Property keptMode = test::await(reset.resetProperty(id, operationTarget()));
    // Still manual, because the first reset's write left the table as it was.
    EXPECT_EQ(keptMode.mode, PropertyMode::manual);
    EXPECT_EQ(repository->calls, (QStringList{"get(whiteBalance)", "set(whiteBalance=5000,flag=1)",
                                              "get(whiteBalance)", "set(whiteBalance=5000,flag=none)"}));
    const auto resets = events.of<PropertyResetEvent>();
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0]->property(), automatic);
    EXPECT_EQ(logs.withMessage("Successfully reset property whiteBalance").size(), 2u);
}

// ISP defaults go through one bulk call, so a set call in the log would mean single properties
// were being written as well. The returned count is that of the reads afterwards: 21 without EHDR,
// 26 with its five extra properties.
TEST_F(PropertyUseCaseTest, DefaultOnAnIspCameraIsOneBulkResetThenEveryPropertyReadAgain) {
    for (const bool ehdr : {false, true}) {
        repository->calls.clear();
        bulk.calls.clear();
        const int count = test::await(resetAll(controlTarget("HZB-AR0822-C", false, {true, ehdr})));
        EXPECT_EQ(count, ehdr ? 26 : 21);
        EXPECT_EQ(bulk.calls, QStringList{"resetIspProperties(/dev/video6)"});
        EXPECT_EQ(repository->calls.size(), ehdr ? 26 : 21);
        EXPECT_TRUE(repository->calls.filter("set(").isEmpty());
    }
    const auto entry = logs.find("Resetting property controls for HZB-AR0822-C");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->value("controlMode"), QVariant("isp"));
}

TEST_F(PropertyUseCaseTest, DefaultOnAUvcCameraResetsEachPropertyInSetOrderAndCountsFailures) {
    const int count = test::await(resetAll(controlTarget("HZC-AR0234-C", true, {true, false})));
    EXPECT_EQ(count, 11);
    EXPECT_TRUE(bulk.calls.isEmpty());
    // Each default is the fallback 5. The white balance and exposure pairs go out with flag=1,
    // which is what auto_ produced in the single reset, and the other seven with flag=0. The list
    // comparison fixes the order too.
    EXPECT_EQ(repository->calls.filter("set("),
              (QStringList{"set(brightness=5,flag=0)", "set(contrast=5,flag=0)", "set(saturation=5,flag=0)",
                           "set(sharpness=5,flag=0)", "set(gamma=5,flag=0)", "set(whiteBalanceMode=5,flag=1)",
                           "set(whiteBalance=5,flag=1)", "set(backlightCompensation=5,flag=0)",
                           "set(exposureMode=5,flag=1)", "set(exposure=5,flag=1)", "set(gain=5,flag=0)"}));
    EXPECT_TRUE(logs.find("Reset property controls for HZC-AR0234-C").has_value());

    repository->calls.clear();
    // Both fail at the read that precedes the write, so their set calls are not logged: 11 - 2 =
    // 9. The exception comes after the loop, which is how gain, last in the set, is counted along
    // with contrast.
    repository->failing = {UvcPropertyId::contrast, UvcPropertyId::gain};
    const auto failure = failureOf(resetAll(controlTarget("HZC-AR0234-C", true, {true, false})));
    EXPECT_TRUE(test::as<PropertyBulkOperationException>(failure).has_value());
    EXPECT_EQ(reasonOf(failure), "Failed to reset 2/11 properties.");
    EXPECT_EQ(repository->calls.filter("set(").size(), 9) << "the loop goes on past a failure";
    EXPECT_EQ(logs.withMessage("Failed to reset property contrast").size(), 1u);

    CameraPropertyControlTarget offline = controlTarget("Gone cam", true, {true, false});
    // Refused before the loop: the scripted failures are still in place, yet the message is about
    // availability and holds no tally.
    offline.isConnected = false;
    EXPECT_EQ(reasonOf(failureOf(resetAll(offline))), "Property controls are unavailable for Gone cam.");
}

// A failed read publishes its own failure event; the refresh turns the error into a log entry and
// a lower count instead of passing it on.
TEST_F(PropertyUseCaseTest, ARefreshReadsEverythingAtOnceAndNeverFails) {
    const CameraPropertyControlTarget target = controlTarget("HZC-AR0234-C", false, {true, false});
    EXPECT_EQ(test::await(refresh(target)), 21);

    repository->failing.clear();
    for (const auto& id : PropertyControlPropertySetResolver::ispPropertiesWithoutEhdr())
        repository->failing.insert(id);
    events.clear();
    EXPECT_EQ(test::await(refresh(target)), 0);
    EXPECT_EQ(events.of<PropertyOperationFailedEvent>().size(), 21u);
    EXPECT_EQ(logs.withPrefix("Failed to refresh property ").size(), 21u);
    const auto summary = logs.withMessage("Refreshed property controls");
    // One summary per refresh so far, so index 1 is the run in which everything failed.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[1].value("successCount"), QVariant(0));
    EXPECT_EQ(summary[1].value("totalCount"), QVariant(21));

    CameraPropertyControlTarget noControls = target;
    // A target without controls gives a quiet 0 and no camera calls, where the full reset throws
    // for a disconnected one.
    noControls.supportsControls = false;
    repository->calls.clear();
    EXPECT_EQ(test::await(refresh(noControls)), 0);
    EXPECT_TRUE(repository->calls.isEmpty());
}

// Mode 0 reads the live exposure and gain before it writes the mode, while the automatic control
// is still in charge; later they might no longer be what it reached. Both are then written as
// manual values, 15000 and 9. 15000 goes out although the fallback range ends at 10, so these
// writes are not held to the range check of the single property write.
TEST_F(PropertyUseCaseTest, ManualIspExposureKeepsWhatTheAutomaticControlReached) {
    SetIspExposureModeUseCase change(*repository, *events.bus);
    test::await(change(0, controlTarget("HZB-AR0822-C", false, {true, true})));
    EXPECT_EQ(repository->calls,
              (QStringList{"exposure", "gain", "set(exposureMode=0,flag=none)", "get(exposureMode)",
                           "set(exposureTime=15000,flag=none)", "get(exposureTime)",
                           "set(exposureGain=9,flag=none)", "get(exposureGain)"}));
    EXPECT_EQ(events.of<PropertyValueChangedEvent>().size(), 3u);

    // The automatic modes write their mode and re-read their properties.
    repository->calls.clear();
    test::await(change(2, controlTarget("HZB-AR0822-C", false, {true, true})));
    EXPECT_EQ(repository->calls, (QStringList{"set(exposureMode=2,flag=none)", "get(exposureMode)",
                                              "get(exposureTime)", "get(exposureGain)"}));

    // An unknown mode is an argument error: nothing written, nothing announced.
    repository->calls.clear();
    // The mode changes above left events behind, and of<BaseEvent>() matches every type, so the
    // list must be emptied before the final check.
    events.clear();
    const auto invalid = failureOf(change(3, controlTarget("HZB-AR0822-C", false, {true, true})));
    EXPECT_EQ(reasonOf(invalid), "Invalid argument(s): Invalid exposure mode: 3");
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_TRUE(events.of<BaseEvent>().empty());
}

TEST_F(PropertyUseCaseTest, AModeChangeStopsAtItsFirstFailedStepWithOneAnnouncement) {
    struct Case {
        const char* what;
        // A function and not a ready task, so the use case starts inside the loop, after its
        // failure is scripted. The lambdas capture locals by reference and must not outlive this
        // test.
        std::function<QCoro::Task<void>()> run;
        std::set<PropertyIdentifier> failing;
        QString operation;
        QStringList calls;
        QString tag;
    };
    const auto uvc = controlTarget("HZC-AR0234-C", true, {true, false});
    const auto isp = controlTarget("HZC-AR0234-C", false, {true, false});
    SetUvcExposureModeUseCase uvcExposure(*repository, *events.bus);
    SetUvcWhiteBalanceModeUseCase uvcWhiteBalance(*repository, *events.bus);
    SetIspWhiteBalanceModeUseCase ispWhiteBalance(*repository, *events.bus);
    SetIspExposureModeUseCase ispExposure(*repository, *events.bus);
    // On UVC the mode travels as the flag of a value write: mode 1 reads exposure, writes the same
    // 5 back with flag=1, then goes on to gain, which fails at its value read, so no gain write is
    // logged. The closing re-reads count as one step: get(exposureMaxTime) is still logged after
    // the failing exposureMinTime. The operation text tells a failed "set" step from a failed
    // "refresh" step.
    const std::vector<Case> cases{
        {"UVC exposure, gain write fails",
         [&] { return uvcExposure(1, uvc); },
         {UvcPropertyId::gain},
         "set UVC exposure mode",
         {"value(exposure)", "set(exposure=5,flag=1)", "get(exposure)", "value(gain)"},
         "SetUvcExposureModeUseCase"},
        {"UVC white balance, re-read fails",
         [&] { return uvcWhiteBalance(0, uvc); },
         {UvcPropertyId::whiteBalanceMode},
         "refresh UVC white balance mode",
         {"value(whiteBalance)", "set(whiteBalance=5,flag=0)", "get(whiteBalance)", "get(whiteBalanceMode)",
          "get(whiteBalance)"},
         "SetUvcWhiteBalanceModeUseCase"},
        {"ISP white balance, mode write fails",
         [&] { return ispWhiteBalance(1, isp); },
         {IspPropertyId::whiteBalanceMode},
         "set white balance mode",
         {"set(whiteBalanceMode=1,flag=none)"},
         "SetWhiteBalanceModeUseCase"},
        {"ISP auto exposure, one re-read fails",
         [&] { return ispExposure(1, isp); },
         {IspPropertyId::exposureMinTime},
         "refresh auto properties",
         {"set(exposureMode=1,flag=none)", "get(exposureMode)", "get(exposureTime)", "get(exposureMinTime)",
          "get(exposureMaxTime)"},
         "SetExposureModeUseCase"},
    };
    for (const Case& c : cases) {
        repository->calls.clear();
        repository->failing = c.failing;
        events.clear();
        logs.clear();
        const auto failure = failureOf(c.run());
        // Each case scripts one failing identifier, so begin() names the one whose error must
        // surface.
        EXPECT_EQ(reasonOf(failure), "boom " + c.failing.begin()->name()) << c.what;
        EXPECT_EQ(repository->calls, c.calls) << c.what;
        const auto failed = events.of<PropertyOperationFailedEvent>();
        ASSERT_EQ(failed.size(), 1u) << c.what;
        EXPECT_EQ(failed[0]->operation(), c.operation) << c.what;
        const auto warning = logs.find(c.operation + " failed: boom " + c.failing.begin()->name());
        ASSERT_TRUE(warning.has_value()) << c.what;
        // The tag is compared as text; for the ISP use cases it lacks the "Isp" of the class name.
        EXPECT_EQ(warning->tag, c.tag);
    }
}

}  // namespace
}  // namespace zv
