/*
 * Checks the focus assist widgets against a real monitor that they share with the test through a
 * provider container. The stream status is replaced by one the test sets, and it decides whether
 * the button is available and whether an open popover and the monitor's enabled state last. The
 * button opens the popover, whose switch and segments write to the monitor; the overlay reads the
 * monitor and derives panel and outline from it. After a status change the tests let the event
 * loop settle before they look at the widgets.
 */
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "features/focus_assist/presentation/widgets/focus_assist_control_button.h"
#include "features/focus_assist/presentation/widgets/focus_assist_popover.h"
#include "features/focus_assist/presentation/widgets/focus_metric_overlay.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/switch_button.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using std::chrono::microseconds;

struct FocusWidgetFixture {
    FocusWidgetFixture() {
        // Replaced before anything is read from the container, so that the widgets see the status
        // the test controls.
        container.overrideWith(previewOverlayStreamStatusProvider, status);
        window.resize(1000, 700);
    }
    FocusMonitorNotifier& monitor() { return container.read(focusMonitorNotifierProvider); }

    // Members are destroyed in reverse order: the window goes first and takes its child buttons
    // along while the container they were built with still exists.
    std::shared_ptr<PreviewOverlayStreamStatusNotifier> status =
        std::make_shared<PreviewOverlayStreamStatusNotifier>();
    ProviderContainer container;
    QWidget window;
};

TEST(FocusPopover, PlacementStaysInsideTheWindow) {
    struct Row {
        const char* name;
        QRectF button;
        QSizeF overlay;
        QPointF expected;
    };
    // The popover is 280 wide, centred on the button and kept 8 away from the sides. In the
    // middle, centre 420 - 140 = 280; at the right edge, 1000 - 280 - 8 = 712. At the left edge 20
    // - 140 = -120 becomes 8, and in the window that is too narrow the left margin wins over the
    // right one.
    const std::vector<Row> rows{
        {"right edge of 1,000", QRectF(960, 600, 40, 40), QSizeF(1000, 700), QPointF(712, 480)},
        {"middle", QRectF(400, 100, 40, 40), QSizeF(1000, 700), QPointF(280, 140)},
        {"left edge", QRectF(0, 0, 40, 40), QSizeF(1000, 700), QPointF(8, 40)},
        {"window narrower than the popover", QRectF(100, 10, 40, 40), QSizeF(200, 150), QPointF(8, 8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FocusAssistPopover::placement(row.button, row.overlay), row.expected);
    }
}

TEST(FocusButton, OpensOnlyForAStreamingLocalCameraAndAPressOutsideCloses) {
    FocusWidgetFixture f;
    auto* button = new FocusAssistControlButton(f.container, &f.window);
    // Close enough to the right edge that centring alone would push the popover out of the window.
    button->move(900, 600);
    f.window.show();
    settle();
    button->button()->click();
    EXPECT_FALSE(button->popoverLayer()) << "nothing streams";

    // The first flag says that a preview streams, the second that its camera is local; the button
    // needs both.
    f.status->setStatus({true, false});
    settle();
    EXPECT_FALSE(button->isAvailable()) << "a network camera has no focus assist";
    f.status->setStatus({true, true});
    settle();
    button->button()->click();
    ASSERT_TRUE(button->popoverLayer());
    FocusAssistPopover* popover = button->popoverLayer()->popover();
    EXPECT_LE(popover->x(), 712);
    EXPECT_GE(popover->x(), 8);

    // The switch and the segments drive the monitor.
    popover->enableSwitch()->track()->setFocus();
    QTest::mouseClick(popover->enableSwitch()->track(), Qt::LeftButton);
    EXPECT_TRUE(f.monitor().state().enabled);
    QTest::mouseClick(popover->algorithms(), Qt::LeftButton, {},
                      popover->algorithms()->segmentRect(2).center().toPoint());
    EXPECT_EQ(f.monitor().state().algorithm, FocusAlgorithm::laplacian);
    EXPECT_EQ(popover->algorithms()->selectedIndex(), 2);

    // The popover stays at least 8 away from the left edge, so x = 5 on the layer is outside it
    // wherever it was placed.
    QTest::mousePress(button->popoverLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(button->popoverLayer());
    EXPECT_TRUE(f.monitor().state().enabled) << "closing the popover leaves focus assist on";
}

TEST(FocusButton, StoppingThePreviewSwitchesOffAndClosesThePopover) {
    FocusWidgetFixture f;
    auto* button = new FocusAssistControlButton(f.container, &f.window);
    f.window.show();
    f.status->setStatus({true, true});
    settle();
    button->button()->click();
    f.monitor().setEnabled(true);
    ASSERT_TRUE(button->popoverLayer());
    EXPECT_EQ(button->button()->params().iconColor, button->button()->themeColors().accentColor);

    // The camera stays local, so the end of the stream alone must close the popover, switch the
    // monitor off and disable the button.
    f.status->setStatus({false, true});
    settle();
    EXPECT_FALSE(button->popoverLayer());
    EXPECT_FALSE(f.monitor().state().enabled);
    EXPECT_FALSE(button->button()->isEnabled());
}

TEST(FocusOverlay, PanelColoursAndTextsFollowTheResult) {
    struct Row {
        const char* name;
        std::optional<double> percent;
        std::optional<QString> error;
        QColor accent;
        QString label;
    };
    // The percentage picks the accent: 55 still counts as near and 54.4 already as soft, while the
    // label shows it rounded to 54. Without a result an error decides the panel, and without an
    // error it reads as measuring.
    const std::vector<Row> rows{
        {"measuring", std::nullopt, std::nullopt, QColor(0xF5, 0x63, 0x23), "Focus assist measuring"},
        {"error", std::nullopt, QStringLiteral("broken"), QColor(0xB3, 0x29, 0x22), "Focus assist error"},
        {"sharp", 85, std::nullopt, QColor(0x3F, 0xA2, 0x52), "Focus score 85"},
        {"near", 55, std::nullopt, QColor(0xF5, 0x63, 0x23), "Focus score 55"},
        {"soft", 54.4, std::nullopt, QColor(0xB5, 0xCC, 0xD8), "Focus score 54"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FocusMonitorState state{true, FocusAlgorithm::brenner, FocusRoiMode::center, {}, row.error};
        // A row without a percentage leaves latestResult empty, which is the state before the
        // first score and after an error.
        if (row.percent) {
            state.latestResult =
                FocusMetricResult{FocusAlgorithm::brenner,  FocusRoiMode::center, 12.34, *row.percent, 20.0,
                                  FocusMetricTrend::rising, microseconds(5),      {}};
        }
        const FocusMetricPanelContent c = FocusMetricPanelContent::of(state);
        EXPECT_EQ(c.accent, row.accent);
        EXPECT_EQ(c.accessibleLabel, row.label);
        // Raw score and peak are shown with one decimal, so 12.34 becomes 12.3 and 20 becomes
        // 20.0.
        if (row.percent) {
            EXPECT_EQ(c.detail, QStringLiteral("BRN 12.3"));
            EXPECT_EQ(c.peak, QStringLiteral("Peak 20.0"));
        }
    }
}

TEST(FocusOverlay, OutlinesTheCentreRegionAndDrawsNothingWhileOff) {
    FocusWidgetFixture f;
    FocusMetricOverlay overlay(f.container);
    overlay.resize(1000, 500);
    EXPECT_TRUE(overlay.panelRect().isEmpty());
    EXPECT_TRUE(overlay.roiOutlineRect().isEmpty());
    // The overlay lies over the preview and must let clicks through to what is below.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    f.monitor().setEnabled(true);
    // The centre region scaled to the overlay: 0.3 * 1000 = 300, 0.3 * 500 = 150, 0.4 * 1000 = 400
    // and 0.4 * 500 = 200.
    EXPECT_EQ(overlay.roiOutlineRect(), QRectF(300, 150, 400, 200));
    // For a QRectF the right edge is x plus width, without the offset of 1 that QRect has, so the
    // margin of 8 can be compared directly.
    EXPECT_EQ(overlay.panelRect().topRight(), QPointF(1000 - 8, 8));
    EXPECT_EQ(overlay.panelRect().width(), 168);
    f.monitor().setRoiMode(FocusRoiMode::fullFrame);
    EXPECT_TRUE(overlay.roiOutlineRect().isEmpty());
}

}  // namespace
}  // namespace zv::test
