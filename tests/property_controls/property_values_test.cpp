/*
 * Checks the value types behind the property controls: the mode enums, the property record, the
 * target an operation goes to, and the two records built from SDK answers. Small builders make a
 * filled baseline object, and the tests vary parts of it to show what each part decides. The
 * conversions go from loose input, such as a string, a flag, a control target or a map, to a
 * strict record. Where input has to be refused, the exact exception text is compared, so rewording
 * a message breaks these tests.
 */
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/property_controls/data/dto/sdk_property_range_dto.h"
#include "features/property_controls/data/dto/sdk_property_value_dto.h"
#include "features/property_controls/data/exceptions/sdk_data_format_exception.h"
#include "features/property_controls/domain/entities/control_mode.h"
#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {
namespace {

TEST(ControlModeTest, TextFormsAndCaseInsensitiveParsing) {
    EXPECT_EQ(controlModeText(ControlMode::uvc), "UVC");
    EXPECT_EQ(controlModeText(ControlMode::isp), "ISP");
    EXPECT_EQ(controlModeName(ControlMode::uvc), "uvc");
    EXPECT_EQ(controlModeFromString("UVC"), ControlMode::uvc);
    EXPECT_EQ(controlModeFromString("Isp"), ControlMode::isp);
    EXPECT_EQ(controlModeFromString("isp"), ControlMode::isp);
    // Parsing ignores letter case but does not trim, so " uvc" is refused like an unknown word,
    // and an empty string does not fall back to a default mode. ADD_FAILURE records the problem
    // without leaving the loop, so the remaining inputs are still tried.
    for (const char* refused : {"hdr", "", " uvc"}) {
        try {
            controlModeFromString(refused);
            ADD_FAILURE() << refused << " accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.toText(), QStringLiteral("Invalid argument(s): Invalid control mode: ") + refused);
        }
    }
}

TEST(PropertyModeTest, FlagsMapBackWithOnlyOneMeaningAuto) {
    EXPECT_EQ(propertyModeFlag(PropertyMode::auto_), 1);
    EXPECT_EQ(propertyModeFlag(PropertyMode::manual), 0);
    EXPECT_EQ(propertyModeFromFlag(1), PropertyMode::auto_);
    // Auto is not a "non-zero" test: 2, -1 and 8 read as manual just as 0 does.
    for (int flag : {0, 2, -1, 8}) EXPECT_EQ(propertyModeFromFlag(flag), PropertyMode::manual) << flag;
    EXPECT_EQ(propertyModeText(PropertyMode::auto_), "PropertyMode.auto");
}

// Fixes the range at 0 to 255, step 1 and default 16, so that a test result depends only on the
// value and mode passed in. The fields are given by position, so reordering the members of
// Property would change what these numbers mean.
Property gain(std::optional<int> value, std::optional<PropertyMode> mode) {
    return Property{IspPropertyId::exposureGain, value, 0, 255, 1, 16, mode};
}

TEST(PropertyTest, EditableOnlyInManualModeWithTheValueInRange) {
    struct Case {
        Property property;
        bool editable;
    };
    // Both ends of the range are inclusive: 0 and 255 are editable, -1 and 256 are not. A value in
    // range is still not enough when the mode is auto or absent, and manual mode is not enough
    // when the value is absent.
    const std::vector<Case> cases{
        {gain(256, PropertyMode::manual), false},
        {gain(255, PropertyMode::manual), true},
        {gain(0, PropertyMode::manual), true},
        {gain(-1, PropertyMode::manual), false},
        {gain(255, PropertyMode::auto_), false},
        {gain(10, std::nullopt), false},
        {gain(std::nullopt, PropertyMode::manual), false},
        // The placeholder of a hardware-controlled property.
        {Property{UvcPropertyId::iris, {}, {}, {}, {}, {}, PropertyMode::manual}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.property.isEditable(), c.editable) << c.property.toString().toStdString();
}

TEST(PropertyTest, CopyWithReplacesOnlyTheGivenFields) {
    const Property p = gain(40, PropertyMode::auto_);
    EXPECT_EQ(p.copyWith({}), p);
    // Fields left out of the braces keep p's values, here min 0, step 1 and default 16. Designated
    // initializers must follow the order in which the fields are declared.
    const Property q = p.copyWith({.value = 7, .max = 100, .mode = PropertyMode::manual});
    EXPECT_EQ(q, (Property{IspPropertyId::exposureGain, 7, 0, 100, 1, 16, PropertyMode::manual}));
    EXPECT_EQ(p.copyWith({.defaultValue = 3}).defaultValue, 3);
    EXPECT_NE(p, p.copyWith({.value = 41}));
    EXPECT_TRUE(p.isComplete());
    // A property holding nothing but its identifier counts as incomplete, while p above, with
    // every field set, is complete.
    EXPECT_FALSE((Property{UvcPropertyId::hue}).isComplete());
}

TEST(PropertyTest, TextForms) {
    EXPECT_EQ(gain(40, PropertyMode::manual).toString(),
              "Property(id: IspPropertyId.exposureGain, value: 40, range: [0-255:1], default: 16, mode: "
              "PropertyMode.manual)");
    // Absent numbers are written as null inside the fixed layout instead of being dropped, so the
    // text keeps the same shape for any property.
    EXPECT_EQ((Property{UvcPropertyId::focus, {}, {}, {}, {}, {}, PropertyMode::manual}).toString(),
              "Property(id: UvcPropertyId.focus, value: null, range: [null-null:null], default: null, mode: "
              "PropertyMode.manual)");
    EXPECT_EQ((PropertyValue{5, PropertyMode::auto_}).toString(),
              "PropertyValue(value: 5, mode: PropertyMode.auto)");
    EXPECT_EQ((PropertyValue{5}).toString(), "PropertyValue(value: 5, mode: null)");
    EXPECT_EQ((PropertyRange{0, 255, 1, 128}).toString(),
              "PropertyRange(min: 0, max: 255, step: 1, default: 128)");
}

// The flag is the one thing that varies, because it decides between UVC and ISP when a local
// target is converted.
CameraPropertyControlTarget localControlTarget(bool uvcMode) {
    CameraPropertyControlTarget t;
    t.cameraId = "/dev/video2";
    t.displayName = "Zantri USB Cam";
    t.cameraType = CameraType::local;
    t.isUvcMode = uvcMode;
    t.isConnected = true;
    t.supportsControls = true;
    t.localTarget =
        LocalCameraPropertyTarget{"/dev/video2", "ZC-U20", ZnCameraInterfaceType::usb, "session-7"};
    return t;
}

// Leaves localTarget empty and isUvcMode untouched, so a test that needs either on a network
// camera has to set it itself.
CameraPropertyControlTarget networkControlTarget() {
    CameraPropertyControlTarget t;
    t.cameraId = "127.0.0.1";
    t.displayName = "bralix-01 (127.0.0.1)";
    t.cameraType = CameraType::bralix;
    t.isConnected = true;
    t.supportsControls = true;
    t.bralixTarget = BralixPropertyTarget{"127.0.0.1", 8080};
    return t;
}

TEST(PropertyOperationTargetTest, ConvertsLocalAndNetworkControlTargets) {
    const auto uvc = PropertyOperationTarget::fromPropertyTarget(localControlTarget(true));
    EXPECT_EQ(uvc, (PropertyOperationTarget{"/dev/video2", "Zantri USB Cam", CameraType::local, "/dev/video2",
                                            "ZC-U20", "session-7", ControlMode::uvc, std::nullopt}));
    EXPECT_EQ(PropertyOperationTarget::fromPropertyTarget(localControlTarget(false)).controlMode,
              ControlMode::isp);

    const auto net = PropertyOperationTarget::fromPropertyTarget(networkControlTarget());
    // The three local fields stay empty for a network camera and the endpoint takes their place; a
    // local target is the mirror image, with the endpoint empty.
    EXPECT_EQ(net, (PropertyOperationTarget{"127.0.0.1", "bralix-01 (127.0.0.1)", CameraType::bralix,
                                            std::nullopt, std::nullopt, std::nullopt, ControlMode::isp,
                                            BralixPropertyTarget{"127.0.0.1", 8080}}));
    // Never UVC on the network, whatever the control target says.
    auto uvcFlagged = networkControlTarget();
    uvcFlagged.isUvcMode = true;
    EXPECT_EQ(PropertyOperationTarget::fromPropertyTarget(uvcFlagged).controlMode, ControlMode::isp);
}

TEST(PropertyOperationTargetTest, IncompleteControlTargetsCannotConvert) {
    auto noEndpoint = networkControlTarget();
    noEndpoint.bralixTarget.reset();
    auto noLocal = localControlTarget(true);
    noLocal.localTarget.reset();
    // A network camera carrying only a local part is as incomplete.
    auto swapped = networkControlTarget();
    swapped.bralixTarget.reset();
    // Having some target part is not enough; it has to be the part that matches cameraType.
    swapped.localTarget = localControlTarget(false).localTarget;
    for (const auto& t : {noEndpoint, noLocal, swapped}) {
        try {
            PropertyOperationTarget::fromPropertyTarget(t);
            ADD_FAILURE() << t.cameraId.toStdString() << " converted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.toText(), "Bad state: Property target " + t.cameraId + " is incomplete.");
        }
    }
}

TEST(PropertyOperationTargetTest, TargetsDifferingOnlyInSessionDiffer) {
    const auto a = PropertyOperationTarget::fromPropertyTarget(localControlTarget(true));
    auto b = a;
    EXPECT_EQ(a, b);
    // The session id takes part in equality, so a target kept from one session does not match the
    // same device in another.
    b.sessionId = "session-8";
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(SdkPropertyRecordTest, AnswersBecomeRecordsOrAFormatErrorNamingWhatIsMissing) {
    // The answer's key is "flag", but the record exposes it as modeFlag, in its text as well as in
    // its map. The two names are not interchangeable.
    const SdkPropertyValueDto value = SdkPropertyValueDto::fromSdkResponse({{"value", 5}, {"flag", 1}});
    EXPECT_EQ(value.toString(), "SdkPropertyValueDto(value: 5, modeFlag: 1)");
    EXPECT_EQ(value.toMap(), (QVariantMap{{"value", 5}, {"modeFlag", 1}}));
    const SdkPropertyRangeDto range =
        SdkPropertyRangeDto::fromSdkResponse({{"min", 0}, {"max", 255}, {"step", 1}, {"default", 128}});
    EXPECT_EQ(range.toString(), "SdkPropertyRangeDto(min: 0, max: 255, step: 1, default: 128)");

    try {
        SdkPropertyValueDto::fromSdkResponse({});
        ADD_FAILURE() << "an empty answer is no value";
    } catch (const SdkDataFormatException& e) {
        EXPECT_EQ(e.toText(),
                  "SdkDataFormatException: SDK returned invalid property value data\n"
                  "Operation: SdkPropertyValueDto.fromSdkResponse\n"
                  "Missing fields: value, flag\n"
                  "Actual data received: {}");
    }
    try {
        // QVariantMap iterates in key order, so the data in the message reads max, min, step
        // however the entries are listed here. The entries that are present are still reported
        // beside the missing one.
        SdkPropertyRangeDto::fromSdkResponse({{"max", 9}, {"min", 1}, {"step", 1}});
        ADD_FAILURE() << "a range without default is incomplete";
    } catch (const SdkDataFormatException& e) {
        EXPECT_EQ(e.missingFields(), QStringList{"default"});
        EXPECT_EQ(e.toText(),
                  "SdkDataFormatException: SDK returned invalid property range data\n"
                  "Operation: SdkPropertyRangeDto.fromSdkResponse\n"
                  "Missing fields: default\n"
                  "Actual data received: {max: 9, min: 1, step: 1}");
    }
}

}  // namespace
}  // namespace zv
