/*
 * Exercises a hover tooltip, a folding section, a radio card and a settings checkbox. Tooltip
 * placement is tested as plain arithmetic on rectangles; the other behaviour is driven by enter,
 * leave and mouse events, mostly on widgets shown in a ThemedHost window. The card and the
 * checkbox report a tapped value through a callback, and the owner hands the new state back
 * through setGroupValue or setValue. The section unfolds after the current event, so its tests
 * call settle first.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/expandable_section.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"

using namespace zv;
using P = CustomHoverTooltipPlacement;
using test::ThemedHost;

TEST(CustomHoverTooltip, BubblePositionByPlacementClampedToTheOverlay) {
    const QRectF anchor(100, 50, 40, 20);  // right 140, bottom 70, centre x 120
    const QSizeF bubble(60, 30);
    const QSizeF overlay(400, 300);
    struct Case {
        const char* what;
        QRectF anchor;
        QSizeF bubble;
        P placement;
        // Added to the placement's base point. For right, 140 + 10 and 50 - 4 give (150, 46); for
        // belowEnd the right edges are lined up first, so x is 140 - 60 + 10 = 90.
        QPointF offset;
        // Top left corner after clamping. In the right edge case 390 + 10 = 400 would leave no
        // room for a bubble 60 wide, so x becomes 400 - 60 = 340; at the bottom 304 becomes 300 -
        // 30 = 270.
        QPointF expected;
    };
    // For belowCenter, x is 120 - 30 + 5 = 95 and y is 70 + 4 + 4.5 = 78.5. In the oversized case
    // the upper limit for x is 400 - 500 = -100, below the lower limit 0, and 0 has to win.
    const Case cases[] = {
        {"right", anchor, bubble, P::right, {10, -4}, {150, 46}},
        {"below start", anchor, bubble, P::belowStart, {10, 4}, {110, 74}},
        {"below centre takes half the x offset and 4.5 more",
         anchor,
         bubble,
         P::belowCenter,
         {10, 4},
         {95, 78.5}},
        {"below end", anchor, bubble, P::belowEnd, {10, 4}, {90, 74}},
        {"pushed back from the right edge", QRectF(370, 50, 20, 20), bubble, P::right, {10, 0}, {340, 50}},
        {"pushed back from the bottom edge",
         QRectF(10, 290, 20, 10),
         bubble,
         P::belowStart,
         {0, 4},
         {10, 270}},
        {"never above or left of 0", QRectF(0, 0, 10, 10), bubble, P::right, {-50, -50}, {0, 0}},
        {"larger than the overlay sits at 0", anchor, QSizeF(500, 400), P::belowCenter, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CustomHoverTooltip::bubblePosition(c.anchor, c.bubble, overlay, c.placement, c.offset),
                  c.expected);
    }
}

TEST(CustomHoverTooltip, MaybeReturnsTheChildItselfWhenThereIsNothingToSay) {
    QWidget child;
    // Three reasons for no wrapper: the condition is false, there is no message, or the message is
    // only spaces.
    EXPECT_EQ(CustomHoverTooltip::maybe(&child, false, QStringLiteral("why")), &child);
    EXPECT_EQ(CustomHoverTooltip::maybe(&child, true, std::nullopt), &child);
    EXPECT_EQ(CustomHoverTooltip::maybe(&child, true, QStringLiteral("   ")), &child);

    QWidget holder;
    auto* inner = new QWidget(&holder);
    QWidget* wrapped = CustomHoverTooltip::maybe(inner, true, QStringLiteral("  Busy streaming "));
    // The cast gives null if the bare child came back, and the ASSERT then stops the test before
    // tip is used.
    auto* tip = qobject_cast<CustomHoverTooltip*>(wrapped);
    ASSERT_NE(tip, nullptr);
    // The message is trimmed before it is stored, and the same trimmed text becomes the child's
    // accessible description. The placement, offset and wait checked below are the values used
    // when the caller gives none.
    EXPECT_EQ(tip->params().message, QStringLiteral("Busy streaming"));
    EXPECT_EQ(tip->params().placement, P::right);
    EXPECT_EQ(tip->params().tooltipOffset, QPointF(10, -4));
    EXPECT_EQ(tip->params().waitDurationMs, 0);
    EXPECT_EQ(tip->child(), inner);
    EXPECT_EQ(inner->accessibleDescription(), QStringLiteral("Busy streaming"));
    delete tip;
}

TEST(CustomHoverTooltip, ShowsAtOnceOnEnterAndHidesOnLeave) {
    ThemedHost host(PredefinedThemes::mountainGreen());
    CustomHoverTooltipParams p;
    p.message = QStringLiteral("Explains the control");
    // At x 700 in a window 800 wide there are at most 100 pixels to the right, so the position
    // puts the clamping to the test.
    auto* tip = host.add(new CustomHoverTooltip(p), QPoint(700, 500));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window.get()));
    // No background was given, so the theme's button colour is used.
    EXPECT_EQ(tip->resolvedBackground(), PredefinedThemes::mountainGreen().buttonColor);
    test::hover(tip);
    ASSERT_TRUE(tip->isBubbleShown());
    QLabel* bubble = tip->bubble();
    EXPECT_EQ(bubble->text(), QStringLiteral("Explains the control"));
    EXPECT_LE(bubble->width(), 280);
    // A bubble that took mouse events could come under the pointer and cause a leave on the
    // control that it explains.
    EXPECT_TRUE(bubble->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Near the bottom-right corner: pushed back inside the window.
    EXPECT_LE(bubble->geometry().right(), host.window->width() - 1);
    // QRect::bottom() is the last row inside the rectangle, so in a window 600 high the largest
    // allowed value is 599.
    EXPECT_LE(bubble->geometry().bottom(), host.window->height() - 1);
    test::unhover(tip);
    EXPECT_FALSE(tip->isBubbleShown());
}

TEST(CustomHoverTooltip, LeavingBeforeTheWaitEndsShowsNothing) {
    ThemedHost host;
    CustomHoverTooltipParams p;
    p.message = QStringLiteral("Later");
    p.waitDurationMs = 40;
    p.backgroundColor = QColor(Qt::black);
    auto* tip = host.add(new CustomHoverTooltip(p));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window.get()));
    // A colour given in the parameters takes precedence over the theme's button colour.
    EXPECT_EQ(tip->resolvedBackground(), QColor(Qt::black));
    test::hover(tip);
    // With a wait set, entering only marks the bubble as pending. Leaving has to clear that mark,
    // or the bubble would appear with the pointer gone.
    EXPECT_TRUE(tip->isShowPending());
    EXPECT_FALSE(tip->isBubbleShown());
    test::unhover(tip);
    EXPECT_FALSE(tip->isShowPending());
    // Nothing to wait for: the wait (40 ms) passes without the bubble.
    test::waitUntil([&] { return tip->isBubbleShown(); }, 80);
    EXPECT_FALSE(tip->isBubbleShown());

    // Staying past the wait shows it.
    test::hover(tip);
    EXPECT_TRUE(test::waitUntil([&] { return tip->isBubbleShown(); }, 20000));
}

TEST(ExpandableSection, InitiallyExpandedShowsTheArrowDownAndUnfoldsAfterTheFirstEvent) {
    ThemedHost host;
    auto* section =
        host.add(new ExpandableSection(QStringLiteral("Advanced"), new QLabel(QStringLiteral("body")), true));
    // The two states differ for a moment: isExpanded takes the constructor's value at once, while
    // isTileExpanded, which goes with the visible content, follows after the first event.
    EXPECT_TRUE(section->isExpanded());
    EXPECT_FALSE(section->isTileExpanded());
    test::settle();
    EXPECT_TRUE(section->isTileExpanded());
    EXPECT_TRUE(section->content()->isVisible());

    // A click on the header changes both states and hides the content directly, without waiting
    // for another event.
    QTest::mouseClick(section->headerRow(), Qt::LeftButton);
    EXPECT_FALSE(section->isTileExpanded());
    EXPECT_FALSE(section->isExpanded());
    EXPECT_FALSE(section->content()->isVisible());
}

TEST(ExpandableSection, TakesANewInitiallyExpandedAfterTheEvent) {
    ThemedHost host;
    auto* section =
        host.add(new ExpandableSection(QStringLiteral("More"), new QLabel(QStringLiteral("body"))));
    test::settle();
    EXPECT_FALSE(section->isTileExpanded());
    section->setInitiallyExpanded(true);
    // Unlike the constructor's value, a later one leaves even isExpanded unchanged until the event
    // is over.
    EXPECT_FALSE(section->isExpanded());
    test::settle();
    EXPECT_TRUE(section->isExpanded());
    EXPECT_TRUE(section->isTileExpanded());
    section->setInitiallyExpanded(false);
    test::settle();
    EXPECT_FALSE(section->isExpanded());
    EXPECT_FALSE(section->isTileExpanded());
}

TEST(RadioOptionCard, SelectedCardHasTheThickOrangeOutlineOthersTheButtonColour) {
    for (const auto& t : PredefinedThemes::allThemes()) {
        SCOPED_TRACE(t.name.toStdString());
        ThemedHost host(t);
        QList<QString> chosen;
        auto onChanged = [&](const QString& v) { chosen << v; };
        // The card's own value comes before the group value. This card has "a" for both and is
        // selected; the next has "b" against "a" and is not.
        auto* a = host.add(new RadioOptionCard<QString>(new QLabel(QStringLiteral("A")), QStringLiteral("a"),
                                                        QStringLiteral("a"), onChanged, t));
        auto* b = host.add(new RadioOptionCard<QString>(new QLabel(QStringLiteral("B")), QStringLiteral("b"),
                                                        QStringLiteral("a"), onChanged, t,
                                                        new QLabel(QStringLiteral("details"))),
                           QPoint(10, 120));
        EXPECT_TRUE(a->isSelected());
        EXPECT_DOUBLE_EQ(a->outlineWidth(), 3.5);
        EXPECT_EQ(a->outlineColor(), KitColors::accentOrange);
        EXPECT_TRUE(a->radioMark()->isChecked());
        EXPECT_FALSE(b->isSelected());
        EXPECT_DOUBLE_EQ(b->outlineWidth(), 1.0);
        EXPECT_EQ(b->outlineColor(), t.buttonColor);
        EXPECT_FALSE(b->radioMark()->isChecked());
        ASSERT_NE(b->details(), nullptr);

        // Tapping the selected card reports its own value again; the mark does the same.
        QTest::mouseClick(a->titleRow(), Qt::LeftButton);
        QTest::mouseClick(b->radioMark(), Qt::LeftButton);
        EXPECT_EQ(chosen, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));

        // Each card keeps its own copy of the group value, so the owner has to update them all.
        // Between these two calls both cards count as selected.
        b->setGroupValue(QStringLiteral("b"));
        a->setGroupValue(QStringLiteral("b"));
        EXPECT_TRUE(b->isSelected());
        EXPECT_FALSE(a->isSelected());
        EXPECT_EQ(a->outlineColor(), t.buttonColor);
    }
}

// An unchosen ring is drawn plainly on the panel under it: on a white dialog and on one in the
// theme's own colour alike, its darkest (or lightest) pixel stands well apart from the panel.
TEST(RadioOptionCard, AnUnchosenRingShowsOnLightAndThemeColouredDialogs) {
    for (const KitDialogSurface surface : {KitDialogSurface::light, KitDialogSurface::theme}) {
        SCOPED_TRACE(surface == KitDialogSurface::light ? "light" : "theme");
        ThemedHost host;
        auto* frame = host.add(new KitDialogFrame(nullptr, surface));
        frame->resize(300, 200);
        const ThemeColors theme = host.provider->currentTheme();
        // The callback is empty because nothing is tapped here. The frame is the parent, so the
        // ring is painted over the frame's panel.
        auto* card = new RadioOptionCard<QString>(new QLabel(QStringLiteral("B")), QStringLiteral("b"),
                                                  QStringLiteral("a"), {}, theme, nullptr, frame);
        card->move(20, 20);
        card->resize(240, 60);
        card->show();
        test::settle();
        const QColor panel = frame->colors().background;
        KitRadioMark* mark = card->radioMark();
        // The frame is grabbed, not the mark alone, so that the picture includes the panel behind
        // the ring. mapTo turns the mark's origin into frame coordinates for the cut-out.
        const QImage ring = frame->grab(QRect(mark->mapTo(frame, QPoint(0, 0)), mark->size())).toImage();
        int farthest = 0;
        for (int y = 0; y < ring.height(); ++y) {
            for (int x = 0; x < ring.width(); ++x) {
                const QColor c = ring.pixelColor(x, y);
                // The absolute difference lets the ring be darker or lighter than the panel. On a
                // white panel of grey 255, some pixel has to be below 195 to pass.
                farthest = std::max(farthest, std::abs(qGray(c.rgb()) - qGray(panel.rgb())));
            }
        }
        EXPECT_GT(farthest, 60);
    }
}

TEST(SettingsCheckboxOption, ReportsTheNewValueAndShowsWhatTheOwnerGives) {
    ThemedHost host;
    QList<bool> reported;
    auto* option = host.add(new SettingsCheckboxOption(
        false, [&](bool v) { reported << v; }, QStringLiteral("Show at start")));
    EXPECT_FALSE(option->checkBox()->isChecked());
    EXPECT_EQ(option->checkBox()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(option->checkBox(), Qt::LeftButton);
    EXPECT_EQ(reported, QList<bool>{true});
    // Handing the value back causes no report of its own: after the second click the list holds
    // just true and false.
    option->setValue(true);
    EXPECT_TRUE(option->checkBox()->isChecked());
    QTest::mouseClick(option->checkBox(), Qt::LeftButton);
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    EXPECT_EQ(option->label()->text(), QStringLiteral("Show at start"));
}
