/*
 * Checks the parts of the simulation page one by one: the placement of the bottom bar, the size of
 * previews, a slot's preview, the camera grid and the slot widget. Pure calculations run through
 * tables of cases. Widgets are built over a PageContainer, which has to outlive them, are given
 * slots or whole states, and are then judged by geometry, recorded stream calls and reported
 * indexes. Some effects come through the event loop, so tests wait for the expected effect and
 * then settle before they claim that nothing more happened.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_registry.h"
#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_pictures.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"
#include "features/simulation/grid/presentation/utils/simulation_bottom_controls_layout.h"
#include "features/simulation/grid/presentation/utils/simulation_preview_geometry.h"
#include "features/simulation/grid/presentation/view_models/simulation_slot_view_model.h"
#include "features/simulation/grid/presentation/widgets/camera_info_section.h"
#include "features/simulation/grid/presentation/widgets/preview_section.h"
#include "features/simulation/grid/presentation/widgets/simulation_bottom_controls.h"
#include "features/simulation/grid/presentation/widgets/simulation_camera_grid.h"
#include "features/simulation/grid/presentation/widgets/simulation_slot_widget.h"
#include "presentation/widgets/buttons/action_button.h"
#include "simulation_page_fakes.h"
#include "simulation_test_support.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::simBralixCamera;
using test::simProfileConfig;
using test::simUsbCamera;

// ---- bottom bar placement ----

struct PlacementCase {
    const char* name;
    double barWidth;
    // Both expected values are left edges in the bar's coordinates.
    double expectedStreamX;
    double expectedLogoX;
};

// Layout controls 300 wide, stream buttons 260, logo 280, all 60 high in an 80-high bar.
TEST(SimulationPageTest, BottomBarPlacementKeepsTheGapsWhileItCanAndTheLogoFlushRight) {
    const QSizeF layout(300, 60);
    const QSizeF stream(260, 50);
    const QSizeF logo(280, 60);
    // The logo starts at the bar width less 280, but not below 0. At 890 the centred buttons would
    // start at (890 - 260) / 2 = 315, so the left gap pushes them to 320; the logo at 610 would
    // allow up to 330. At 880 both limits meet at 320. At 800 the logo's gap wins with 240, and at
    // 400 the same sum gives -160, which becomes 0.
    const PlacementCase cases[] = {
        // wide: exactly centred
        {"wide", 1600, (1600 - 260) / 2.0, 1320},
        // centred would come within 20 of the layout buttons: held at 300 + 20
        {"narrow on the left", 890, 320, 610},
        // the room is exactly both gaps: the only place left
        {"exactly both gaps", 300 + 20 + 260 + 20 + 280, 320, 600},
        // both gaps do not fit: 20 to the logo, overlapping the layout buttons
        {"too narrow", 800, 800 - 280 - 20 - 260, 520},
        // never left of 0
        {"far too narrow", 400, 0, 120},
        // the logo wider than the bar sits at 0; the stream buttons at 0 as well
        {"logo wider than bar", 200, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = placeSimulationBottomControls(QSizeF(c.barWidth, 80), layout, stream, logo);
        EXPECT_DOUBLE_EQ(at.streamButtonsX, c.expectedStreamX);
        EXPECT_DOUBLE_EQ(at.logoX, c.expectedLogoX);
        EXPECT_DOUBLE_EQ(at.layoutControlsX, 0);
        // Each group is centred by its own height: (80 - 60) / 2 = 10 for the layout controls and
        // (80 - 50) / 2 = 15 for the stream buttons.
        EXPECT_DOUBLE_EQ(at.layoutControlsY, 10);
        EXPECT_DOUBLE_EQ(at.streamButtonsY, 15);
    }
}

TEST(SimulationPageTest, NarrowingKeepsBothGapsUntilTheyNoLongerFit) {
    const QSizeF layout(300, 60);
    const QSizeF stream(260, 50);
    const QSizeF logo(280, 60);
    // 880 is 300 + 20 + 260 + 20 + 280, the narrowest bar with room for both gaps. Steps of 10
    // down from 1600 land on it exactly, so the limit itself is tested.
    for (double w = 1600; w >= 880; w -= 10) {
        SCOPED_TRACE(w);
        const auto at = placeSimulationBottomControls(QSizeF(w, 80), layout, stream, logo);
        // 320 is the end of the layout controls plus the gap. The next check is the same gap on
        // the logo's side, measured from the right edge of the stream buttons.
        EXPECT_GE(at.streamButtonsX, 320);
        EXPECT_LE(at.streamButtonsX + 260, at.logoX - 20);
    }
}

TEST(SimulationPageTest, BarPlacesItsChildrenAndTheSelectedLayoutIsHighlighted) {
    test::PageContainer fake;
    // The callbacks below capture these by reference, so they are declared before the bar and
    // outlive it.
    std::vector<SimulationLayoutType> pressed;
    int streams = 0;
    int stops = 0;
    auto* controls = new SimulationLayoutControls(SimulationLayoutType::simulation,
                                                  [&](SimulationLayoutType l) { pressed.push_back(l); });
    auto* buttons = new SimulationStreamButtons([&] { ++streams; }, [&] { ++stops; });
    // Created without a parent like the other two; the bar takes all three in as its children and
    // thereby owns them, so the test deletes none of them.
    auto* logo = new QWidget;
    logo->setFixedSize(300, 40);
    SimulationBottomControls bar(controls, buttons, logo);
    bar.resize(1800, SimulationBottomControls::kHeight);
    bar.show();
    // Lets the layout run, so that the positions read below are the final ones.
    QApplication::processEvents();

    // Flush right is 1800 - 300 = 1500, and the middle of the 80-high bar is (80 - 40) / 2 = 20.
    EXPECT_EQ(logo->geometry(), QRect(1500, 20, 300, 40));
    EXPECT_EQ(controls->x(), 0);
    EXPECT_EQ(buttons->x(), (1800 - buttons->width()) / 2);
    // An odd difference in height has no centre on a whole pixel, so half a pixel either way is
    // accepted.
    EXPECT_NEAR(buttons->y(), (80 - buttons->height()) / 2.0, 0.5);

    // The third button (icon "simulation2") is the highlighted one.
    const QColor accent = controls->boxColor(SimulationLayoutType::simulation);
    // Comparing colours with each other, not with a fixed value, keeps the test independent of the
    // theme: the selected box differs, and two unselected ones are alike.
    EXPECT_NE(accent, controls->boxColor(SimulationLayoutType::simulation8));
    EXPECT_EQ(controls->boxColor(SimulationLayoutType::simulation8),
              controls->boxColor(SimulationLayoutType::simulation1));
    EXPECT_EQ(controls->button(SimulationLayoutType::simulation)->params().svgName, "simulation2");
    controls->setSelected(SimulationLayoutType::simulation4);
    // The highlight follows setSelected at once, without a round of the event loop.
    EXPECT_EQ(controls->boxColor(SimulationLayoutType::simulation4), accent);

    auto* four = bar.findChild<ActionButton*>("simulationLayoutButton_simulation4");
    ASSERT_NE(four, nullptr);
    // This layout is already the selected one, and the click is still expected to report it: the
    // controls do not swallow a repeated choice.
    QTest::mouseClick(four, Qt::LeftButton);
    QTest::mouseClick(bar.findChild<QWidget*>("simulationStreamAllButton"), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<QWidget*>("simulationStopAllButton"), Qt::LeftButton);
    EXPECT_EQ(pressed, std::vector<SimulationLayoutType>{SimulationLayoutType::simulation4});
    EXPECT_EQ(streams, 1);
    EXPECT_EQ(stops, 1);
}

// ---- preview geometry ----

TEST(SimulationGridTest, FittedSizeFillsOneSideOfTheBox) {
    // A box of 400 x 400 at 16:9 is limited by its width, 400 / (1280 / 720) = 225 high; at 0.5 it
    // is limited by its height, 400 * 0.5 = 200 wide. A box side or a ratio of zero has to give an
    // empty size, not a division by zero.
    EXPECT_EQ(calculateSimulationFittedSize(QSizeF(400, 400), 1280.0 / 720.0), QSizeF(400, 225));
    EXPECT_EQ(calculateSimulationFittedSize(QSizeF(400, 400), 0.5), QSizeF(200, 400));
    EXPECT_EQ(calculateSimulationFittedSize(QSizeF(0, 400), 1.5), QSizeF(0, 0));
    EXPECT_EQ(calculateSimulationFittedSize(QSizeF(400, 400), 0), QSizeF(0, 0));
}

TEST(SimulationGridTest, AspectRatioTakesTheFirstSourceThatKnowsBothSides) {
    const auto usb = simUsbCamera();  // selected YUY2 64 x 48
    // Without a selected format the camera itself knows no size, so the search has to go on to the
    // profile.
    const auto unselected = simUsbCamera(QStringLiteral("/dev/video2"), std::nullopt);
    const auto bralix = simBralixCamera();  // NV12 1280 x 720
    const auto bralixWithout = simBralixCamera(QStringLiteral("127.0.0.3"), 8080, std::nullopt);
    const auto profile = simProfileConfig(1000, 500, 30, QStringLiteral("YUY2"));
    const auto flatProfile = simProfileConfig(0, 500, 30, QStringLiteral("YUY2"));
    struct Case {
        const char* name;
        StreamingSimulationSlot slot;
        std::optional<QSizeF> frame;
        double expected;
    };
    // Together the cases fix the order: software frame, the camera's selected format, the
    // profile's size, and 1.0 when nothing is left. Within a case the sources differ in ratio, for
    // instance 3 for the frame, 64 / 48 for the format and 2 for the profile, so the result tells
    // which one was used. A source with a zero side, such as the 300 x 0 frame or the 0 x 500
    // profile, counts as unknown.
    const Case cases[] = {
        {"software frame first", StreamingSimulationSlot(0, usb, profile), QSizeF(300, 100), 3.0},
        {"a frame without height is skipped", StreamingSimulationSlot(0, usb, profile), QSizeF(300, 0),
         64.0 / 48.0},
        {"local selected format", StreamingSimulationSlot(0, usb, profile), std::nullopt, 64.0 / 48.0},
        {"network selected format", StreamingSimulationSlot(0, bralix, {}), std::nullopt, 1280.0 / 720.0},
        {"profile size", StreamingSimulationSlot(0, unselected, profile), std::nullopt, 2.0},
        {"network without format falls to profile", StreamingSimulationSlot(0, bralixWithout, profile),
         std::nullopt, 2.0},
        {"nothing usable", StreamingSimulationSlot(0, unselected, flatProfile), std::nullopt, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(resolveSimulationPreviewAspectRatio(c.slot, c.frame), c.expected);
    }
}

// ---- preview section ----

std::shared_ptr<const SimulationSlotEntity> streaming(int index, SimulationCamera camera,
                                                      SimulationSlotConfig config = {}) {
    return std::make_shared<const StreamingSimulationSlot>(index, std::move(camera), std::move(config));
}

std::shared_ptr<const SimulationSlotEntity> ready(int index, SimulationCamera camera,
                                                  SimulationSlotConfig config = {}) {
    return std::make_shared<const ReadySimulationSlot>(index, std::move(camera), std::move(config));
}

// The slot's RTSP view has come to rest: its start ended and no new size waits out its pause. It
// holds across a round of the event loop, so a layout still queued is not missed.
bool restingRtspView(PreviewSection& preview) {
    const auto resting = [&] {
        // The cast gives null for a missing picture and for one of another kind, so a black,
        // texture or software preview never counts as at rest.
        auto* view = qobject_cast<BralixRtspTexture*>(preview.picture());
        return view && view->running() && !view->running()->isStarting() &&
               !view->running()->isResizePending();
    };
    // Returning early keeps this cheap to poll from waitUntil. Only a view that looks at rest pays
    // for the settling, and the second look catches a resize that was delivered meanwhile.
    if (!resting()) return false;
    test::settle();
    return resting();
}

std::shared_ptr<const BralixEntity> bralixWithUrl(const QString& ip, std::optional<QString> url) {
    auto camera = simBralixCamera(ip);
    BralixEntityChanges changes;
    BralixStreamStatus status;
    // The stream counts as running whatever the address is, so a test with an empty address shows
    // the effect of the address alone.
    status.running = true;
    status.rtspUrl = std::move(url);
    // Just the stream status is changed; the copy keeps the rest of the camera, including the 1280
    // x 720 format that decides the picture's shape.
    changes.streamStatus = status;
    return std::make_shared<const BralixEntity>(camera->copyWith(changes));
}

TEST(SimulationGridTest, PreviewIsBlackWithoutWhatItNeeds) {
    test::PageContainer fake;
    struct Case {
        const char* name;
        std::shared_ptr<const SimulationSlotEntity> slot;
        bool streaming;
    };
    // Each case lacks one thing: a texture id for the device, an address in the status, the status
    // itself, or the streaming state.
    const Case cases[] = {
        {"local camera without a texture", streaming(0, simUsbCamera()), true},
        {"network camera with an empty RTSP address", streaming(0, bralixWithUrl("127.0.0.2", QString())),
         true},
        {"network camera without stream status", streaming(0, simBralixCamera()), true},
        {"ready slot", ready(0, simUsbCamera()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSection preview(fake.container, c.slot, c.streaming);
        preview.resize(400, 300);
        EXPECT_EQ(preview.picture(), nullptr);
        // grab paints the widget although it was never shown. The point is the centre of the 400 x
        // 300 area, where a fitted picture would lie, so black there means that no picture was
        // drawn.
        EXPECT_EQ(preview.grab().toImage().pixelColor(200, 150), QColor(Qt::black));
    }
    // None of the cases may get as far as the controller: not even a texture is reserved for a
    // view that cannot start.
    EXPECT_TRUE(fake.rtsp.calls.isEmpty());
}

TEST(SimulationGridTest, PreviewShowsTheDevicesTextureAndASoftwareFrameFittedInTheArea) {
    test::PageContainer fake;
    // The key is the camera's device path. The id goes in before the preview is built, because the
    // fake map announces no later change.
    fake.textures.ids.insert(QStringLiteral("/dev/video0"), 77);
    PreviewSection preview(fake.container, streaming(3, simUsbCamera()), true);
    preview.resize(400, 400);
    preview.show();
    EXPECT_EQ(preview.kind(), SimulationPreviewKind::texture);
    EXPECT_EQ(preview.textureId(), 77);
    ASSERT_NE(preview.picture(), nullptr);
    EXPECT_EQ(preview.picture()->objectName(), "simulationSlotTexture_3");
    // 64 x 48 is 4:3, so the full width of 400 gives a height of 300 and leaves (400 - 300) / 2 =
    // 50 above the picture.
    EXPECT_EQ(preview.picture()->geometry(), QRect(0, 50, 400, 300));  // 64 x 48

    // Height comes before width in the last two arguments. The buffer holds four bytes for each of
    // the 1280 x 720 pixels.
    fake.container.read(simulationSoftwareRenderingFramesProvider)
        .setFrame(3, LocalCameraImageFormat::rgba, QByteArray(1280 * 720 * 4, '\0'), 720, 1280);
    // The software frame wins although the device's texture id is still in the map, and it does so
    // within the setFrame call, as no events are processed in between.
    EXPECT_EQ(preview.kind(), SimulationPreviewKind::software);
    // 400 x 225, centred vertically.
    EXPECT_EQ(preview.picture()->size(), QSize(400, 225));
    // (400 - 225) / 2 is 87.5, which no whole pixel can hit, so both 87 and 88 pass.
    EXPECT_NEAR(preview.picture()->y(), 87.5, 0.5);
}

TEST(SimulationGridTest, ABralixViewSurvivesChangesThatKeepItsAddress) {
    test::PageContainer fake;
    const auto camera = bralixWithUrl("127.0.0.2", QStringLiteral("rtsp://127.0.0.2:8554/stream"));
    PreviewSection preview(fake.container, streaming(6, camera), true);
    preview.resize(640, 360);
    preview.show();
    // The start is waited for and not read straight away, since it follows the reservation in a
    // task of its own.
    ASSERT_TRUE(test::waitUntil([&] { return fake.rtsp.starts() == 1; }));
    QWidget* view = preview.picture();
    ASSERT_NE(view, nullptr);
    // The slot index is part of the key, which keeps the reservations of different slots apart.
    // The 16:9 picture fills the 640 x 360 area completely, so the reserved size equals the area.
    EXPECT_TRUE(fake.rtsp.calls.contains("reserve simulation-bralix-rtsp-6 640x360"));

    // The same slot again as a new entity (another slot's event rebuilt the state): no new stream,
    // neither now nor after a resize pause.
    preview.setSlot(streaming(6, camera), true);
    // Gives an unwanted restart the chance to appear before the checks. The same pointer and an
    // unchanged count then show that the view was kept, not replaced by an equal one.
    test::settle();
    EXPECT_TRUE(restingRtspView(preview));
    EXPECT_EQ(preview.picture(), view);
    EXPECT_EQ(fake.rtsp.starts(), 1);

    // Stopping the slot ends the view.
    preview.setSlot(ready(6, camera), false);
    EXPECT_EQ(preview.picture(), nullptr);
}

// Each new picture of a streaming slot, whichever way it is shown, reaches the grid's picture watch;
// another texture's pictures and a stopped slot's do not.
TEST(SimulationGridTest, AStreamingSlotsPreviewReportsEachNewPicture) {
    test::PageContainer fake;
    // These ids come from the plug-in host's own registry, while the fake map merely says which of
    // them belongs to the device. That way a frame marked in the registry takes the path the
    // preview listens on.
    TextureRegistry& textures = fake.container.read(pluginHostProvider).textures();
    // Neither texture ever delivers an image, so the reports have to come from the mark alone and
    // not from a picture being fetched.
    const auto nothing = [](size_t, size_t) { return std::optional<TextureRegistry::Frame>(); };
    const qint64 slotTexture = textures.registerTexture(nothing);
    const qint64 otherTexture = textures.registerTexture(nothing);
    fake.textures.ids.insert(QStringLiteral("/dev/video0"), slotTexture);
    QList<int> reported;
    // Context object of the connection below: when it is destroyed, the connection ends, and that
    // is before the list the lambda writes to goes away.
    QObject receiver;
    QObject::connect(&fake.container.read(simulationSlotPicturesProvider),
                     &SimulationSlotPictures::pictureShown, &receiver,
                     [&](int slotIndex) { reported << slotIndex; });
    PreviewSection preview(fake.container, streaming(3, simUsbCamera()), true);
    ASSERT_EQ(preview.textureId(), slotTexture);

    // The foreign texture is marked first, so a wrong report for it would be at hand by the time
    // the right one arrives; settling afterwards catches a late one.
    textures.markFrameAvailable(otherTexture);
    textures.markFrameAvailable(slotTexture);
    ASSERT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
    test::settle();
    EXPECT_EQ(reported, QList<int>{3});

    auto& frames = fake.container.read(simulationSoftwareRenderingFramesProvider);
    // One RGBA pixel is four bytes, the smallest valid frame. Slot 5 is not this preview's slot,
    // so two frames add just one entry. The list is compared without waiting, as software frames
    // are reported within the call.
    frames.setFrame(3, LocalCameraImageFormat::rgba, QByteArray(4, '\0'), 1, 1);
    frames.setFrame(5, LocalCameraImageFormat::rgba, QByteArray(4, '\0'), 1, 1);
    EXPECT_EQ(reported, (QList<int>{3, 3}));

    preview.setSlot(ready(3, simUsbCamera()), false);
    // Both ways of showing a picture are tried again on the stopped slot, and the list has to stay
    // at its two entries even after the event loop has run.
    frames.setFrame(3, LocalCameraImageFormat::rgba, QByteArray(4, '\0'), 1, 1);
    textures.markFrameAvailable(slotTexture);
    test::settle();
    EXPECT_EQ(reported, (QList<int>{3, 3}));
}

// ---- grid ----

SimulationState stateWith(SimulationLayoutType layout,
                          QList<std::shared_ptr<const SimulationSlotEntity>> configured, bool busy = false) {
    // The pool has the full number of slots whatever the layout shows, and each entry sits at the
    // position of its own index. A configured slot replaces the empty one at its index, which
    // therefore has to be below the maximum; of two with the same index the later one stays.
    SimulationSlotList pool;
    for (int i = 0; i < SimulationState::maxSlotCount(); ++i) pool << SimulationSlotEntity::empty(i);
    for (const auto& slot : configured) pool[slot->slotIndex()] = slot;
    return SimulationState(layout, pool, busy);
}

TEST(SimulationGridTest, RowsHoldTheLayoutsSlotsInOrder) {
    test::PageContainer fake;
    SimulationCameraGrid grid(fake.container, {}, stateWith(SimulationLayoutType::simulation, {}));
    grid.resize(1200, 600);
    grid.show();
    EXPECT_EQ(grid.shownRows(), (QList<QList<int>>{{0, 1}}));
    EXPECT_TRUE(grid.slotWidget(1)->isVisible());
    // A slot outside the layout still has its widget, which is hidden and not missing, so it can
    // be asked for here.
    EXPECT_FALSE(grid.slotWidget(2)->isVisible());

    grid.setState(stateWith(SimulationLayoutType::simulation8, {}));
    EXPECT_EQ(grid.shownRows(), (QList<QList<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    // The list of rows is right as soon as the state is set, but positions and widths are given
    // out by the layout when events are processed.
    QApplication::processEvents();
    // Equal shares: the second row starts below the first and slot 4 sits under slot 0.
    EXPECT_EQ(grid.slotWidget(4)->x(), grid.slotWidget(0)->x());
    EXPECT_GT(grid.slotWidget(4)->y(), grid.slotWidget(0)->y());
    EXPECT_EQ(grid.slotWidget(0)->width(), grid.slotWidget(3)->width());
    EXPECT_EQ(grid.slotWidget(0)->x(), SimulationCameraGrid::kMargin);

    grid.setState(stateWith(SimulationLayoutType::simulation1, {}));
    EXPECT_EQ(grid.shownRows(), (QList<QList<int>>{{0}}));
    QApplication::processEvents();
    // A single slot gets the whole width of the grid less the margin on both sides.
    EXPECT_EQ(grid.slotWidget(0)->width(), 1200 - 2 * SimulationCameraGrid::kMargin);
    EXPECT_FALSE(grid.slotWidget(4)->isVisible());
}

TEST(SimulationGridTest, BusyGridShowsItsVeilAndTakesNoClicks) {
    test::PageContainer fake;
    QList<int> added;
    QList<int> cleared;
    // Only the two actions under test are set; the others stay empty, so the test must not trigger
    // them.
    SimulationGridActions actions;
    actions.openAddDialog = [&](int i) { added << i; };
    actions.clearSlot = [&](int i) { cleared << i; };
    SimulationCameraGrid grid(fake.container, actions,
                              stateWith(SimulationLayoutType::simulation4, {ready(1, simUsbCamera())}));
    grid.resize(1400, 900);
    grid.show();
    QApplication::processEvents();
    auto* empty = grid.findChild<QWidget*>("simulationEmptySlotButton_0");
    auto* clear = grid.findChild<QWidget*>("simulationSlotClearButton_1");
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(grid.busyOverlay()->isVisible());

    const auto clickThroughWindow = [&](QWidget* target) {
        // A click where the user would press, delivered to whatever lies on top there.
        const QPoint at = target->mapTo(&grid, target->rect().center());
        // A click sent straight to the button would reach it even beneath the veil. childAt
        // returns the topmost visible child at that point, which is the veil once the grid is
        // busy.
        QWidget* top = grid.childAt(at);
        // A failed ASSERT leaves only the lambda, not the test, and requires the lambda to return
        // nothing.
        ASSERT_NE(top, nullptr);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&grid, at));
    };
    clickThroughWindow(empty);
    clickThroughWindow(clear);
    // The same two clicks work while the grid is idle. Without this the check further down could
    // pass merely because the clicks miss their targets.
    EXPECT_EQ(added, QList<int>{0});
    EXPECT_EQ(cleared, QList<int>{1});

    grid.setState(stateWith(SimulationLayoutType::simulation4, {ready(1, simUsbCamera())}, true));
    EXPECT_TRUE(grid.busyOverlay()->isVisible());
    EXPECT_EQ(grid.busyOverlay()->text(), "Applying camera configuration...");
    // Both pointers were taken before the state changed, so this relies on the grid keeping the
    // buttons of slots whose content stays the same.
    clickThroughWindow(empty);
    clickThroughWindow(clear);
    EXPECT_EQ(added, QList<int>{0});
    EXPECT_EQ(cleared, QList<int>{1});
}

TEST(SimulationGridTest, ASlotEventElsewhereKeepsAStreamingBralixSlotsView) {
    test::PageContainer fake;
    const auto camera = bralixWithUrl("127.0.0.3", QStringLiteral("rtsp://127.0.0.3:8554/stream"));
    SimulationCameraGrid grid(fake.container, {},
                              stateWith(SimulationLayoutType::simulation8, {streaming(7, camera)}));
    grid.resize(1600, 900);
    grid.show();
    ASSERT_TRUE(test::waitUntil([&] { return fake.rtsp.starts() >= 1; }));
    // The first layout passes may still resize the picture (a restart once its pause is over); what
    // counts is what follows, so the view comes to rest first.
    ASSERT_TRUE(test::waitUntil([&] { return restingRtspView(*grid.slotWidget(7)->preview()); }));
    // Taken as a baseline instead of assuming 1, since the layout passes may already have caused a
    // restart.
    const int startsBefore = fake.rtsp.starts();
    const QSize sizeBefore = grid.slotWidget(7)->preview()->picture()->size();
    QWidget* view = grid.slotWidget(7)->preview()->picture();
    ASSERT_NE(view, nullptr);

    // Another slot gets a camera, the grid goes busy and comes back.
    grid.setState(
        stateWith(SimulationLayoutType::simulation8, {streaming(7, camera), ready(0, simUsbCamera())}, true));
    // Slot 0 holds a local camera in both states, so it starts no RTSP stream of its own and any
    // further start would have to come from slot 7.
    grid.setState(
        stateWith(SimulationLayoutType::simulation8, {streaming(7, camera), streaming(0, simUsbCamera())}));
    // A new size would wait out its pause before a restart: none may be waiting.
    test::settle();
    EXPECT_TRUE(restingRtspView(*grid.slotWidget(7)->preview()));
    EXPECT_EQ(grid.slotWidget(7)->preview()->picture(), view);
    // The size is compared as well as the pointer: a kept view that was resized would restart its
    // stream after the pause.
    EXPECT_EQ(grid.slotWidget(7)->preview()->picture()->size(), sizeBefore);
    EXPECT_EQ(fake.rtsp.starts(), startsBefore);
}

// Both network cameras in the 2 x 2 layout, their rates crossing the badge's warning line and back
// as a camera's rate does while a picture restarts: no picture changes its size, so none restarts.
// With a badge font shorter than the warning icon and with one taller, whatever font the machine has.
TEST(SimulationGridTest, ARateCrossingTheWarningLineLeavesEveryPictureAsItIs) {
    for (const int pixelSize : {6, 30}) {
        SCOPED_TRACE(pixelSize);
        test::PageContainer fake;
        ManualClock clock;
        // Replaced before the grid is built, so that the badges and the rates set below use one
        // notifier, which reads its time from the manual clock.
        fake.container.overrideWith(simulationSlotFpsProvider,
                                    std::make_unique<SimulationSlotFpsNotifier>(clock));
        const auto first = bralixWithUrl("127.0.0.2", QStringLiteral("rtsp://127.0.0.2:8554/stream"));
        const auto second = bralixWithUrl("127.0.0.3", QStringLiteral("rtsp://127.0.0.3:8554/stream"));
        SimulationCameraGrid grid(
            fake.container, {},
            stateWith(SimulationLayoutType::simulation4, {streaming(0, first), streaming(1, second)}));
        const QList<SimulationFpsBadge*> badges = grid.findChildren<SimulationFpsBadge*>();
        // The layout shows four slots, but only the two streaming ones carry a badge.
        ASSERT_EQ(badges.size(), 2);
        for (SimulationFpsBadge* badge : badges) {
            QFont font = badge->font();
            font.setPixelSize(pixelSize);
            badge->setFont(font);
            // Checks the premise on the machine's own font: at 6 pixels the text has to be lower
            // than the icon, at 30 at least as high. Otherwise both rounds could test the same
            // situation and miss the other one.
            ASSERT_EQ(QFontMetrics(font).height() < SimulationFpsBadgeBox::iconSize(), pixelSize == 6);
        }
        // The page's grid in the window of the tour's pictures.
        grid.resize(1188, 636);
        grid.show();
        auto& rates = fake.container.read(simulationSlotFpsProvider);
        // The baseline is measured without a warning, as 29.9 lies above the line of 0.75 * 30 =
        // 22.5.
        for (const int slot : {0, 1}) rates.setFps(slot, 29.9);
        for (const int slot : {0, 1}) {
            ASSERT_TRUE(test::waitUntil([&] { return restingRtspView(*grid.slotWidget(slot)->preview()); }));
        }
        const int startsBefore = fake.rtsp.starts();
        // Size of the preview area and of the picture for each slot, indexed by slot number; this
        // works because the slots are 0 and 1 in that order.
        QList<QSize> areas;
        QList<QSize> pictures;
        for (const int slot : {0, 1}) {
            areas << grid.slotWidget(slot)->preview()->size();
            pictures << grid.slotWidget(slot)->preview()->picture()->size();
        }

        // Against the line at 22.5 these rates warn, clear, warn, stay warned and clear again, so
        // the icon both appears and disappears more than once.
        for (const double rate : {0.9, 29.9, 14.0, 2.1, 30.0}) {
            SCOPED_TRACE(rate);
            // Time moves on before each pair of rates; without this the manual clock would stand
            // still and all updates would fall on one instant.
            clock.advance(1000);
            for (const int slot : {0, 1}) rates.setFps(slot, rate);
            QApplication::processEvents();
            for (const int slot : {0, 1}) {
                SCOPED_TRACE(slot);
                const auto* box =
                    grid.findChild<SimulationFpsBadgeBox*>(QStringLiteral("simulationFpsBadge_%1").arg(slot));
                ASSERT_NE(box, nullptr);
                // Proves that the warning really switched. Unchanged sizes would mean little if
                // the icon had never appeared.
                EXPECT_EQ(box->config().showWarning, rate < 0.75 * 30);
                // The picture is fitted into the area, so a badge that grew would take height from
                // the area first and then shrink the picture.
                EXPECT_EQ(grid.slotWidget(slot)->preview()->size(), areas[slot]);
                EXPECT_EQ(grid.slotWidget(slot)->preview()->picture()->size(), pictures[slot]);
            }
        }
        // A new size would wait out its pause before a restart: none may be waiting.
        test::settle();
        for (const int slot : {0, 1}) EXPECT_TRUE(restingRtspView(*grid.slotWidget(slot)->preview()));
        // Counts the starts of both cameras together, so one restart in either slot is enough to
        // fail.
        EXPECT_EQ(fake.rtsp.starts(), startsBefore);
    }
}

TEST(SimulationGridTest, ConnectedSlotShowsItsActionsAndInfoToggle) {
    test::PageContainer fake;
    QList<int> toggled;
    QList<int> edited;
    SimulationGridActions actions;
    actions.toggleSlotInfoVisibility = [&](int i) { toggled << i; };
    actions.openEditDialog = [&](int i) { edited << i; };
    SimulationSlotWidget slot(fake.container, ready(2, simUsbCamera()), actions);
    slot.resize(500, 500);
    slot.show();
    QApplication::processEvents();
    ASSERT_NE(slot.infoToggle(), nullptr);
    EXPECT_EQ(slot.infoToggle()->tooltipText(), "Hide Info");
    // A ready slot has a preview without a picture, whereas an empty slot, as checked at the end,
    // has no preview at all.
    EXPECT_EQ(slot.preview()->kind(), SimulationPreviewKind::empty);
    QTest::mouseClick(slot.findChild<QWidget*>("simulationSlotInfoToggle_2"), Qt::LeftButton);
    QTest::mouseClick(slot.findChild<QWidget*>("simulationSlotEditButton_2"), Qt::LeftButton);
    // The actions receive the slot's own index, 2, although this widget stands alone and outside a
    // grid.
    EXPECT_EQ(toggled, QList<int>{2});
    EXPECT_EQ(edited, QList<int>{2});

    // Hidden info: the panel shrinks to title and subtitle, the toggle offers "Show Info".
    slot.setSlot(
        std::make_shared<const ReadySimulationSlot>(2, simUsbCamera(), SimulationSlotConfig{}, true));
    QApplication::processEvents();
    EXPECT_EQ(slot.infoToggle()->tooltipText(), "Show Info");
    EXPECT_FALSE(slot.info()->areColumnsShown());
    EXPECT_EQ(slot.info()->minimumHeight(), CameraInfoSection::kMinHiddenHeight);

    // Going back to empty has to replace the content, not just hide it: the edit button can no
    // longer be found by name, and the button for adding a camera takes its place.
    slot.setSlot(SimulationSlotEntity::empty(2));
    EXPECT_EQ(slot.preview(), nullptr);
    EXPECT_NE(slot.findChild<QWidget*>("simulationEmptySlotButton_2"), nullptr);
    EXPECT_EQ(slot.findChild<QWidget*>("simulationSlotEditButton_2"), nullptr);
}

}  // namespace
}  // namespace zv
