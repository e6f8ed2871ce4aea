/*
 * Checks the value rules of the local camera entities without any camera: how a discovery text
 * splits into path and name, how a name yields a product name and capability flags, and how
 * cameras compare and copy themselves. The text rules run through tables of cases, with the input
 * streamed into the failure message so that a failing row can be found. The camera tests build
 * their objects from twoFormats and usbCamera, which keeps all values equal except the ones a test
 * varies.
 */
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_capabilities.h"
#include "features/local_camera/domain/services/camera_utils.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {
namespace {

// Path and name follow separate rules. The path needs a recognised form inside the final
// parentheses, while the name drops any final parenthesised group: "Camera A (video0)" yields no
// path, yet its name is "Camera A". Only the last group goes, so "A (B) (/dev/video2)" keeps "A
// (B)", and "(/dev/video4)" stays whole because nothing stands before it.
TEST(CameraUtilsTest, DiscoveryTextGivesPathAndName) {
    struct Case {
        QString text;
        QString devicePath;  // as a scanned device holds it (whole text when none)
        QString name;
    };
    // A raw string, so the backslashes stand for themselves.
    const QString usbPath = QStringLiteral(R"(\\?\usb#vid_2560&pid_c1d4#6&1a2b#0)");
    const std::vector<Case> cases{
        {"Camera A (/dev/video0)", "/dev/video0", "Camera A"},
        {"Camera A", "Camera A", "Camera A"},
        {"  Camera A  ", "  Camera A  ", "Camera A"},
        // neither a device node nor a USB interface path
        {"Camera A (video0)", "Camera A (video0)", "Camera A"},
        // a blank after the parenthesis defeats both patterns
        {"Camera A (/dev/video0) ", "Camera A (/dev/video0) ", "Camera A (/dev/video0)"},
        // the end of the text means the very end, not before a final line feed
        {"Camera A (/dev/video0)\n", "Camera A (/dev/video0)\n", "Camera A (/dev/video0)"},
        {"HZC-AR0234-C (" + usbPath + ")", usbPath, "HZC-AR0234-C"},
        {"A (B) (/dev/video2)", "/dev/video2", "A (B)"},
        {"Cam   (  /dev/video3  )", "/dev/video3", "Cam"},
        {"(/dev/video4)", "/dev/video4", "(/dev/video4)"},
        {"Cam (/DEV/video5)", "Cam (/DEV/video5)", "Cam"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The index 2 is arbitrary and only has to come back unchanged.
        const auto device = QuorbelDiscoveredDevice::fromDiscoveryText(2, c.text);
        EXPECT_EQ(device.devicePath, c.devicePath) << c.text.toStdString();
        EXPECT_EQ(device.fallbackDeviceName(), c.name) << c.text.toStdString();
        EXPECT_EQ(CameraUtils::extractCameraName(c.text), c.name) << c.text.toStdString();
        EXPECT_EQ(device.index, 2);
        // Both fields keep the text exactly as discovered, including outer blanks and the final
        // line feed; only fallbackDeviceName tidies it.
        EXPECT_EQ(device.name, c.text);
        EXPECT_EQ(device.rawName, c.text);
    }
    // Asked directly, a text without a path gives nullopt; it is fromDiscoveryText that puts the
    // whole text in its place. Parentheses holding only a blank count as no path.
    EXPECT_EQ(CameraUtils::extractDevicePath(QStringLiteral("Camera A")), std::nullopt);
    EXPECT_EQ(CameraUtils::extractDevicePath(QStringLiteral("Cam ( )")), std::nullopt);
}

// A marker is "-C" or "-M" followed by a hyphen or the end. In "X-C-Y-M-Z" both occur and the
// later one wins, so only "-Z" is cut. Without a marker the trimmed name is returned whole.
TEST(CameraUtilsTest, ProductNameEndsAtTheLastColourMarker) {
    const std::vector<std::pair<QString, QString>> cases{
        {"HZA-AR0144-C-52716", "HZA-AR0144-C"},
        {"X-C-Y-M-Z", "X-C-Y-M"},
        {"KROB-AR0144-M", "KROB-AR0144-M"},
        {"  HZB-AR0822  ", "HZB-AR0822"},
        {"HZA-CAM-X", "HZA-CAM-X"},  // "-C" followed by a letter is no marker
        {"", ""},
    };
    for (const auto& [name, product] : cases) {
        EXPECT_EQ(CameraUtils::extractProductName(name), product) << name.toStdString();
    }
}

// Two texts share /dev/video2 and the earlier one, at position 1, is expected. The prefix
// "/dev/video" must not match, and "video4" fails because its text yields no path to compare.
TEST(CameraUtilsTest, FindsTheFirstTextWithExactlyThatDevicePath) {
    const QStringList texts{"A (/dev/video0)", "B (/dev/video2)", "B again (/dev/video2)", "C (video4)"};
    EXPECT_EQ(CameraUtils::findCameraIndexByDevicePath(QStringLiteral("/dev/video2"), texts), 1);
    EXPECT_EQ(CameraUtils::findCameraIndexByDevicePath(QStringLiteral("/dev/video"), texts), std::nullopt);
    EXPECT_EQ(CameraUtils::findCameraIndexByDevicePath(QStringLiteral("video4"), texts), std::nullopt);
    // A text without a path must not count as equal to an empty search path.
    EXPECT_EQ(CameraUtils::findCameraIndexByDevicePath(QString(), {QStringLiteral("x")}), std::nullopt);
}

TEST(LocalCameraCapabilitiesTest, FlagsComeFromCaseSensitiveNameMarkers) {
    struct Case {
        QString name;
        LocalCameraCapabilities expected;
    };
    // The flags are positional, so reordering the members of LocalCameraCapabilities would
    // silently change what these rows mean. The lower-case row contains three markers and still
    // expects no flag.
    const std::vector<Case> cases{
        {"GM2-AR0821-C", {true, false, true, false}},   {"HZB-AR0822-C", {true, true, false, false}},
        {"KROB-AR0144-M", {false, true, false, false}}, {"PDB3-AR0234", {false, true, false, false}},
        {"UnknownBoot", {false, false, false, true}},   {"unknownboot gm2 hzb", {false, false, false, false}},
        {"HZC-AR0234-C", {false, false, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalCameraCapabilities::fromName(c.name), c.expected) << c.name.toStdString();
        // Built without formats or a selection, so the name is what varies from row to row, and
        // the camera must report the same flags as fromName.
        const MipiLocalCamera camera(c.name, QStringLiteral("/dev/video0"), ZnCameraInterfaceType::mipiCsi2,
                                     {}, std::nullopt, {}, {});
        EXPECT_EQ(camera.capabilities(), c.expected) << c.name.toStdString();
    }
    const auto ehdr = LocalCameraCapabilities::fromName(QStringLiteral("HZB-AR0822-C"));
    // In both checks the first result equals the argument passed in, while the second is true for
    // the HZB name and false for HZC.
    EXPECT_EQ(ehdr.toPropertyCapabilities(false), (CameraPropertyCapabilities{false, true}));
    EXPECT_EQ(LocalCameraCapabilities::fromName(QStringLiteral("HZC")).toPropertyCapabilities(true),
              (CameraPropertyCapabilities{true, false}));
}

// The first two numbers of each entry equal its place in the list, so index 1 means the 1920x1080
// entry whether it is looked up by number or by position.
QList<LocalCameraFormatEntity> twoFormats() {
    return {{0, 0, 1280, 720, 30, ZnImageFormat::nv12}, {1, 1, 1920, 1080, 60, ZnImageFormat::mjpg}};
}

// Builds a new object per call, so comparing two results tests equality of values and not of
// identity.
UsbLocalCamera usbCamera(std::optional<int> selected, QString uid = QStringLiteral("A1B2")) {
    return UsbLocalCamera(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                          ZnCameraInterfaceType::usb, twoFormats(), selected, ZnUsbDeviceSpeed::superSpeed,
                          std::move(uid), QStringLiteral("2560"), QStringLiteral("C1D4"),
                          QStringLiteral("2.1.4"), QStringLiteral("1.0.9"));
}

TEST(LocalCameraTest, EqualityCoversClassAndEveryField) {
    EXPECT_EQ(usbCamera(1), usbCamera(1));
    EXPECT_NE(usbCamera(1), usbCamera(0));
    EXPECT_NE(usbCamera(1), usbCamera(1, QStringLiteral("FFFF")));

    // Name, path, interface type, formats, selection and uid all match usbCamera(1), so a
    // comparison that looked only at these shared values would wrongly find the two equal.
    const MipiLocalCamera mipi(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                               ZnCameraInterfaceType::usb, twoFormats(), 1, QStringLiteral("A1B2"), {});
    // Comparing through the base class is what callers holding a LocalCamera do, and there the
    // differing classes must still be noticed.
    const LocalCamera& asBase = mipi;
    EXPECT_NE(asBase, static_cast<const LocalCamera&>(usbCamera(1)));

    const DiscoveredLocalCamera discovered(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    EXPECT_EQ(discovered,
              DiscoveredLocalCamera(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0")));
    EXPECT_NE(static_cast<const LocalCamera&>(discovered), static_cast<const LocalCamera&>(usbCamera(1)));
    EXPECT_EQ(discovered.cameraType(), CameraType::local);
    EXPECT_EQ(discovered.displayName(), QStringLiteral("HZC-AR0234-C"));
}

TEST(LocalCameraTest, SelectedFormatFollowsTheIndexAndCopiesKeepTheRest) {
    EXPECT_EQ(usbCamera(1).selectedFormat(), twoFormats()[1]);
    // Index 7 lies outside the two formats and must give nullopt instead of reading past the list.
    EXPECT_EQ(usbCamera(7).selectedFormat(), std::nullopt);
    EXPECT_EQ(usbCamera(std::nullopt).selectedFormat(), std::nullopt);

    const auto changed = usbCamera(1).withSelectedFormatIndex(0);
    // The copy comes back as a base pointer; the cast proves that it is still a USB camera. It
    // points into changed, which must stay alive while usb is used.
    const auto* usb = dynamic_cast<const UsbLocalCamera*>(changed.get());
    ASSERT_NE(usb, nullptr);
    // Since equality covers the fields, this one comparison shows that only the selection moved
    // from 1 to 0.
    EXPECT_EQ(*usb, usbCamera(0));

    const MipiLocalCamera mipi(QStringLiteral("AP1302"), QStringLiteral("/dev/video2"),
                               ZnCameraInterfaceType::mipiCsi2, twoFormats(), 0, QStringLiteral("U"),
                               QStringLiteral("3.0"));
    // Here the selection goes from 0 to 1, and the firmware version and uid are checked one by one
    // to show that the copy carried them over.
    const auto mipiChanged = mipi.withSelectedFormatIndex(1);
    const auto* m = dynamic_cast<const MipiLocalCamera*>(mipiChanged.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->selectedFormatIndex(), 1);
    EXPECT_EQ(m->mipiFirmwareVersion(), QStringLiteral("3.0"));
    EXPECT_EQ(m->uid(), QStringLiteral("U"));
}

}  // namespace
}  // namespace zv
