/*
 * Checks the zoom state and the widgets drawn from it: the scale bar, the toggle and the navigator
 * that shows which part of the picture is in view. The tests change the zoom notifier, or the
 * stream status it follows, and read the outcome from the notifier, the log, the event list or a
 * widget's geometry and pixels. The notifier accepts a scale while zoom is off, so several tests
 * set one without enabling it first, but the navigator needs zoom on, a known picture size and a
 * scale above 1.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"
#include "features/preview_overlay/presentation/widgets/zoom_toggle_button.h"
#include "overlay_test_support.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// The fixtures choose no theme, so the colour checks rely on the container's default theme having
// this accent.
const QColor kAccent = PredefinedThemes::oceanBlue().accentColor;

TEST(ZoomScale, ClampsAndStaysSilentForTheSameValue) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    struct Row {
        double from, set, stored;
    };
    // The scale is held between 1 and 10: from 2.0 a request for 0.5 is stored as 1.0, and from
    // 1.0 a request for 12.0 as 10.0.
    const std::vector<Row> rows{{2.0, 0.5, 1.0}, {1.0, 12.0, 10.0}, {4.0, 4.0, 4.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.set);
        // The starting scale is set before the log and the spy exist, so only the second call is
        // counted.
        zoom.setScale(row.from);
        LogCapture log;
        QSignalSpy changed(&zoom, &NotifierBase::changed);
        zoom.setScale(row.set);
        EXPECT_DOUBLE_EQ(zoom.state().scale, row.stored);
        // Compared with the stored value and not the requested one, because a request that clamps
        // to the present scale is no change.
        const bool moved = row.from != row.stored;
        EXPECT_EQ(changed.count(), moved ? 1 : 0);
        EXPECT_EQ(log.withPrefix(QStringLiteral("Zoom scale updated: ")).size(), moved ? 1u : 0u);
    }
}

TEST(ZoomScale, LogsTheRoundedPercentageAndTheMarkerShowsOneDecimal) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    ZoomIndicator indicator(f.container);
    LogCapture log;
    zoom.setScale(3.456);
    ASSERT_EQ(log.withTag(QStringLiteral("ZoomProvider")).size(), 1u);
    EXPECT_EQ(log.withTag(QStringLiteral("ZoomProvider"))[0].message,
              QStringLiteral("Zoom scale updated: 346%"));
    EXPECT_EQ(indicator.markerText(), QStringLiteral("3.5x"));
    // Whether the decimal is dropped depends on the scale before rounding: 4.0 gives "4x", but
    // 2.96 rounds to 3.0 and still reads "3.0x".
    const std::vector<std::pair<double, const char*>> texts{
        {4.0, "4x"}, {2.5, "2.5x"}, {2.96, "3.0x"}, {1.0, "1x"}};
    for (const auto& [scale, text] : texts) EXPECT_EQ(zoomMarkerText(scale), QString::fromLatin1(text));
}

TEST(ZoomBar, MarkerColourAndDotsFollowTheScale) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    ZoomIndicator indicator(f.container);
    struct Row {
        double scale;
        bool red;
    };
    // Only the exact ends count as a limit, so 1.01 already has the accent colour again.
    for (const Row& row : std::vector<Row>{{1.0, true}, {10.0, true}, {1.01, false}, {5.5, false}}) {
        SCOPED_TRACE(row.scale);
        zoom.setScale(row.scale);
        EXPECT_EQ(indicator.markerColor() == kAccent, !row.red);
        EXPECT_EQ(isZoomAtLimit(row.scale), row.red);
    }
    // The middle of the range, (5.5 - 1) / 9 = 0.5, puts the marker at the top of the arc, halfway
    // between the ends at x = 20 and x = 230.
    zoom.setScale(5.5);
    EXPECT_EQ(indicator.markerRect().center(), QPointF(125, 25));
    const std::vector<QColor> dots = indicator.dotColors();
    ASSERT_EQ(dots.size(), 27u);
    const auto full = std::count(dots.begin(), dots.end(), kAccent);
    // The 27 dots have indexes 0 to 26, so index 13 lies exactly at the middle and is lit as well:
    // 14 full and 13 dim.
    EXPECT_EQ(full, 14);
    QColor dim = kAccent;
    // Comparing colours includes alpha, so the dim dots are not counted among the full ones above.
    dim.setAlphaF(0.3f);
    EXPECT_EQ(std::count(dots.begin(), dots.end(), dim), 13);
    EXPECT_EQ(ArcGeometry::pointAt(0), QPointF(20, 55));
    EXPECT_EQ(ArcGeometry::pointAt(1), QPointF(230, 55));
}

TEST(ZoomSwitch, OneEventPerChangeAndSwitchingOffKeepsThePictureSize) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    OverlayEventLog events;
    zoom.setEnabled(true);
    // Repeated on purpose: the second call changes nothing and must not add an event to the two
    // expected below.
    zoom.setEnabled(true);
    zoom.setScale(3);
    zoom.setPanOffset(QPointF(-50, -20));
    zoom.setViewportSize(QSizeF(1280, 720));
    zoom.setEnabled(false);
    settle();
    const auto changes = events.of<PreviewZoomEnabledChangedEvent>();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0]->enabled());
    EXPECT_FALSE(changes[1]->enabled());
    EXPECT_DOUBLE_EQ(zoom.state().scale, 1.0);
    EXPECT_EQ(zoom.state().panOffset, QPointF(0, 0));
    EXPECT_EQ(zoom.state().viewportSize, QSizeF(1280, 720));
}

TEST(ZoomSwitch, StoppingThePreviewResetsZoomWhereverTheToggleIs) {
    OverlayFixture f;
    // No toggle button is built in this test, so the reset has to come from the notifier itself.
    // Reading the provider here creates it before the stream status changes.
    auto& zoom = f.container.read(zoomProvider);
    f.setStreaming(true);
    zoom.setEnabled(true);
    zoom.setScale(4);
    f.setStreaming(false);
    settle();
    EXPECT_FALSE(zoom.state().isEnabled);
    EXPECT_DOUBLE_EQ(zoom.state().scale, 1.0);
}

TEST(ZoomToggle, DisabledWithoutStreamAndHoverCountsOnlyWhileZoomIsOn) {
    OverlayFixture f;
    ZoomToggleButton toggle(f.container);
    auto& zoom = f.container.read(zoomProvider);
    auto& hover = f.container.read(zoomIndicatorHoverProvider);
    EXPECT_FALSE(toggle.button()->isEnabled());
    f.setStreaming(true);
    // The hover callback is called directly, without mouse events. While zoom is off the hover is
    // dropped, which is why it is sent again after the click.
    toggle.button()->params().onHovered(true);
    EXPECT_FALSE(hover.state());
    toggle.button()->click();
    EXPECT_TRUE(zoom.state().isEnabled);
    toggle.button()->params().onHovered(true);
    EXPECT_TRUE(hover.state());
}

TEST(FocusNavigator, MapsTheVisiblePartOfTheFrame) {
    struct Row {
        const char* name;
        QPointF pan;
        QPointF topLeft;
    };
    // The navigator is 240 wide and 240 * 720 / 1280 = 135 high, and at 2x it outlines half of
    // each side. A pan of -640 means 640 / 2 = 320 picture pixels are hidden on the left, and 320
    // * 240 / 1280 = 60. A positive pan is held at the edge.
    const std::vector<Row> rows{
        {"centre", QPointF(-640, -360), QPointF(60, 33.75)},
        {"bottom right", QPointF(-1280, -720), QPointF(120, 67.5)},
        {"positive pan", QPointF(200, 100), QPointF(0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto g = focusNavigatorGeometry(QSizeF(1280, 720), 2.0, row.pan);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->size, QSizeF(240, 135));
        EXPECT_EQ(g->visible.size(), QSizeF(120, 67.5));
        EXPECT_EQ(g->visible.topLeft(), row.topLeft);
    }
    // At 1x the whole picture is in view, so the pan of -30 must not shift the outline.
    const auto whole = focusNavigatorGeometry(QSizeF(1280, 720), 1.0, QPointF(-30, 0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->visible, QRectF(0, 0, 240, 135));
    // A picture with either side zero has no usable proportions, so there is no geometry at all.
    EXPECT_FALSE(focusNavigatorGeometry(QSizeF(1280, 0), 2.0, QPointF()));
    EXPECT_FALSE(focusNavigatorGeometry(QSizeF(0, 720), 2.0, QPointF()));
}

TEST(FocusNavigator, ShowsNothingBeforeThePictureSizeIsKnown) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    FocusIndicator navigator(f.container);
    navigator.resize(800, 600);
    // The conditions are met one by one, and the navigator stays hidden until the last of them,
    // the scale, is in place.
    navigator.setIndicatorVisible(true);
    zoom.setEnabled(true);
    EXPECT_FALSE(navigator.isShowing());
    zoom.setViewportSize(QSizeF(0, 720));
    EXPECT_FALSE(navigator.isShowing());
    zoom.setViewportSize(QSizeF(1280, 720));
    EXPECT_FALSE(navigator.isShowing()) << "at 1x it would only cover the picture";
    zoom.setScale(2);
    ASSERT_TRUE(navigator.isShowing());
    EXPECT_EQ(navigator.frameRect(), QRectF(800 - 16 - 240, 600 - 16 - 135, 240, 135));
    navigator.setIndicatorVisible(false);
    EXPECT_FALSE(navigator.isShowing());
}

TEST(FocusNavigator, NarrowsBesideTheZoomBarWhereTheViewportIsSmall) {
    EXPECT_EQ(focusNavigatorWidth(1280), 240);
    EXPECT_EQ(focusNavigatorWidth(638), 170);
    EXPECT_EQ(focusNavigatorWidth(300), 96);

    // The preview of the default window: the bar and its end labels stay clear of the navigator.
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    ZoomIndicator bar(f.container);
    FocusIndicator navigator(f.container);
    // The two widgets have different types, so both are cast to give the list a single element
    // type.
    for (QWidget* layer : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(&navigator)})
        layer->resize(638, 359);
    bar.setIndicatorVisible(true);
    navigator.setIndicatorVisible(true);
    zoom.setEnabled(true);
    zoom.setViewportSize(QSizeF(638, 359));
    zoom.setScale(2.2);
    ASSERT_TRUE(navigator.isShowing());
    const QRectF labels = bar.barRect().adjusted(0, 0, 0, 10);  // the end labels hang a little below
    EXPECT_FALSE(navigator.frameRect().intersects(labels));
    EXPECT_EQ(navigator.frameRect().right(), 638 - FocusIndicator::kEdgeGap);
    EXPECT_NEAR(navigator.frameRect().width() / navigator.frameRect().height(), 638.0 / 359, 0.01);
}

TEST(FocusNavigator, ShowsAThumbnailOfThePictureWithTheViewOutlinedAndTheRestDimmed) {
    OverlayFixture f;
    auto& zoom = f.container.read(zoomProvider);
    FocusIndicator navigator(f.container);
    navigator.resize(800, 600);
    navigator.setIndicatorVisible(true);
    zoom.setEnabled(true);
    zoom.setViewportSize(QSizeF(1280, 720));
    zoom.setScale(2);
    zoom.setPanOffset(QPointF(-1280, -720));  // the view in the picture's lower right quarter
    ASSERT_TRUE(navigator.isShowing());

    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(0, 200, 0));
    int asked = 0;
    // The source captures frame by reference, so emptying frame later changes what the navigator
    // receives without setting a new source.
    navigator.setThumbnailSource([&] {
        ++asked;
        return frame;
    });
    // grab() paints the widget at once, and that paint is what asks the source for a picture. The
    // probes below use widget coordinates as pixels, which holds at a device pixel ratio of 1.
    const QImage shot = navigator.grab().toImage();
    EXPECT_GT(asked, 0);
    ASSERT_EQ(navigator.thumbnail().size(), QSize(240, 135));
    EXPECT_EQ(navigator.thumbnail().pixelColor(120, 60), QColor(0, 200, 0));

    const QRectF box = navigator.frameRect();
    // visibleRect() is relative to the navigator's frame, so it is moved by the frame's corner
    // (544, 449) before its pixels are looked up.
    const QRectF view = navigator.visibleRect().translated(box.topLeft());
    const QColor inView = shot.pixelColor(view.center().toPoint());
    const QColor outside = shot.pixelColor((box.topLeft() + QPointF(20, 20)).toPoint());
    EXPECT_EQ(inView, QColor(0, 200, 0)) << "the part in view shows the picture as it is";
    EXPECT_LT(outside.green(), 150) << "the rest is dimmed";
    EXPECT_GT(outside.green(), 60) << "but still shows the picture";
    // Probed one pixel inside the left edge at half height, on the outline and away from its
    // corners.
    const QColor edge = shot.pixelColor((view.topLeft() + QPointF(1, view.height() / 2)).toPoint());
    EXPECT_EQ(edge, kAccent) << "outlined in the accent";

    // No picture: the frame alone, nothing stale.
    frame = QImage();
    (void)navigator.grab();
    // The second grab asks again and gets a null image, which must replace the earlier thumbnail.
    EXPECT_TRUE(navigator.thumbnail().isNull());
}

}  // namespace
}  // namespace zv::test
