/*
 * Pins down the value semantics of the main camera state and the small types around it: what
 * copyWith keeps, replaces or clears, and which differences make two objects unequal. The helpers
 * build a fresh object on each call, so equal results can't come from shared pointers. Tests start
 * from one populated state or option, change a single part and compare. The UID suffix formatter
 * is covered by a table of cases.
 */
#include "features/main_camera/domain/entities/main_camera_state.h"

#include <memory>

#include <gtest/gtest.h>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"
#include "features/cross_feature_camera/domain/utils/camera_uid_formatter.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"

namespace zv {
namespace {

// Each call allocates a new camera, which lets the tests separate equality of content from
// equality of address.
std::shared_ptr<const PreparedLocalCamera> usbCamera(QString name = "See3CAM_CU27") {
    return std::make_shared<UsbLocalCamera>(
        name, "/dev/video0", ZnCameraInterfaceType::usb, QList<LocalCameraFormatEntity>{}, std::nullopt,
        ZnUsbDeviceSpeed::superSpeed, "UID", "2560", "C128", "1.0", "2.0");
}

BralixEntity bralixCamera(QString name = "cam") {
    return BralixEntity(
        {.ip = "10.0.0.5", .deviceName = name, .mac = "m", .initialized = true, .port = 8080});
}

// A selected, open local camera with details but no error message, so the copy tests can show that
// details survive when only a message is given.
MainCameraState localState() {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.id = "/dev/video0";
    s.cameraType = CameraType::local;
    s.localCamera = usbCamera();
    LocalCameraSession session;
    session.id = "main-/dev/video0";
    session.isOpen = true;
    s.session = session;
    s.errorDetails = "details";
    return s;
}

// Trimming has to come before cutting. For "  0123456789ABCDEF \t" the last sixteen raw characters
// would include the trailing space and tab and lose "01"; trimmed first, the whole UID remains.
// The seventeen-character case drops its leading X, and a shorter UID such as "ABC" is returned
// whole.
TEST(CameraUidFormatterTest, LastSixteenCharactersOfTheTrimmedUid) {
    struct Case {
        QString uid;
        QString suffix;
    };
    const std::vector<Case> cases{
        {"0123456789ABCDEF", "0123456789ABCDEF"},
        {"X0123456789ABCDEF", "0123456789ABCDEF"},
        {"  0123456789ABCDEF \t", "0123456789ABCDEF"},
        {" ABC ", "ABC"},
        {"    ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraUidFormatter::suffix(c.uid), c.suffix) << c.uid.toStdString();
        // The two variants differ only when nothing is left after trimming: one gives an empty
        // string, the other no value.
        EXPECT_EQ(CameraUidFormatter::suffixOrNull(c.uid),
                  c.suffix.isEmpty() ? std::nullopt : std::optional<QString>(c.suffix));
    }
}

TEST(MainCameraStateTest, EmptyStateHasNothing) {
    const MainCameraState s;
    EXPECT_EQ(s.status, MainCameraSelectionStatus::none);
    EXPECT_FALSE(s.id || s.cameraType || s.localCamera || s.session || s.bralix || s.errorMessage ||
                 s.errorDetails);
}

TEST(MainCameraStateTest, ClearingTheErrorDropsBothTexts) {
    const MainCameraState s = localState().copyWith({.errorMessage = "failed"});
    ASSERT_EQ(s.errorMessage, "failed");
    // The clear flag wins over texts passed in the same call, so neither "new" nor "more" gets
    // through.
    const MainCameraState cleared =
        s.copyWith({.errorMessage = "new", .errorDetails = "more", .clearErrorMessage = true});
    EXPECT_FALSE(cleared.errorMessage);
    EXPECT_FALSE(cleared.errorDetails);
    // Compares shared pointers, so it shows that the copy refers to the very same camera object.
    EXPECT_EQ(cleared.localCamera, s.localCamera);
}

TEST(MainCameraStateTest, ErrorCopyKeepsEverythingElse) {
    MainCameraState before = localState();
    // Both the local and the network part are filled, so that the loss of either one in the copy
    // would show.
    before.bralix = bralixCamera();
    const MainCameraState error =
        before.copyWith({.status = MainCameraSelectionStatus::error, .errorMessage = "Camera lost"});
    EXPECT_EQ(error.status, MainCameraSelectionStatus::error);
    EXPECT_EQ(error.errorMessage, "Camera lost");
    // Carried over from the earlier state: giving a new message alone does not reset the details.
    EXPECT_EQ(error.errorDetails, "details");
    EXPECT_EQ(error.id, before.id);
    EXPECT_EQ(error.cameraType, before.cameraType);
    EXPECT_EQ(error.localCamera, before.localCamera);
    EXPECT_EQ(error.session, before.session);
    EXPECT_EQ(error.bralix, before.bralix);
    // Nothing given changes nothing; null never clears.
    EXPECT_EQ(before.copyWith({}), before);
    EXPECT_EQ(before.copyWith({.localCamera = nullptr}).localCamera, before.localCamera);
    EXPECT_EQ(before.copyWith({.bralix = bralixCamera("other")}).bralix->deviceName(), "other");
}

TEST(MainCameraStateTest, EqualityIsByValueOverEveryField) {
    const MainCameraState a = localState();
    MainCameraState sameValues = localState();  // another camera object with the same fields
    // Guards the test itself: if both states shared one camera object, the equality below would
    // hold even for a comparison by address.
    ASSERT_NE(a.localCamera, sameValues.localCamera);
    EXPECT_EQ(a, sameValues);

    // Each entry alters one field, and some fields appear twice, once with another value and once
    // emptied. The entry that changes the session relies on localState() having set one.
    std::vector<std::function<void(MainCameraState&)>> changes{
        [](MainCameraState& s) { s.errorDetails = "other details"; },
        [](MainCameraState& s) { s.errorDetails.reset(); },
        [](MainCameraState& s) { s.errorMessage = "x"; },
        [](MainCameraState& s) { s.status = MainCameraSelectionStatus::selecting; },
        [](MainCameraState& s) { s.id = "/dev/video1"; },
        [](MainCameraState& s) { s.cameraType = CameraType::bralix; },
        [](MainCameraState& s) { s.localCamera = usbCamera("Other"); },
        [](MainCameraState& s) { s.localCamera.reset(); },
        [](MainCameraState& s) { s.session->isOpen = false; },
        [](MainCameraState& s) { s.bralix = bralixCamera(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Built anew in each round so that changes don't add up. The index in the failure message
        // counts from 0, so "change 3" is the status.
        MainCameraState changed = localState();
        changes[i](changed);
        EXPECT_NE(a, changed) << "change " << i;
    }
}

TEST(CameraIdentityTest, OneIdUnderTwoTypesIsTwoStreams) {
    const MainCameraStreamIdentity local{CameraType::local, "10.0.0.5"};
    const MainCameraStreamIdentity network{CameraType::bralix, "10.0.0.5"};
    EXPECT_NE(local, network);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(network, (MainCameraStreamIdentity{CameraType::bralix, "10.0.0.5"}));
}

TEST(CameraIdentityTest, OptionsCompareTheirIdentityByValue) {
    // Fixes the other fields, so two options built here can differ only in their identity.
    auto option = [](std::shared_ptr<const CameraIdentity> identity) {
        return CrossFeatureCameraOption{.id = "10.0.0.5",
                                        .name = "cam",
                                        .displayName = "cam (10.0.0.5)",
                                        .cameraType = CameraType::bralix,
                                        .identity = std::move(identity)};
    };
    const auto a = option(std::make_shared<BralixEntity>(bralixCamera()));
    EXPECT_EQ(a, option(std::make_shared<BralixEntity>(bralixCamera())));
    EXPECT_NE(a, option(std::make_shared<BralixEntity>(bralixCamera("renamed"))));
    // Same name and address but another concrete type, so the comparison must take the type of the
    // identity into account.
    EXPECT_NE(a, option(std::make_shared<DiscoveredLocalCamera>("cam", "10.0.0.5")));
    EXPECT_NE(a, option(nullptr));

    const auto local = option(std::make_shared<DiscoveredLocalCamera>("cam", "/dev/video0"));
    EXPECT_EQ(local, option(std::make_shared<DiscoveredLocalCamera>("cam", "/dev/video0")));
    EXPECT_NE(local, option(std::make_shared<DiscoveredLocalCamera>("cam", "/dev/video2")));
    // The copy shares its identity with the original, which leaves the index as the only
    // difference.
    auto indexed = local;
    indexed.discoveryIndex = 2;
    EXPECT_NE(local, indexed);
}

TEST(CameraIdentityTest, ControlTargetsCarryTheirPartsByValue) {
    CameraPropertyControlTarget target{.cameraId = "10.0.0.5",
                                       .displayName = "cam (10.0.0.5)",
                                       .cameraType = CameraType::bralix,
                                       .isConnected = true,
                                       .supportsControls = true,
                                       .capabilities = bralixCamera().capabilities().toPropertyCapabilities(),
                                       .bralixTarget = BralixPropertyTarget{"10.0.0.5", 8080}};
    auto other = target;
    EXPECT_EQ(target, other);
    // Changes the port in the copy alone, 8081 against 8080. The targets could not become unequal
    // if the copy shared its network part with the original.
    other.bralixTarget->port = 8081;
    EXPECT_NE(target, other);
    // Path, name and session id agree; the interface type alone must make the two differ.
    EXPECT_NE(
        (LocalCameraPropertyTarget{"/dev/video0", "cam", ZnCameraInterfaceType::usb, "main-/dev/video0"}),
        (LocalCameraPropertyTarget{"/dev/video0", "cam", ZnCameraInterfaceType::mipiCsi2,
                                   "main-/dev/video0"}));
}

}  // namespace
}  // namespace zv
