/*
 * Drives the property control widgets with real mouse and key events and checks what they send and
 * show. Input goes through an entry box, button, slider, switch or menu to a callback, which the
 * tests record in a list; setConfig stands for the camera's answer coming back. A widget does not
 * take its own sent value as the new state of the property, so several tests call setConfig
 * between two actions. Windows must be active before typing, because commits depend on focus, and
 * timed behaviour runs on ManualTimers so that no test waits for real time.
 */
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "features/property_controls/presentation/widgets/adjustable_value_display.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "features/property_controls/presentation/widgets/property_slider.h"
#include "features/property_controls/presentation/widgets/property_value_display.h"
#include "features/property_controls/presentation/widgets/toggle_button.h"
#include "features/property_controls/presentation/widgets/unit_control.h"
#include "features/property_controls/presentation/widgets/value_entry_text.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "property_controls/manual_timers.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::settle;

// Shows w in an active window so that clicks give the focus like on screen.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    // ASSERT leaves only this helper when it fails: the failure is recorded, but the calling test
    // carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Clicks for focus, selects everything and deletes it before typing, so the old value never mixes
// with the new text. An empty text therefore means a field the user has cleared. Nothing is
// committed here; the caller presses Enter or moves the focus.
void typeInto(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST(ValueEntryBoxTest, IntegerBoxCommitsClampedWholeNumbersOnly) {
    struct Case {
        const char* typed;
        QString shownBeforeEnter;
        std::optional<int> sent;
        QString shownAfter;
    };
    // Characters that cannot belong to a whole number are dropped as they are typed, so "4.5"
    // becomes 45, not 4, and "aUtO" leaves an empty field. An empty field sends nothing and brings
    // back 50. Numbers too large for an int must clamp to the nearest end instead of wrapping
    // round.
    const std::vector<Case> cases = {
        {"12a", "12", 12, "12"},
        {"-5", "-5", 0, "0"},
        {"500", "500", 100, "100"},
        {"", "", std::nullopt, "50"},
        {"aUtO", "", std::nullopt, "50"},
        {"99999999999999999999999999", "99999999999999999999999999", 100, "100"},
        {"-99999999999999999999999999", "-99999999999999999999999999", 0, "0"},
        {"4.5", "45", 45, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QList<int> sent;
        PropertyValueDisplay box({QStringLiteral("50"), true, 0, 100}, [&](int v) { sent << v; });
        showActive(box);
        typeInto(box.field(), QString::fromUtf8(c.typed));
        // Clamping waits for the commit: "500" stays visible until Enter turns it into 100.
        // Clamping on each key would get in the way of typing longer numbers.
        EXPECT_EQ(box.text(), c.shownBeforeEnter);
        EXPECT_TRUE(box.isEditing());
        QTest::keyClick(box.field(), Qt::Key_Return);
        EXPECT_FALSE(box.isEditing());
        EXPECT_EQ(sent, c.sent ? QList<int>{*c.sent} : QList<int>{});
        EXPECT_EQ(box.text(), c.shownAfter);
    }
}

TEST(ValueEntryBoxTest, IntegerBoxKeepsTypedTextAgainstOutsideValuesAndIgnoresInputWhenDisabled) {
    QList<int> sent;
    PropertyValueDisplay box({QStringLiteral("80"), true, 0, 255}, [&](int v) { sent << v; });
    showActive(box);
    typeInto(box.field(), QStringLiteral("7"));
    // The new value arrives during an edit. It must not replace the text, or the user's input
    // would disappear under a camera update.
    box.setConfig({QStringLiteral("81"), true, 0, 255});
    EXPECT_EQ(box.text(), "7") << "an outside value while typing";
    QTest::keyClick(box.field(), Qt::Key_Enter);
    EXPECT_EQ(sent, QList<int>{7});
    // This configuration equals the previous one, while the box now shows the committed 7.
    // Skipping the update because the configurations are equal would leave 7 on screen.
    box.setConfig({QStringLiteral("81"), true, 0, 255});
    EXPECT_EQ(box.text(), "81") << "the value from outside (what the camera holds, the committed one "
                                   "refused) replaces the committed text, though the same as before";
    box.setConfig({QStringLiteral("7"), true, 0, 255});
    box.setConfig({QStringLiteral("9"), true, 0, 255});
    EXPECT_EQ(box.text(), "9");

    typeInto(box.field(), QStringLiteral("12"));
    box.field()->clearFocus();
    EXPECT_EQ(sent, (QList<int>{7, 12})) << "losing the focus commits";

    sent.clear();
    PropertyValueDisplay disabled({QStringLiteral("Auto"), false, 0, 255}, [&](int v) { sent << v; });
    showActive(disabled);
    // The same clicks and keys as for an enabled box, so the check covers both gaining focus and
    // typing. "Auto" has to survive the select-all and delete as well.
    typeInto(disabled.field(), QStringLiteral("5"));
    QTest::keyClick(disabled.field(), Qt::Key_Return);
    EXPECT_EQ(disabled.text(), "Auto");
    EXPECT_FALSE(disabled.isEditing());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(disabled.displayColor(), AppTheme::disabledWhite);
    EXPECT_EQ(box.displayColor(), QColor(0xB5, 0xCC, 0xD8));
}

TEST(ValueEntryBoxTest, ExposureEditorScalesRoundsAndClamps) {
    struct Case {
        const char* what;
        std::optional<int> decimals;
        int min;
        const char* typed;
        std::optional<int> sent;
        QString shownAfter;
    };
    // With three decimals the text is in thousandths: 2.25 is sent as 2250 and shown as 2.250.
    // Scaling and rounding come before clamping, so 0.0004 becomes 0.4, rounds to 0 and is raised
    // to the minimum 100. An exact half rounds away from zero: -0.0005 is -0.5 and goes to -1.
    // Without decimals there is no scaling, and 12.6 is sent as 13.
    const std::vector<Case> cases = {
        {"milliseconds", 3, 0, "2.25", 2250, "2.250"},
        {"below the range", 3, 100, "0.0004", 100, "0.100"},
        {"half away from zero", 3, -5000, "-0.0005", -1, "-0.001"},
        {"whole microseconds", std::nullopt, 0, "12.6", 13, "13"},
        {"beyond every integer", 3, 0, "99999999999999999999999.5", 100000, "100.000"},
        {"not a number", 3, 0, ".", std::nullopt, "1.500"},
        {"auto", 3, 0, "auto", std::nullopt, "1.500"},
        {"typed letters", std::nullopt, 0, "1x2", 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> sent;
        // The start value 1500 lies inside the range of each case, so a refused entry can return
        // to it unchanged.
        AdjustableValueDisplay editor({1500, true, c.min, 100000, std::nullopt, 1000, c.decimals},
                                      [&](int v) { sent << v; });
        showActive(editor);
        EXPECT_EQ(editor.text(), c.decimals ? "1.500" : "1500");
        typeInto(editor.field(), QString::fromUtf8(c.typed));
        QTest::keyClick(editor.field(), Qt::Key_Return);
        EXPECT_EQ(sent, c.sent ? QList<int>{*c.sent} : QList<int>{});
        EXPECT_EQ(editor.text(), c.shownAfter);
    }
}

TEST(ValueEntryBoxTest, ExposureEditorButtonsStepFromTheShownText) {
    test::ManualTimers timers;
    QList<int> sent;
    AdjustableValueDisplay editor({1500, true, 0, 5000, std::nullopt, 1000, 3}, [&](int v) { sent << v; },
                                  timers.factory(), {300, 100, 500});
    showActive(editor);

    typeInto(editor.field(), QStringLiteral("3"));
    // Pressing the button takes the focus from the field, which commits the typed 3 as 3000. The
    // step then adds the increment 1000 to the shown text and sends 4000. Stepping from the
    // configured 1500 would lose what was typed.
    QTest::mouseClick(editor.plusButton(), Qt::LeftButton);
    EXPECT_EQ(sent, (QList<int>{3000, 4000})) << "the typed value first, then one step from it";
    EXPECT_FALSE(editor.field()->hasFocus());

    sent.clear();
    editor.setConfig({5000, true, 0, 5000, std::nullopt, 1000, 3});
    EXPECT_EQ(editor.text(), "5.000");
    // 5000 plus 1000 is clamped back to 5000 and is still sent. The widget does not suppress a
    // value because it equals the present one.
    QTest::mouseClick(editor.plusButton(), Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{5000}) << "plus at the maximum sends the maximum again";
    QTest::mouseClick(editor.minusButton(), Qt::LeftButton);
    EXPECT_EQ(sent, (QList<int>{5000, 4000}));

    // Holding plus: recognised after 500 ms, then steps at 400, 500, ..., 1000 ms.
    sent.clear();
    editor.setConfig({2000, true, 0, 9000, std::nullopt, 1000, 3});
    // The press alone sends nothing, and neither does the recognition at 500 ms. A quick tap and a
    // hold must stay distinguishable, or a hold would begin with an extra step.
    QTest::mousePress(editor.plusButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.plusButton()->isPressed());
    timers.advance(500);
    EXPECT_TRUE(sent.isEmpty());
    // One millisecond past the last expected tick: the steps at 400 to 1000 ms make seven, and the
    // next would come at 1100. No setConfig arrives in between, so each one computes 2000 plus
    // 1000 again.
    timers.advance(1001);
    EXPECT_EQ(sent, QList<int>(7, 3000)) << "each tick steps from the text still shown";
    QTest::mouseRelease(editor.plusButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.isRepeating());
    timers.advance(1000);
    EXPECT_EQ(sent.size(), 7) << "no tap step after a long press, nothing after the release";
}

TEST(ValueEntryBoxTest, DisabledEditorButtonsDoNothingAndShowNoMarks) {
    test::ManualTimers timers;
    QList<int> sent;
    AdjustableValueDisplay editor({1500, false, 0, 5000, std::nullopt, 1000, std::nullopt},
                                  [&](int v) { sent << v; }, timers.factory(), {300, 100, 500});
    showActive(editor);
    QTest::mouseMove(editor.plusButton());
    QTest::mousePress(editor.plusButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.plusButton()->isPressed());
    EXPECT_FALSE(editor.plusButton()->isHovered());
    EXPECT_EQ(editor.plusButton()->background(), QColor(Qt::transparent));
    // Longer than the 500 ms for recognising a hold plus several repeat intervals, so a timer
    // started by the ignored press would have shown itself.
    timers.advance(2000);
    QTest::mouseRelease(editor.plusButton(), Qt::LeftButton);
    EXPECT_TRUE(sent.isEmpty());

    // The same editor is enabled again, which shows that the ignored press left no state behind
    // that blocks the next one. The tap on minus then gives 1500 minus 1000.
    editor.setConfig({1500, true, 0, 5000, std::nullopt, 1000, std::nullopt});
    QTest::mousePress(editor.minusButton(), Qt::LeftButton);
    QColor pressed(0xB5, 0xCC, 0xD8);
    // The expected colour is built through setAlphaF so that both sides hold the alpha value as
    // QColor stores it, not as a plain 0.3.
    pressed.setAlphaF(0.3);
    EXPECT_EQ(editor.minusButton()->background(), pressed);
    QTest::mouseRelease(editor.minusButton(), Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{500});
}

TEST(ValueEntryBoxTest, BoxesClosedWhileTypingSendNothing) {
    // Closing the window takes the focus from the field; that must not commit into a box being destroyed.
    QList<int> sent;
    auto box = std::make_unique<PropertyValueDisplay>(ValueDisplayConfig{QStringLiteral("50"), true, 0, 100},
                                                      [&](int v) { sent << v; });
    showActive(*box);
    typeInto(box->field(), QStringLiteral("7"));
    ASSERT_TRUE(box->isEditing());
    // Destroyed with the 7 still uncommitted. The callback writes to sent, which is declared
    // before the box and so outlives it; a commit during destruction would therefore show up in
    // the list.
    box.reset();

    auto editor = std::make_unique<AdjustableValueDisplay>(
        AdjustableValueDisplayConfig{1500, true, 0, 5000, std::nullopt, 1000, 3}, [&](int v) { sent << v; });
    showActive(*editor);
    typeInto(editor->field(), QStringLiteral("3"));
    editor.reset();
    EXPECT_TRUE(sent.isEmpty());
}

// Turns a slider value into a point on the bar, at a fixed height of 12 pixels. The position is
// rounded to a whole pixel, so the slider may read back a slightly different value, which its own
// step then evens out.
QPoint at(const SliderGeometry& g, double value) { return QPoint(qRound(g.xFor(value)), 12); }

TEST(ControlWidgetTest, SlidersRoundTheirPositionsAndWriteOneEndAtATime) {
    QList<int> sent;
    PropertySlider half(
        {0, 25, 5, 0.5, std::nullopt, true, false}, [&](int v) { sent << v; }, false);
    showActive(half);
    // The step of 0.5 allows 12.5, but the callback takes an int, so 13 is sent. With a step of
    // 0.1 the click at 12.4 below gives 12. The third slider is disabled and adds nothing to the
    // list.
    QTest::mouseClick(half.bar(), Qt::LeftButton, {}, at(half.bar()->geometry(), 12.5));
    PropertySlider tenth(
        {0, 25, 5, 0.1, std::nullopt, true, false}, [&](int v) { sent << v; }, false);
    showActive(tenth);
    QTest::mouseClick(tenth.bar(), Qt::LeftButton, {}, at(tenth.bar()->geometry(), 12.4));
    PropertySlider disabled(
        {0, 25, 5, 0.5, std::nullopt, false, true}, [&](int v) { sent << v; }, false);
    showActive(disabled);
    QTest::mouseClick(disabled.bar(), Qt::LeftButton, {}, at(disabled.bar()->geometry(), 20));
    EXPECT_EQ(sent, (QList<int>{13, 12}));

    // The middle label exists only while a default is set: removing it through setConfig leaves
    // two labels, not an empty one between them.
    PropertySlider labelled({0, 100, 5, 1, 50, true, false}, {}, true);
    EXPECT_EQ(labelled.rangeLabelTexts(), (QStringList{"0", "Default: 50", "100"}));
    labelled.setConfig({0, 100, 5, 1, std::nullopt, true, false}, true);
    EXPECT_EQ(labelled.rangeLabelTexts(), (QStringList{"0", "100"}));

    QList<QPair<PropertyIdentifier, int>> writes;
    // Both ends share a track of 0 to 100, but the lower one may move within 0 to 50 and the upper
    // one within 40 to 100. The two limits overlap, so clamping has to use each end's own bounds.
    RangeSliderConfig config{0,
                             100,
                             {20, 80},
                             0,
                             50,
                             40,
                             100,
                             1,
                             true,
                             false,
                             IspPropertyId::ehdrRatioMin,
                             IspPropertyId::ehdrRatioMax};
    PropertyRangeSlider range(config, [&](PropertyIdentifier id, int v) { writes.append({id, v}); });
    showActive(range);
    // Taken after the window is shown, so the pixel positions match the size the range slider
    // really has.
    const SliderGeometry g = range.geometry();
    QTest::mousePress(range.bar(), Qt::LeftButton, {}, at(g, 20));
    // Dragging the lower end to 70 is cut to its own maximum of 50. The upper end dragged to 30
    // below stops at 40 in the same way.
    QTest::mouseMove(range.bar(), at(g, 70));
    QTest::mouseRelease(range.bar(), Qt::LeftButton, {}, at(g, 70));
    QTest::mousePress(range.bar(), Qt::LeftButton, {}, at(g, 80));
    QTest::mouseMove(range.bar(), at(g, 30));
    QTest::mouseRelease(range.bar(), Qt::LeftButton, {}, at(g, 30));
    // Both positions differ from the configured 20 and 80, yet one write results: the lower end,
    // with 30.4 rounded to 30. The call after it rounds to 20 and 80, which equals the configured
    // pair, so it writes nothing. No setConfig came in between, so 20 and 80 are still the
    // reference.
    range.reportPositions(30.4, 90);
    range.reportPositions(19.6, 80.2);
    const QList<QPair<PropertyIdentifier, int>> expected = {{IspPropertyId::ehdrRatioMin, 50},
                                                            {IspPropertyId::ehdrRatioMax, 40},
                                                            {IspPropertyId::ehdrRatioMin, 30}};
    EXPECT_EQ(writes, expected) << "own bounds, the lower end first, nothing for an unchanged pair";
    EXPECT_EQ(RangeValue(10, 20).toString(), "RangeValue(10.0, 20.0)");
}

// Wraps a control kind in a row with a label and leaves the other settings at their defaults, so a
// test sets by hand only what it is about.
PropertyControlConfig row(PropertyControlKind kind) {
    PropertyControlConfig c;
    c.displayName = QStringLiteral("Label");
    c.kind = std::move(kind);
    return c;
}

TEST(ControlWidgetTest, RowsSendTheValuesOfTheirKind) {
    ProviderContainer container;
    QList<int> sent;
    const auto record = [&](int v) { sent << v; };

    // The on value is 0 and the off value 1, the reverse of the usual reading. A switch that sent
    // its boolean as a number would fail here.
    PropertyControl ehdr(container, row(SwitchPropertyConfig{{false, true, {}}, 0, 1}), record);
    showActive(ehdr);
    auto* track = ehdr.findChild<SwitchTrack*>();
    ASSERT_NE(track, nullptr);
    QTest::mouseClick(track, Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{0}) << "switching eHDR on sends its enabled value 0";
    // The tap did not turn the switch on by itself; this update does. The next tap then switches
    // off and sends 1.
    ehdr.setConfig(row(SwitchPropertyConfig{{true, true, {}}, 0, 1}));
    QTest::mouseClick(track, Qt::LeftButton);
    ehdr.setConfig(row(SwitchPropertyConfig{{true, false, {}}, 0, 1}));
    QTest::mouseClick(track, Qt::LeftButton);
    EXPECT_EQ(sent, (QList<int>{0, 1})) << "a disabled switch ignores taps";

    sent.clear();
    ToggleButtonConfig toggle{{"Off", "50 Hz", "60 Hz"}, 0, true, std::nullopt, std::nullopt};
    // The values are deliberately not in index order: the second option sends 2, not its index 1.
    PropertyControl flicker(container, row(TogglePropertyConfig{toggle, {1, 2, 0}}), record);
    showActive(flicker);
    auto options = flicker.findChildren<ToggleOption*>();
    ASSERT_EQ(options.size(), 3);
    QTest::mouseClick(options[1], Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{2});
    EXPECT_TRUE(options[0]->isSelected()) << "the mark moves only with the property's new value";
    // Three labels but two values, so the last option has no value to send. The option pointers
    // found earlier stay usable because a configuration of the same kind updates the existing
    // widgets.
    flicker.setConfig(row(TogglePropertyConfig{toggle, {1, 2}}));
    QTest::mouseClick(options[2], Qt::LeftButton);
    EXPECT_EQ(sent, QList<int>{2}) << "an option without a value sends nothing";
    EXPECT_EQ(options[0]->width(), 120);

    sent.clear();
    DropdownConfig modes;
    modes.items = {"None", "Black & White", "Sepia"};
    modes.selectedIndex = 0;
    PropertyControl effect(container, row(DropdownPropertyConfig{modes}), record);
    showActive(effect);
    auto* dropdown = effect.findChild<ThemedDropdown*>();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->config().width, 160);
    // The menu entries are read after the menu has been opened and settle has run, and the result
    // of the choice is checked after settle has run once more.
    dropdown->toggleDropdown();
    settle();
    const auto items = dropdown->menuItems();
    ASSERT_EQ(items.size(), 3);
    QTest::mouseClick(items[2], Qt::LeftButton);
    settle();
    // A dropdown has no separate list of values; it sends the index of the chosen item.
    EXPECT_EQ(sent, QList<int>{2});
}

TEST(ControlWidgetTest, RowLabelDimmingAndEditingSurviveNewConfigurations) {
    ProviderContainer container;
    QList<int> sent;
    SliderPropertyConfig slider{
        {0, 255, 10, 1, 128, true, false}, {QStringLiteral("10"), true, 0, 255}, true};
    PropertyControl gain(container, row(slider), [&](int v) { sent << v; });
    showActive(gain);
    EXPECT_EQ(gain.label()->width(), 95);
    EXPECT_EQ(gain.graphicsEffect(), nullptr);
    auto* box = gain.findChild<PropertyValueDisplay*>();
    ASSERT_NE(box, nullptr);
    // Left uncommitted on purpose: the next configuration brings 11 from outside, and the edit has
    // to survive both the new value and the changed row style.
    typeInto(box->field(), QStringLiteral("77"));

    PropertyControlConfig dimmed =
        row(SliderPropertyConfig{slider.slider, {QStringLiteral("11"), true, 0, 255}, true});
    dimmed.isDimmed = true;
    dimmed.isLabelDisabled = true;
    dimmed.labelWidth = 120;
    gain.setConfig(dimmed);
    // Comparing the pointers proves that the box was kept. A rebuilt box would lose the focus and
    // the typed 77.
    EXPECT_EQ(gain.findChild<PropertyValueDisplay*>(), box) << "the same kind updates in place";
    EXPECT_EQ(box->text(), "77");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(sent, QList<int>{77});
    EXPECT_EQ(gain.label()->width(), 120);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(gain.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.6);

    // A different kind replaces the control inside the row, so box is no longer part of it and is
    // not used after this point.
    gain.setConfig(row(SwitchPropertyConfig{}));
    EXPECT_EQ(gain.findChild<PropertyValueDisplay*>(), nullptr) << "another kind builds a new control";
    EXPECT_NE(gain.findChild<SwitchButton*>(), nullptr);
}

// What a typed value does to the row: sent, shown, and the note under the row.
TEST(ControlWidgetTest, ARowSaysWhenATypedValueWasClampedOrRefused) {
    struct Case {
        const char* typed;
        std::optional<int> sent;
        QString shownAfter;
        QString note;  // empty: no note
        bool refused;
    };
    // A number out of range is still sent, clamped, and the note names both the typed and the used
    // value. Text without a number sends nothing and keeps 32. Letters do not stay in the field,
    // yet the note for "abc" quotes them, so dropped characters have to be remembered until the
    // commit; otherwise it would look like the empty entry, which has its own wording. A lone "-"
    // is accepted while typing but is no number.
    const std::vector<Case> cases = {
        {"999", 64, "64", "999 is out of range (0 to 64); set to 64.", false},
        {"-5", 0, "0", "-5 is out of range (0 to 64); set to 0.", false},
        {"abc", std::nullopt, "32", "\"abc\" is not a whole number; kept 32.", true},
        {"", std::nullopt, "32", "No value entered; kept 32.", true},
        {"-", std::nullopt, "32", "\"-\" is not a whole number; kept 32.", true},
        {"40", 40, "40", "", false},
    };
    ProviderContainer container;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QList<int> sent;
        PropertyControl brightness(
            container,
            row(SliderPropertyConfig{
                {0, 64, 32, 1, 32, true, false}, {QStringLiteral("32"), true, 0, 64}, true}),
            [&](int v) { sent << v; });
        showActive(brightness);
        auto* box = brightness.findChild<PropertyValueDisplay*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->field()->toolTip(), "Whole number from 0 to 64");
        typeInto(box->field(), QString::fromUtf8(c.typed));
        QTest::keyClick(box->field(), Qt::Key_Return);
        EXPECT_EQ(sent, c.sent ? QList<int>{*c.sent} : QList<int>{});
        EXPECT_EQ(box->text(), c.shownAfter);
        EXPECT_EQ(brightness.note()->isVisible(), !c.note.isEmpty());
        // Without a note the label is only required to be hidden; its text and colour do not
        // matter then.
        if (c.note.isEmpty()) continue;
        EXPECT_EQ(brightness.note()->text(), c.note);
        // The colour tells the two outcomes apart: one for an entry that was refused, another for
        // a value that was taken but clamped.
        EXPECT_TRUE(brightness.note()->styleSheet().contains(c.refused ? "#ffff6e62" : "#fff56323"))
            << brightness.note()->styleSheet().toStdString();
    }
}

TEST(ValueEntryVerdictTest, AnEntryLeftAsShownSaysNothing) {
    // "Auto" is no number, but it is the text already shown and nothing was dropped from it, so
    // the user has changed nothing. Neither a value nor a notice results. In the second call the
    // dropped "x" makes it a real attempt, and the notice quotes the kept text and the dropped
    // part joined together.
    EXPECT_EQ(ValueEntryText::judge("Auto", "", std::nullopt, false, 0, 64, "Auto"),
              (ValueEntryText::Verdict{std::nullopt, std::nullopt}));
    EXPECT_EQ(ValueEntryText::judge("Auto", "x", std::nullopt, false, 0, 64, "Auto").notice,
              "\"Autox\" is not a whole number; kept Auto.");
}

TEST(ControlWidgetTest, TheNoteFollowsTheTypingAndGoesWithTheNextGoodValueOrItsTime) {
    ProviderContainer container;
    test::ManualTimers timers;
    QList<int> sent;
    PropertyControl duration(
        container,
        row(UnitAdjustPropertyConfig{QStringLiteral("exposure"),
                                     {1500, true, 100, 33000, std::nullopt, 1000, 3}}),
        [&](int v) { sent << v; }, {}, timers.factory());
    showActive(duration);
    auto* editor = duration.findChild<AdjustableValueDisplay*>();
    ASSERT_NE(editor, nullptr);
    // The limits are written in the unit and decimals of the editor, so 100 and 33000 appear as
    // 0.100 and 33.000.
    EXPECT_EQ(editor->field()->toolTip(), "From 0.100 to 33.000");

    typeInto(editor->field(), QStringLiteral("4x"));
    EXPECT_TRUE(duration.note()->isVisible()) << "said while typing";
    EXPECT_EQ(duration.note()->text(), "Numbers only; \"x\" left out.");
    // The field holds just "4" at this point, which scales to 4000 and is within range. Nothing
    // had to be changed at the commit, so the note about the dropped letter goes.
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_EQ(sent, QList<int>{4000});
    EXPECT_FALSE(duration.note()->isVisible()) << "a value taken as committed takes the note back";

    // 50 scales to 50000, above the maximum 33000, so the clamped value is sent and a note
    // appears.
    typeInto(editor->field(), QStringLiteral("50"));
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_EQ(duration.note()->text(), "50 is out of range (0.100 to 33.000); set to 33.000.");
    EXPECT_EQ(sent, (QList<int>{4000, 33000}));
    // Stops one millisecond before the note is due to go, so the two checks pin the exact moment.
    // The manual clock does not move while the test types, so the time counts from the commit.
    timers.advance(PropertyControl::kNoteMs - 1);
    EXPECT_TRUE(duration.note()->isVisible());
    timers.advance(1);
    EXPECT_FALSE(duration.note()->isVisible()) << "the note goes after its time";
}

TEST(ControlWidgetTest, LiveReadoutsAndUnitChoosers) {
    struct Case {
        std::optional<int> value;
        TimeUnit unit;
        std::optional<QString> error;
        QString exposure;
        QString gain;
    };
    // The same number goes through both readouts: the exposure converts to the chosen unit, so
    // 1500 becomes 1.5 ms and 2000 becomes 2 ms without a trailing zero, while the gain is printed
    // as it is. An error takes precedence over a value that is present, and a missing value shows
    // dashes.
    const std::vector<Case> cases = {
        {1500, TimeUnit::milliseconds, std::nullopt, "1.5 ms", "1500"},
        {2000, TimeUnit::milliseconds, std::nullopt, "2 ms", "2000"},
        {1500, TimeUnit::microseconds, std::nullopt, "1500 µs", "1500"},
        {std::nullopt, TimeUnit::milliseconds, std::nullopt, "--", "--"},
        {1500, TimeUnit::milliseconds, QStringLiteral("boom"), "Error: boom", "Error: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exposure.toStdString());
        EXPECT_EQ(UnitValueDisplay::textFor(c.value, c.unit, c.error), c.exposure);
        EXPECT_EQ(SimpleValueDisplay::textFor(c.value, c.error), c.gain);
    }

    ProviderContainer container;
    const QString liveKey = QStringLiteral("RealtimePropertyId.currentExposureTime");
    PropertyControl live(
        container,
        row(RealtimePropertyConfig{1500, 9, TimeUnit::milliseconds, QStringLiteral("boom"), liveKey}), {});
    showActive(live);
    auto* exposure = live.findChild<UnitValueDisplay*>();
    auto* gain = live.findChild<SimpleValueDisplay*>();
    ASSERT_TRUE(exposure && gain);
    EXPECT_EQ(exposure->text(), "Error: boom");
    EXPECT_TRUE(exposure->styleSheet().contains(QColor(Qt::red).name()));
    EXPECT_TRUE(gain->styleSheet().contains(QColor(Qt::red).name()));
    // Clearing the error has to restore the colour as well as the text. The readouts found before
    // are still the ones in use, because the kind is unchanged.
    live.setConfig(row(RealtimePropertyConfig{1500, 9, TimeUnit::milliseconds, std::nullopt, liveKey}));
    EXPECT_EQ(exposure->text(), "1.5 ms");
    EXPECT_TRUE(exposure->styleSheet().contains("#f56323"));
    auto* liveUnit = live.findChild<ThemedDropdown*>();
    ASSERT_NE(liveUnit, nullptr);
    EXPECT_FALSE(liveUnit->config().isDisabled);

    const QString editKey = QStringLiteral("IspPropertyId.exposureTime");
    PropertyControl editor(
        container,
        row(UnitAdjustPropertyConfig{editKey, {1500, false, 0, 5000, std::nullopt, 1, std::nullopt}}), {});
    showActive(editor);
    auto* editUnit = editor.findChild<ThemedDropdown*>();
    ASSERT_NE(editUnit, nullptr);
    EXPECT_TRUE(editUnit->config().isDisabled) << "greyed while the exposure time is not editable";
    // Index 0 stands for microseconds and index 1 for milliseconds, as the choice further down
    // confirms.
    EXPECT_EQ(editUnit->config().selectedIndex, 0);
    editor.setConfig(
        row(UnitAdjustPropertyConfig{editKey, {1500, true, 0, 5000, std::nullopt, 1, std::nullopt}}));
    EXPECT_FALSE(editUnit->config().isDisabled);
    editUnit->toggleDropdown();
    settle();
    ASSERT_EQ(editUnit->menuItems().size(), 2);
    QTest::mouseClick(editUnit->menuItems()[1], Qt::LeftButton);
    settle();
    // The chosen unit is stored per key, so picking milliseconds for the edited exposure time
    // leaves the live row's entry at microseconds. Sharing one key would make both rows change
    // together.
    EXPECT_EQ(container.read(timeUnitNotifierProvider, editKey).state(), TimeUnit::milliseconds);
    EXPECT_EQ(editUnit->config().selectedIndex, 1);
    EXPECT_EQ(container.read(timeUnitNotifierProvider, liveKey).state(), TimeUnit::microseconds);
}

// A long error text in the live row is cut inside the panel's width, never past its edge; the whole
// text stays readable in the tooltip.
TEST(ControlWidgetTest, LiveReadoutsStayInsideANarrowRow) {
    ProviderContainer container;
    const QString liveKey = QStringLiteral("RealtimePropertyId.currentExposureTime");
    const QString error = QStringLiteral("Camera is not streaming; start the preview to read live values");
    PropertyControl live(container,
                         row(RealtimePropertyConfig{1500, 9, TimeUnit::milliseconds, error, liveKey}), {});
    // The size is set before the window is shown, so the row is laid out at this width from the
    // start.
    live.resize(470, 45);
    showActive(live);
    auto* gain = live.findChild<SimpleValueDisplay*>();
    auto* exposure = live.findChild<UnitValueDisplay*>();
    ASSERT_TRUE(gain && exposure);
    // The casts to the common base let one list hold both readout types, so the same checks run on
    // each.
    for (LiveReadout* readout : {static_cast<LiveReadout*>(exposure), static_cast<LiveReadout*>(gain)}) {
        SCOPED_TRACE(readout->objectName().toStdString());
        // Maps the readout's right edge into the row's coordinates, since its own position is
        // relative to its parent, which need not be the row. mapTo requires the row to be an
        // ancestor of the readout.
        EXPECT_LE(readout->mapTo(&live, QPoint(readout->width(), 0)).x(), live.width());
        // text() keeps the whole message while shownText() is what fits on screen, ending in an
        // ellipsis (U+2026) when cut. Code that needs the message must read text().
        EXPECT_EQ(readout->text(), QStringLiteral("Error: ") + error);
        EXPECT_TRUE(readout->shownText().endsWith(QChar(0x2026))) << readout->shownText().toStdString();
        EXPECT_EQ(readout->toolTip(), readout->text());
    }

    // With room for it the value shows whole and needs no tooltip.
    live.setConfig(row(RealtimePropertyConfig{1500, 9, TimeUnit::milliseconds, std::nullopt, liveKey}));
    settle();
    EXPECT_EQ(gain->shownText(), QStringLiteral("9"));
    // The tooltip set for the cut error has to be cleared again, or the old error would still
    // appear over a valid value.
    EXPECT_TRUE(gain->toolTip().isEmpty());
}

}  // namespace
}  // namespace zv
