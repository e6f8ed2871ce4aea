/*
 * Checks what the information panel of a simulation slot says, from the camera's data up to the
 * shown widget. Most tests build a camera, and where needed a configuration, pass them to
 * CameraInfoSectionViewModel::fromSlot and compare the title, subtitle, target rate and two
 * columns of facts. The last two place such a view model in a CameraInfoSection and send rates
 * through the slot rate notifier to see the badge follow. They override the rate provider before
 * the section is built, so that it runs on a clock moved by hand, and advance that clock by a
 * second between rates, because the notifier would otherwise hold the next one back.
 */
#include <algorithm>

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/view_models/camera_info_section_view_model.h"
#include "features/simulation/grid/presentation/view_models/simulation_slot_view_model.h"
#include "features/simulation/grid/presentation/widgets/camera_info_section.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "simulation_page_fakes.h"
#include "simulation_test_support.h"

namespace zv {
namespace {

using test::simBralixCamera;
using test::simFormat;
using test::simProfileConfig;

// Each test names only the facts it is about and takes the rest from the defaults. Vendor comes
// before product here, while the panel prints them the other way round, and the camera's
// constructor wants the UID ahead of both.
std::shared_ptr<const UsbLocalCamera> usbCamera(ZnUsbDeviceSpeed speed = ZnUsbDeviceSpeed::superSpeed,
                                                const QString& vendor = QStringLiteral("2560"),
                                                const QString& product = QStringLiteral("C1D0"),
                                                const QString& uid = QStringLiteral("0123456789ABCDEFGHIJ"),
                                                const QString& path = QStringLiteral("/dev/video0")) {
    return std::make_shared<const UsbLocalCamera>(
        QStringLiteral("HZA-AR0144-C-52716"), path, ZnCameraInterfaceType::usb,
        QList<LocalCameraFormatEntity>{simFormat(0, ZnImageFormat::mjpg, 1920, 1080, 30)}, 0, speed, uid,
        vendor, product, QStringLiteral("1.2"), QStringLiteral("3.4"));
}

// Flattens a column so that it can be compared in one go. A placeholder becomes "-", which keeps
// it distinct from a real field whose value is empty; that one would read "label=".
QStringList lines(const QList<CameraInfoFieldViewModel>& fields) {
    QStringList out;
    for (const auto& f : fields) out << (f.isPlaceholder ? QStringLiteral("-") : f.label + "=" + f.value);
    return out;
}

TEST(SimulationInfoTest, UsbCameraFillsTwoColumnsOfFour) {
    const auto camera = usbCamera();
    // Without a configuration the stream facts and the target rate come from the camera's own
    // format, here MJPG at 1920 x 1080 and 30.
    const auto vm = CameraInfoSectionViewModel::fromSlot(camera.get(), nullptr);
    EXPECT_EQ(vm.title, "HZA-AR0144-C-52716 (/dev/video0)");
    EXPECT_EQ(vm.subtitle, "Default");
    EXPECT_EQ(vm.targetFrameRate, 30);
    EXPECT_EQ(lines(vm.firstColumnFields),
              (QStringList{"Format=MJPG", "Resolution=1920 x 1080", "FrameRate=30", "Speed=5Gbit/s"}));
    // A UID of 20 characters shows its last 16.
    EXPECT_EQ(lines(vm.secondColumnFields),
              (QStringList{"PID:VID=C1D0:2560", "UID=456789ABCDEFGHIJ", "UVC Ver.=1.2", "Sensor Ver.=3.4"}));
}

TEST(SimulationInfoTest, UsbSpeedLabels) {
    const std::pair<ZnUsbDeviceSpeed, const char*> cases[] = {
        {ZnUsbDeviceSpeed::low, "1.5Mbit/s"},           {ZnUsbDeviceSpeed::full, "12Mbit/s"},
        {ZnUsbDeviceSpeed::high, "480Mbit/s"},          {ZnUsbDeviceSpeed::superSpeed, "5Gbit/s"},
        {ZnUsbDeviceSpeed::superSpeedPlus, "10Gbit/s"}, {ZnUsbDeviceSpeed::unknown, "0Gbit/s"},
    };
    for (const auto& [speed, label] : cases) {
        // The camera is a temporary that is gone after this statement, so the view model has to
        // own its texts: the label is read from it only afterwards. The same holds wherever
        // usbCamera(...).get() is passed directly.
        const auto vm = CameraInfoSectionViewModel::fromSlot(usbCamera(speed).get(), nullptr);
        EXPECT_EQ(vm.firstColumnFields.at(3).value, label);
    }
}

// A fact the camera did not give reads "N/A", as Camera Information shows it.
TEST(SimulationInfoTest, PidVidIsNotAvailableOnlyWhenBothIdsAre) {
    const struct {
        QString vendor, product, expected;
    } cases[] = {{"", "", "N/A"}, {"2560", "", ":2560"}, {"", "C1D0", "C1D0:"}};
    // The colon stays when one id is missing, so the side that is empty shows which one it is:
    // vendor 2560 alone gives ":2560", product C1D0 alone gives "C1D0:". Only two empty ids turn
    // into "N/A".
    for (const auto& c : cases) {
        const auto vm = CameraInfoSectionViewModel::fromSlot(
            usbCamera(ZnUsbDeviceSpeed::high, c.vendor, c.product).get(), nullptr);
        EXPECT_EQ(vm.secondColumnFields.at(0).label, "PID:VID");
        EXPECT_EQ(vm.secondColumnFields.at(0).value, c.expected);
    }
}

TEST(SimulationInfoTest, SubtitleAndStreamFactsFollowTheConfiguration) {
    const auto camera = usbCamera();
    auto named = simProfileConfig(1280, 720, 25, QStringLiteral("YUY2"));
    // The named row still expects "Road" after the clear below, so this copy must have a profile
    // of its own and not share the one in named.
    auto unnamed = named;
    unnamed.profile->profileName.clear();
    const auto osp = simProfileConfig(640, 480, 15, QStringLiteral("MJPG"), SimulationConfigType::ospProfile);
    // A rate of 0 is treated as unknown in both places: the text reads "N/A" and the target is
    // absent, not 0.
    const auto zeroRate = simProfileConfig(1280, 720, 0, QStringLiteral("YUY2"));
    // A configuration left at its defaults must read exactly like no configuration at all, which
    // is the row with nullptr.
    const SimulationSlotConfig defaults{};
    const struct {
        const char* name;
        // Points at the locals above, which therefore have to outlive the table.
        const SimulationSlotConfig* config;
        const char* subtitle;
        QStringList stream;
        std::optional<int> target;
    } cases[] = {
        {"named profile",
         &named,
         "Profile : Road",
         {"Format=YUY2", "Resolution=1280 x 720", "FrameRate=25"},
         25},
        {"unnamed profile",
         &unnamed,
         "Profile",
         {"Format=YUY2", "Resolution=1280 x 720", "FrameRate=25"},
         25},
        {"on-sensor profile",
         &osp,
         "OSP Profile",
         {"Format=MJPG", "Resolution=640 x 480", "FrameRate=15"},
         15},
        {"default", &defaults, "Default", {"Format=MJPG", "Resolution=1920 x 1080", "FrameRate=30"}, 30},
        {"no configuration",
         nullptr,
         "Default",
         {"Format=MJPG", "Resolution=1920 x 1080", "FrameRate=30"},
         30},
        {"profile rate 0",
         &zeroRate,
         "Profile : Road",
         {"Format=YUY2", "Resolution=1280 x 720", "FrameRate=N/A"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto vm = CameraInfoSectionViewModel::fromSlot(camera.get(), c.config);
        EXPECT_EQ(vm.subtitle, c.subtitle);
        // Only the first three rows depend on the configuration; the fourth is the USB speed,
        // which belongs to the camera and has its own test.
        EXPECT_EQ(lines(vm.firstColumnFields).mid(0, 3), c.stream);
        EXPECT_EQ(vm.targetFrameRate, c.target);
    }
}

TEST(SimulationInfoTest, OtherCameraKindsAndTitles) {
    // An empty device path: the name alone.
    const auto pathless = usbCamera(ZnUsbDeviceSpeed::high, "1", "2", "U", QString());
    EXPECT_EQ(CameraInfoSectionViewModel::fromSlot(pathless.get(), nullptr).title, "HZA-AR0144-C-52716");

    const auto mipi = std::make_shared<const MipiLocalCamera>(
        QStringLiteral("MIPI-CAM"), QStringLiteral("/dev/video4"), ZnCameraInterfaceType::mipiCsi2,
        QList<LocalCameraFormatEntity>{simFormat(0, ZnImageFormat::uyvy, 1280, 720, 60)}, 0,
        QStringLiteral("ABC"), QStringLiteral("9.9"));
    // This kind has neither a USB speed nor vendor and product ids. The rows it cannot fill become
    // placeholders, so both columns keep four rows and stay level with each other.
    const auto m = CameraInfoSectionViewModel::fromSlot(mipi.get(), nullptr);
    EXPECT_EQ(lines(m.firstColumnFields),
              (QStringList{"Format=UYVY", "Resolution=1280 x 720", "FrameRate=60", "-"}));
    EXPECT_EQ(lines(m.secondColumnFields), (QStringList{"UID=ABC", "Sensor Ver.=9.9", "-", "-"}));

    auto bralix = simBralixCamera(QStringLiteral("127.0.0.2"));
    BralixEntityChanges changes;
    changes.selectedCodec = BralixCodec{QStringLiteral("h264"), QString(), true};
    // copyWith leaves the entity from the helper as it was and returns a changed one, so the local
    // result is what gets passed by address.
    const BralixEntity withCodec = bralix->copyWith(changes);
    const auto b = CameraInfoSectionViewModel::fromSlot(&withCodec, nullptr);
    EXPECT_EQ(b.title, "bralix-cam (127.0.0.2)");
    EXPECT_EQ(b.targetFrameRate, 30);
    // For this kind the frame rate stands in the second column beside the codec, and each column
    // is padded with two placeholders.
    EXPECT_EQ(lines(b.firstColumnFields), (QStringList{"Format=NV12", "Resolution=1280 x 720", "-", "-"}));
    EXPECT_EQ(lines(b.secondColumnFields), (QStringList{"FrameRate=30", "Codec=h264", "-", "-"}));

    // Just a name and a path are known here. The columns are then empty altogether, not filled
    // with placeholders as for the kinds above.
    const DiscoveredLocalCamera discovered(QStringLiteral("LOOSE"), QStringLiteral("/dev/video9"));
    const auto d = CameraInfoSectionViewModel::fromSlot(&discovered, nullptr);
    EXPECT_EQ(d.title, "LOOSE (/dev/video9)");
    EXPECT_TRUE(d.firstColumnFields.isEmpty());
    EXPECT_TRUE(d.secondColumnFields.isEmpty());

    // A null camera is valid input and yields the same value as a default-constructed view model.
    EXPECT_EQ(CameraInfoSectionViewModel::fromSlot(nullptr, nullptr), CameraInfoSectionViewModel{});
}

TEST(SimulationInfoTest, SlotViewModelFollowsTheSlotsClass) {
    const auto empty = SimulationSlotViewModel::fromSlot(EmptySimulationSlot(4));
    EXPECT_TRUE(empty.isEmpty);
    EXPECT_FALSE(empty.isInfoHidden);
    EXPECT_EQ(empty.cameraInfo, CameraInfoSectionViewModel{});
    // The final true comes out as isInfoHidden, and the empty configuration as the subtitle
    // "Default". The slot's class alone decides isEmpty and isStreaming.
    const auto s = SimulationSlotViewModel::fromSlot(StreamingSimulationSlot(5, usbCamera(), {}, true));
    EXPECT_EQ(s.slotIndex, 5);
    EXPECT_FALSE(s.isEmpty);
    EXPECT_TRUE(s.isStreaming);
    EXPECT_TRUE(s.isInfoHidden);
    EXPECT_EQ(s.cameraInfo.subtitle, "Default");
}

TEST(SimulationInfoTest, PanelShowsTheTextsAndTheBadgeFollowsTheSlotsRate) {
    // The override has to be in place before the section is built, or the badge would follow a
    // notifier that this test's clock does not drive.
    test::PageContainer fake;
    ManualClock clock;
    fake.container.overrideWith(simulationSlotFpsProvider,
                                std::make_unique<SimulationSlotFpsNotifier>(clock));
    const auto vm = CameraInfoSectionViewModel::fromSlot(usbCamera().get(), nullptr);
    CameraInfoSection section(fake.container, 1, vm, PredefinedThemes::oceanBlue(), false);
    section.resize(400, 140);
    section.show();
    EXPECT_EQ(section.titleText(), "HZA-AR0144-C-52716 (/dev/video0)");
    EXPECT_EQ(section.firstColumnLines().first(), "Format: MJPG");
    EXPECT_TRUE(section.areColumnsShown());
    EXPECT_EQ(section.minimumHeight(), CameraInfoSection::kMinShownHeight);
    // The object name ends in the slot index, so the box can be found without an accessor on the
    // section.
    auto* box = section.findChild<SimulationFpsBadgeBox*>("simulationFpsBadge_1");
    ASSERT_NE(box, nullptr);
    // A slot that has not reported reads 0.0, and a rate of 0 has no warning, hence no hover text
    // either.
    EXPECT_EQ(box->text(), "0.0 FPS");
    EXPECT_EQ(section.badge()->tooltip(), nullptr);

    // 14.9 of a target of 30: red, warned, with the hover text.
    fake.container.read(simulationSlotFpsProvider).setFps(1, 14.94);
    // The rate sent is 14.94: the text is rounded to one decimal, and the value is below 15, half
    // the target of 30, so the stronger warning applies.
    EXPECT_EQ(box->text(), "14.9 FPS");
    EXPECT_TRUE(box->config().showWarning);
    ASSERT_NE(section.badge()->tooltip(), nullptr);
    EXPECT_EQ(section.badge()->tooltip()->params().message, "Warning: < 50% of target FPS");

    // Back to normal: the hover text goes, the box stays.
    clock.advance(1000);
    // This passes because the clock has moved a full second since 14.94 was published; any sooner
    // and the badge would still read 14.9.
    fake.container.read(simulationSlotFpsProvider).setFps(1, 29.0);
    EXPECT_EQ(box->text(), "29.0 FPS");
    EXPECT_EQ(section.badge()->tooltip(), nullptr);
    // The same pointer as before, so the change of look updated the box in place and did not build
    // a new one.
    EXPECT_EQ(section.findChild<SimulationFpsBadgeBox*>("simulationFpsBadge_1"), box);

    // A wide slot (2 x 2) lays the facts out in four columns, so the panel is lower and the picture
    // larger; the facts stay the same.
    const QStringList first = section.firstColumnLines();
    // Both columns are recorded while the panel is narrow, to compare them with the wide layout
    // below.
    const QStringList second = section.secondColumnLines();
    EXPECT_FALSE(section.isWide());
    section.resize(CameraInfoSection::kWideWidth + 60, 140);
    EXPECT_TRUE(section.isWide());
    EXPECT_LT(section.minimumHeight(), CameraInfoSection::kMinShownHeight);
    EXPECT_EQ(section.firstColumnLines(), first);
    EXPECT_EQ(section.secondColumnLines(), second);
    // Going back to the narrow width must restore the taller minimum, so the layout switches in
    // both directions.
    section.resize(400, 140);
    EXPECT_EQ(section.minimumHeight(), CameraInfoSection::kMinShownHeight);

    // The last argument hides the facts, as the final false given to the constructor showed them.
    // The minimum height then falls to 60.
    section.setInputs(vm, PredefinedThemes::oceanBlue(), true);
    EXPECT_FALSE(section.areColumnsShown());
    EXPECT_EQ(section.minimumHeight(), 60);
}

// Shown or not, the badge's warning icon leaves the badge and the panel at one height, so a rate that
// crosses the warning line never moves the picture above the panel: with a font shorter than the icon
// (the icon then sets the height) and with one taller (the text does), whatever font the machine has.
TEST(SimulationInfoTest, TheBadgeAndThePanelKeepTheirHeightWhetherTheWarningShowsOrNot) {
    struct Case {
        const char* name;
        int pixelSize;
        // The relation the font size is meant to produce; it is asserted against the real metrics
        // further down.
        bool iconTaller;
    };
    for (const Case& c :
         {Case{"icon taller than the text", 6, true}, Case{"text taller than the icon", 30, false}}) {
        SCOPED_TRACE(c.name);
        test::PageContainer fake;
        ManualClock clock;
        fake.container.overrideWith(simulationSlotFpsProvider,
                                    std::make_unique<SimulationSlotFpsNotifier>(clock));
        const auto vm = CameraInfoSectionViewModel::fromSlot(usbCamera().get(), nullptr);
        CameraInfoSection section(fake.container, 0, vm, PredefinedThemes::oceanBlue(), false);
        QFont font = section.badge()->font();
        // Changes a copy of the badge's font, which takes effect only once it is set back on the
        // badge. This happens before the section is shown, so the first layout already uses it.
        font.setPixelSize(c.pixelSize);
        section.badge()->setFont(font);
        const int textHeight = QFontMetrics(font).height();
        // Fonts differ between machines. If 6 or 30 pixels did not land on the intended side of
        // the icon's size, the row would test the wrong case, so it stops here.
        ASSERT_EQ(textHeight < SimulationFpsBadgeBox::iconSize(), c.iconTaller) << textHeight;
        // A wide slot (2 x 2), whose panel is as low as its contents allow.
        section.resize(CameraInfoSection::kWideWidth + 60, 140);
        section.show();
        QApplication::processEvents();
        auto* box = section.findChild<SimulationFpsBadgeBox*>("simulationFpsBadge_0");
        ASSERT_NE(box, nullptr);
        auto& rates = fake.container.read(simulationSlotFpsProvider);
        // The starting point is a rate without a warning, 29.9 of 30; the heights it gives are the
        // ones every later rate has to match.
        rates.setFps(0, 29.9);
        QApplication::processEvents();
        ASSERT_FALSE(box->config().showWarning);
        // Read after the events are processed, so the heights belong to a layout that has settled
        // with the new rate.
        const int boxHeight = box->sizeHint().height();
        const int badgeHeight = section.badge()->sizeHint().height();
        const int panelHeight = section.sizeHint().height();
        // Room for the taller of the two, the warning shown or not.
        EXPECT_GE(boxHeight, std::max(textHeight, SimulationFpsBadgeBox::iconSize()) + 8);

        // From the 29.9 before the loop, the rates go into the warning, out of it, in again, and
        // then stay in with another text. Both directions across the limit of 22.5 are covered,
        // and so is a change of rate that leaves the warning on.
        for (const double rate : {0.9, 29.9, 14.0, 2.1}) {
            SCOPED_TRACE(rate);
            // Without a full second between them the notifier would drop a rate, the box would
            // keep its old look, and the check on showWarning would fail.
            clock.advance(1000);
            rates.setFps(0, rate);
            QApplication::processEvents();
            EXPECT_EQ(box->config().showWarning, rate < 0.75 * 30);
            EXPECT_EQ(box->sizeHint().height(), boxHeight);
            EXPECT_EQ(section.badge()->sizeHint().height(), badgeHeight);
            // The height the layout really gave the badge, not just the one it asks for: a stable
            // hint would not help if the laid-out widget still moved.
            EXPECT_EQ(section.badge()->height(), badgeHeight);
            EXPECT_EQ(section.sizeHint().height(), panelHeight);
        }
    }
}

}  // namespace
}  // namespace zv
