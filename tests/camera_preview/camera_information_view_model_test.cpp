/*
 * Checks how a main camera state, the list of camera options and a loading flag become the texts,
 * flags and fields of CameraInformationViewModel. Small builders make a camera record and wrap it
 * in a selected state; the tests hand that state to CameraInformationViewModel::from and compare
 * the result as plain values. The dropdown part follows status, options and loading, while the
 * details part follows the record held by the state. Field lists are compared with their order and
 * their left/right split, so moving a field breaks a test even when its text stays right.
 */
#include "features/camera_preview/presentation/view_models/camera_information_view_model.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"

namespace zv::test {
// Named, so its helpers keep apart from the other files' when they share a unity unit.
namespace camera_information_view_model_test {

using Fields = QList<CameraInformationFieldViewModel>;

// These strings serve both as option ids and as device paths. The selected index can only be found
// when the two are equal.
const QString kCamA = QStringLiteral("/dev/video0");
const QString kCamB = QStringLiteral("/dev/video2");

// Each discoveryIndex equals the position in the list, so kCamB is expected at index 1 in the
// dropdown cases.
QList<CrossFeatureCameraOption> twoOptions() {
    return {{.id = kCamA, .name = "A", .displayName = "Cam A (/dev/video0)", .discoveryIndex = 0},
            {.id = kCamB, .name = "B", .displayName = "Cam B (/dev/video2)", .discoveryIndex = 1}};
}

// The single entry carries formatIndex 0, which is the index usbCamera picks by default; that is
// where "MJPG" and "1920 x 1080" in the expected fields come from.
const QList<LocalCameraFormatEntity> kFormats{
    {.formatIndex = 0, .width = 1920, .height = 1080, .framerate = 30, .format = ZnImageFormat::mjpg}};

// The path is fixed to kCamA, so a state made from this camera points at the first entry of
// twoOptions() until a test changes the id. Passing nullopt as formatIndex gives a camera that
// offers formats but has none chosen.
std::shared_ptr<const PreparedLocalCamera> usbCamera(ZnUsbDeviceSpeed speed, QString uid = "0123",
                                                     QString vendor = "2560", QString product = "C1D0",
                                                     std::optional<int> formatIndex = 0) {
    return std::make_shared<const UsbLocalCamera>("A", kCamA, ZnCameraInterfaceType::usb, kFormats,
                                                  formatIndex, speed, uid, vendor, product, "1.0", "2.0");
}

// The camera must not be null, because its path becomes the id of the state.
MainCameraState selectedLocal(std::shared_ptr<const PreparedLocalCamera> camera) {
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    // Read before the move below, which leaves the pointer empty.
    state.id = camera->devicePath();
    state.cameraType = CameraType::local;
    state.localCamera = std::move(camera);
    return state;
}

MainCameraState selectedBralix(BralixEntityFields fields) {
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    // Copied before fields is moved into the entity.
    state.id = fields.ip;
    state.cameraType = CameraType::bralix;
    state.bralix = BralixEntity(std::move(fields));
    return state;
}

// Joins the left fields and then the right ones, so expected lists must be written in that order.
// A fatal ASSERT cannot be used in a function that returns a value; the early return keeps an
// empty optional from being dereferenced, and the caller's comparison then fails as well.
Fields allFields(const CameraInformationViewModel& vm) {
    EXPECT_TRUE(vm.details.has_value());
    if (!vm.details) return {};
    return vm.details->leftFields + vm.details->rightFields;
}

TEST(CameraInformationViewModelTest, DropdownStateHintAndSelectionFollowStateOptionsAndScan) {
    MainCameraState none;
    MainCameraState selectingB;
    selectingB.status = MainCameraSelectionStatus::selecting;
    selectingB.id = kCamB;
    // The id stays unset here, so there is no option whose name could serve as the hint.
    MainCameraState selectingFirst;
    selectingFirst.status = MainCameraSelectionStatus::selecting;
    MainCameraState selectedB = selectedLocal(std::make_shared<const UsbLocalCamera>(
        "B", kCamB, ZnCameraInterfaceType::usb, kFormats, 0, ZnUsbDeviceSpeed::high, "", "", "", "", ""));
    MainCameraState missing = selectedLocal(usbCamera(ZnUsbDeviceSpeed::high));
    // Only the id changes; the record still has the path kCamA, which is listed at index 0. The
    // expected nullopt therefore shows that the selection follows the id of the state and not the
    // record.
    missing.id = QStringLiteral("/dev/video9");

    // disabled and busy are separate columns because they can differ: without cameras and without
    // a scan the dropdown is disabled, yet nothing is in progress.
    struct Case {
        const char* name;
        MainCameraState state;
        QList<CrossFeatureCameraOption> options;
        bool loading;
        bool disabled;
        bool busy;
        QString hint;
        std::optional<int> selected;
    };
    // While kCamB is being selected the hint carries its display name. Once it is selected the
    // hint goes back to "Select Camera", and index 1 stays in both rows.
    const std::vector<Case> cases{
        {"no cameras, no scan", none, {}, false, true, false, "No cameras found", std::nullopt},
        {"first scan", none, {}, true, true, true, "Loading cameras...", std::nullopt},
        {"rescan with options", none, twoOptions(), true, true, true, "Loading cameras...", std::nullopt},
        {"options, idle", none, twoOptions(), false, false, false, "Select Camera", std::nullopt},
        {"selecting a listed camera", selectingB, twoOptions(), false, true, true, "Cam B (/dev/video2)", 1},
        {"selecting, no camera named yet", selectingFirst, twoOptions(), false, true, true, "Select Camera",
         std::nullopt},
        {"selected", selectedB, twoOptions(), false, false, false, "Select Camera", 1},
        {"selected camera not listed", missing, twoOptions(), false, false, false, "Select Camera",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto vm = CameraInformationViewModel::from(c.state, c.options, c.loading);
        EXPECT_EQ(vm.isDropdownDisabled(), c.disabled);
        EXPECT_EQ(vm.isBusy, c.busy);
        EXPECT_EQ(vm.hintText, c.hint);
        EXPECT_EQ(vm.selectedIndex(), c.selected);
        // Id and index must be present or absent together. For the unlisted /dev/video9 the view
        // model gives neither, although the state has an id.
        EXPECT_EQ(vm.selectedCameraId.has_value(), c.selected.has_value());
        // One text per option, also during a rescan: the options already known stay in the list
        // while loading is true.
        EXPECT_EQ(vm.itemTexts().size(), c.options.size());
    }
}

TEST(CameraInformationViewModelTest, UsbCameraShowsSixFieldsSplitThreeAndThree) {
    // The UID has 20 characters between two blanks, and the last 16 are expected. Trimming has to
    // come before cutting: the last 16 of the untrimmed text would end in the blank and lose the
    // E. The empty vendor and product ids turn into "N/A".
    const auto vm = CameraInformationViewModel::from(
        selectedLocal(usbCamera(ZnUsbDeviceSpeed::superSpeed, " ABCDEFGHIJ0123456789 ", "", "")),
        twoOptions(), false);
    ASSERT_TRUE(vm.details);
    EXPECT_EQ(vm.details->title, "Camera Status");
    EXPECT_EQ(vm.details->leftFields,
              (Fields{{"Format", "MJPG"}, {"USB Speed", "5Gbit/s"}, {"VendorID", "N/A"}}));
    EXPECT_EQ(vm.details->rightFields,
              (Fields{{"Resolution", "1920 x 1080"}, {"ProductID", "N/A"}, {"UID", "EFGHIJ0123456789"}}));

    // With no format index both Format and Resolution fall back to "N/A", even though kFormats has
    // an entry that could have been shown.
    const auto unformatted = CameraInformationViewModel::from(
        selectedLocal(usbCamera(ZnUsbDeviceSpeed::high, "", "2560", "C1D0", std::nullopt)), twoOptions(),
        false);
    EXPECT_EQ(allFields(unformatted), (Fields{{"Format", "N/A"},
                                              {"USB Speed", "480Mbit/s"},
                                              {"VendorID", "2560"},
                                              {"Resolution", "N/A"},
                                              {"ProductID", "C1D0"},
                                              {"UID", "N/A"}}));
}

TEST(CameraInformationViewModelTest, EveryUsbSpeedHasItsText) {
    // An unknown speed has a text of its own, "0Gbit/s", and does not use the "N/A" of the other
    // missing USB values.
    const std::vector<std::pair<ZnUsbDeviceSpeed, QString>> speeds{
        {ZnUsbDeviceSpeed::low, "1.5Mbit/s"},           {ZnUsbDeviceSpeed::full, "12Mbit/s"},
        {ZnUsbDeviceSpeed::high, "480Mbit/s"},          {ZnUsbDeviceSpeed::superSpeed, "5Gbit/s"},
        {ZnUsbDeviceSpeed::superSpeedPlus, "10Gbit/s"}, {ZnUsbDeviceSpeed::unknown, "0Gbit/s"}};
    for (const auto& [speed, text] : speeds) {
        const auto vm =
            CameraInformationViewModel::from(selectedLocal(usbCamera(speed)), twoOptions(), false);
        ASSERT_TRUE(vm.details);
        // USB Speed is the second field on the left, after Format. The label is compared too, so a
        // changed order is noticed.
        EXPECT_EQ(vm.details->leftFields.at(1), (CameraInformationFieldViewModel{"USB Speed", text}));
    }
}

TEST(CameraInformationViewModelTest, MipiCameraShowsThreeFieldsTwoLeft) {
    // A MIPI record has no vendor, product or speed to show, so Resolution moves to the left
    // column. This UID is exactly 16 characters long and comes out whole.
    auto mipi = std::make_shared<const MipiLocalCamera>("B", kCamB, ZnCameraInterfaceType::mipiCsi2, kFormats,
                                                        0, "0f1e2d3c4b5a6978", "0.9");
    const auto vm = CameraInformationViewModel::from(selectedLocal(mipi), twoOptions(), false);
    ASSERT_TRUE(vm.details);
    EXPECT_EQ(vm.details->leftFields, (Fields{{"Format", "MJPG"}, {"Resolution", "1920 x 1080"}}));
    EXPECT_EQ(vm.details->rightFields, (Fields{{"UID", "0f1e2d3c4b5a6978"}}));
}

TEST(CameraInformationViewModelTest, BralixFieldsPreferARunningStreamStatusOverTheChosenFormat) {
    // The values differ on purpose from the 1920 x 1080 at 30 used in the stream status, so the
    // expected size and rate tell which source was used. The format says h264 and the codec h265;
    // the stopped case expects "h265", hence the first text of the chosen codec, not its "H.265"
    // label and not the codec in the format.
    const BralixStreamFormat format{"h264", 1280, 720, 25};
    const BralixCodec codec{"h265", "H.265", true};
    struct Case {
        const char* name;
        BralixEntityFields fields;
        Fields expected;
    };
    // Missing Bralix values are empty strings, unlike the "N/A" of the USB fields.
    const std::vector<Case> cases{
        {"idle without a format",
         {.ip = "127.0.0.2", .deviceName = "cam"},
         {{"IP Address", "127.0.0.2"},
          {"Streaming", "Inactive"},
          {"Resolution", ""},
          {"FPS", ""},
          {"Codec", ""}}},
        {"streaming with a status",
         {.ip = "127.0.0.2",
          .isStreaming = true,
          .selectedStreamFormat = format,
          .selectedCodec = codec,
          .streamStatus =
              BralixStreamStatus{
                  .running = true, .width = 1920, .height = 1080, .framerate = 30, .codec = "h264"}},
         {{"IP Address", "127.0.0.2"},
          {"Streaming", "Active"},
          {"Resolution", "1920 x 1080"},
          {"FPS", "30"},
          {"Codec", "h264"}}},
        {"a stopped status counts for nothing",
         {.ip = "127.0.0.2",
          .selectedStreamFormat = format,
          .selectedCodec = codec,
          .streamStatus =
              BralixStreamStatus{
                  .running = false, .width = 1920, .height = 1080, .framerate = 30, .codec = "h264"}},
         {{"IP Address", "127.0.0.2"},
          {"Streaming", "Inactive"},
          {"Resolution", "1280 x 720"},
          {"FPS", "25"},
          {"Codec", "h265"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The option list is empty here: the details come from the state alone and do not need the
        // camera to be listed.
        const auto vm = CameraInformationViewModel::from(selectedBralix(c.fields), {}, false);
        ASSERT_TRUE(vm.details);
        // Checked separately because allFields joins both sides and would hide a wrong split of
        // the five fields.
        EXPECT_EQ(vm.details->leftFields.size(), 3);
        EXPECT_EQ(allFields(vm), c.expected);
    }
}

TEST(CameraInformationViewModelTest, AFailedSelectionShowsItsMessageAndNoDetails) {
    MainCameraState failed;
    failed.status = MainCameraSelectionStatus::error;
    failed.errorMessage = QStringLiteral("Failed to select camera. No streaming formats were found.");
    const auto vm = CameraInformationViewModel::from(failed, twoOptions(), false);
    EXPECT_EQ(vm.errorMessage, failed.errorMessage);
    EXPECT_FALSE(vm.details);

    // A selected camera whose record is gone shows an empty section rather than stale facts.
    MainCameraState bare = selectedLocal(usbCamera(ZnUsbDeviceSpeed::high));
    // Status, id and camera type still say that a local camera is selected. That is why details
    // exists with two empty lists, whereas the failed selection above has no details at all.
    bare.localCamera.reset();
    const auto empty = CameraInformationViewModel::from(bare, twoOptions(), false);
    ASSERT_TRUE(empty.details);
    EXPECT_TRUE(empty.details->leftFields.isEmpty());
    EXPECT_TRUE(empty.details->rightFields.isEmpty());
    EXPECT_FALSE(empty.errorMessage);
}

}  // namespace camera_information_view_model_test
}  // namespace zv::test
