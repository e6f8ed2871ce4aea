/*
 * Puts each kind of button from the factory into a pointer state with simulated mouse input and
 * checks the colours, icon, cursor, size and callbacks it then reports. Many tests are tables or
 * nested loops that build a fresh button per case, add it to a themed host, move it into the state
 * and compare it with colours from that theme. An action left empty is the usual way to get a
 * disabled button. Further tests cover theme changes on a live button and the split between a
 * toggle's own state and its owner's value.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

using namespace zv;
using test::hover;
using test::ThemedHost;
using test::unhover;

namespace {

enum class Pointer { rest, hovered, pressed };

// Expects a fresh button, since rest does nothing to undo an earlier state. Pressed hovers first,
// as a real pointer would, and leaves the mouse button down so that the pressed look can be read.
void putInto(QWidget* w, Pointer state) {
    if (state == Pointer::hovered) hover(w);
    if (state == Pointer::pressed) {
        hover(w);
        QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    }
}

// Gives failure traces a readable state in place of an enum number.
const char* name(Pointer p) {
    return p == Pointer::rest ? "rest" : p == Pointer::hovered ? "hovered" : "pressed";
}

}  // namespace

// Covers both ways to be disabled: no action at all, and an action together with the isDisabled
// flag. Each must give the grey icon and the arrow cursor.
TEST(ActionButton, WithoutAnActionItIsDisabledGreyWithTheArrowAndDoesNothing) {
    ThemedHost host;
    // Asks for a red icon so that the check below shows the disabled grey taking precedence over
    // the caller's colour.
    auto* b =
        host.add(ButtonFactory::createIconActionButton(QStringLiteral("close"), {}, {.iconColor = Qt::red}));
    EXPECT_TRUE(b->isEffectivelyDisabled());
    EXPECT_EQ(b->currentIconColor(), KitColors::disabledGrey);
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);

    // Shared by the next two buttons: the click on the enabled one brings it to 1, and the click
    // on the flagged one must leave it there.
    int pressed = 0;
    auto* enabled = host.add(
        ButtonFactory::createIconActionButton(QStringLiteral("close"), [&] { ++pressed; }), QPoint(100, 10));
    EXPECT_EQ(enabled->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    auto* flagged = host.add(ButtonFactory::createIconActionButton(QStringLiteral("close"),
                                                                   [&] { ++pressed; }, {.isDisabled = true}),
                             QPoint(200, 10));
    QTest::mouseClick(flagged, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(flagged->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(flagged->currentIconColor(), KitColors::disabledGrey);
}

// Without colour states the icon must stay yellow in all three pointer states. With them, hover
// and press take the theme's button colours and rest keeps yellow.
TEST(ActionButton, IconColourFollowsPointerStatesOnlyWithColourStates) {
    for (const auto& theme : PredefinedThemes::allThemes()) {
        for (bool colourStates : {false, true}) {
            for (Pointer state : {Pointer::rest, Pointer::hovered, Pointer::pressed}) {
                SCOPED_TRACE(theme.name.toStdString() + (colourStates ? " states " : " plain ") +
                             name(state));
                // A new host for each combination keeps a button left pressed by the previous one
                // out of the picture.
                ThemedHost host(theme);
                auto* b = host.add(ButtonFactory::createIconActionButton(
                    QStringLiteral("add"), [] {},
                    {.iconColor = Qt::yellow, .useIconColorStates = colourStates}));
                putInto(b, state);
                // Starts from the caller's colour and is replaced in just two of the six
                // combinations: hovered and pressed with colour states on.
                QColor expected = Qt::yellow;
                if (colourStates && state == Pointer::hovered) expected = theme.buttonHoverColor;
                if (colourStates && state == Pointer::pressed) expected = theme.buttonPressedColor;
                EXPECT_EQ(b->currentIconColor(), expected);
                // The colour-state style draws no fill of its own.
                if (colourStates) {
                    EXPECT_EQ(b->currentBackgroundColor().alpha(), 0);
                }
            }
        }
    }
}

TEST(ActionButton, FilledStyleTakesTheThemeFillsAndKeepsTheButtonColourWhenDisabled) {
    for (const auto& theme : PredefinedThemes::allThemes()) {
        SCOPED_TRACE(theme.name.toStdString());
        ThemedHost host(theme);
        const std::pair<Pointer, QColor> rows[] = {{Pointer::rest, theme.buttonColor},
                                                   {Pointer::hovered, theme.buttonHoverColor},
                                                   {Pointer::pressed, theme.buttonPressedColor}};
        for (const auto& [state, fill] : rows) {
            // A new button per row, because the pressed row leaves its button held down.
            auto* b = host.add(ButtonFactory::createIconActionButton(QStringLiteral("add"), [] {}));
            putInto(b, state);
            EXPECT_EQ(b->currentBackgroundColor(), fill) << name(state);
            EXPECT_EQ(b->currentStyle().fixedSize, 47);
        }
        // The empty action disables it, so hovering must not bring in the hover fill.
        auto* disabled = host.add(ButtonFactory::createIconActionButton(QStringLiteral("add"), {}));
        hover(disabled);
        EXPECT_EQ(disabled->currentBackgroundColor(), theme.buttonColor);
        // Pressed is the state with the strongest fill in the filled style, yet the transparent
        // option must still give alpha 0. This SVG variant is 42 pixels square, where the icon
        // variant above has a fixed size of 47.
        auto* transparent = host.add(ButtonFactory::createSvgActionButton([] {}, QStringLiteral("camera"),
                                                                          {.isBackgroundTransparent = true}));
        putInto(transparent, Pointer::pressed);
        EXPECT_EQ(transparent->currentBackgroundColor().alpha(), 0);
        EXPECT_EQ(transparent->size(), QSize(42, 42));
    }
}

// The button exists before the change, so it has to pick up the new colours itself rather than at
// construction.
TEST(ActionButton, RestylesWhenTheThemeChanges) {
    ThemedHost host;
    auto* b = host.add(ButtonFactory::createIconActionButton(QStringLiteral("add"), [] {}));
    // Waits for the change to complete before the colour is read.
    test::await(host.provider->changeTheme(PredefinedThemes::mountainGreen()));
    EXPECT_EQ(b->currentBackgroundColor(), PredefinedThemes::mountainGreen().buttonColor);
}

TEST(InteractiveButton, DisabledStillReportsHoverButIgnoresPresses) {
    ThemedHost host;
    // Keeps the order of the reports as well as their number: one true on entering, then one false
    // on leaving.
    QList<bool> hovers;
    int presses = 0;
    InteractiveButtonParams p;
    p.icons = std::make_pair(QStringLiteral("add"), QStringLiteral("close"));
    p.isDisabled = true;
    p.onHovered = [&](bool h) { hovers << h; };
    p.onPressed = [&](bool) { ++presses; };
    auto* b = host.add(new InteractiveButton(p));
    hover(b);
    unhover(b);
    EXPECT_EQ(hovers, (QList<bool>{true, false}));
    // A full click, which would toggle an enabled button. Here neither the callback nor the
    // selected state may react.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(b->isSelectedState());
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(b->currentIconColor(), KitColors::disabledGrey);
}

// Two values are in play: the button's own toggle, flipped by a click, and the isSelected value
// the owner passes in. The owner's value takes effect when it differs from the one passed before,
// so a rebuild with unchanged parameters does not undo a click.
TEST(InteractiveButton, KeepsItsOwnToggleUntilTheOwnersValueChanges) {
    ThemedHost host;
    QList<bool> reported;
    auto* b = host.add(ButtonFactory::createIconToggleButton(false, false, [&](bool s) { reported << s; }));
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b->size(), QSize(50, 50));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isSelectedState());
    EXPECT_EQ(reported, QList<bool>{true});

    // A rebuild that brings the same owner value keeps the local toggle.
    auto params = b->params();
    b->setParams(params);
    EXPECT_TRUE(b->isSelectedState());

    // The owner now says selected, then not selected: the owner wins.
    params.isSelected = true;
    b->setParams(params);
    EXPECT_TRUE(b->isSelectedState());
    // The step through true above matters: false now differs from the owner's last value and wins.
    // Passed straight after the click it would have equalled the old value, and the toggle would
    // have stayed selected.
    params.isSelected = false;
    b->setParams(params);
    EXPECT_FALSE(b->isSelectedState());
}

// Follows one button through a whole click: white at rest, hover colour, pressed colour, and then
// selected with the other icon.
TEST(InteractiveButton, IconColourAndNameFollowSelectionAndPointer) {
    const ThemeColors& t = PredefinedThemes::dreamPurple();
    ThemedHost host(t);
    auto* b = host.add(ButtonFactory::createSvgToggleButton(
        false, QStringLiteral("move_down"), [](bool) {}, QStringLiteral("move_up")));
    EXPECT_EQ(b->currentIconColor(), QColor(Qt::white));
    EXPECT_EQ(b->currentIconName(), QStringLiteral("move_down"));
    hover(b);
    EXPECT_EQ(b->currentIconColor(), t.buttonHoverColor);
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_EQ(b->currentIconColor(), t.buttonPressedColor);
    // The release completes the click and selects the button, which is what switches the icon to
    // move_up.
    QTest::mouseRelease(b, Qt::LeftButton);
    // The pointer must leave first; otherwise the hover colour checked below could come from the
    // pointer instead of the selection.
    unhover(b);
    EXPECT_EQ(b->currentIconName(), QStringLiteral("move_up"));
    EXPECT_EQ(b->currentIconColor(), t.buttonHoverColor) << "selected shows the hover colour at rest";
}

TEST(ThemedTextButton, BackgroundByStateAndOptionsInEveryTheme) {
    for (const auto& t : PredefinedThemes::allThemes()) {
        SCOPED_TRACE(t.name.toStdString());
        ThemedHost host(t);
        const QColor fill(10, 20, 30);
        struct Row {
            const char* what;
            ButtonThemedTextOptions options;
            bool enabled;
            Pointer state;
            QColor expected;
        };
        // Each option is tried in the state it affects. Transparent applies at rest, while
        // hovering still brings in the theme's hover fill. A disabled button keeps the theme's
        // button colour unless it is given a disabled colour of its own.
        const Row rows[] = {
            {"plain rest", {}, true, Pointer::rest, t.buttonColor},
            {"plain hovered", {}, true, Pointer::hovered, t.buttonHoverColor},
            {"plain pressed", {}, true, Pointer::pressed, t.buttonPressedColor},
            {"own fill", {.backgroundfillColor = fill}, true, Pointer::rest, fill},
            {"own hover",
             {.hoverBackgroundColor = QColor(Qt::cyan)},
             true,
             Pointer::hovered,
             QColor(Qt::cyan)},
            {"own pressed",
             {.pressedBackgroundColor = QColor(Qt::magenta)},
             true,
             Pointer::pressed,
             QColor(Qt::magenta)},
            {"transparent rest",
             {.isBackgroundTransparent = true},
             true,
             Pointer::rest,
             QColor(Qt::transparent)},
            {"transparent hovered",
             {.isBackgroundTransparent = true},
             true,
             Pointer::hovered,
             t.buttonHoverColor},
            {"disabled", {}, false, Pointer::rest, t.buttonColor},
            {"disabled own",
             {.disabledBackgroundColor = QColor(Qt::gray)},
             false,
             Pointer::rest,
             QColor(Qt::gray)},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            // Stays empty for the disabled rows, and that emptiness is what disables the button;
            // there is no separate flag here.
            ButtonFactory::Action action;
            if (r.enabled) action = [] {};
            auto* b =
                host.add(ButtonFactory::createThemedTextButton(action, QStringLiteral("Go"), r.options));
            putInto(b, r.state);
            EXPECT_EQ(b->currentBackgroundColor(), r.expected);
            EXPECT_EQ(b->cursor().shape(), r.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
}

TEST(ThemedTextButton, DisabledLabelIsThirtyPercentAndFrameOnlyWithOwnFill) {
    ThemedHost host;
    auto* disabled = host.add(ButtonFactory::createThemedTextButton({}, QStringLiteral("Off")));
    // The tolerance leaves room for alpha being rounded: 0.3 in eight bits is 77 of 255, about
    // 0.302.
    EXPECT_NEAR(disabled->currentForegroundColor().alphaF(), 0.3, 0.01);
    // rgb() leaves the alpha out, so this compares the colour alone and shows that the label is
    // faded white, not another shade.
    EXPECT_EQ(disabled->currentForegroundColor().rgb(), QColor(Qt::white).rgb());
    EXPECT_FALSE(disabled->hasFrame());
    // Both options are set, but the frame goes with the fill: the button above has no fill of its
    // own and no frame.
    auto* framed = host.add(ButtonFactory::createThemedTextButton(
        [] {}, QStringLiteral("On"),
        {.backgroundfillColor = QColor(Qt::black), .foregroundColor = QColor(Qt::red)}));
    EXPECT_TRUE(framed->hasFrame());
    EXPECT_EQ(framed->currentForegroundColor(), QColor(Qt::red));
}

// No pointer event is sent. The last factory argument alone must give the hover colour at rest.
TEST(ThemedTextButton, InitiallyHoveredRestsInTheHoverColour) {
    ThemedHost host(PredefinedThemes::mountainGreen());
    auto* b = host.add(ButtonFactory::createSmallThemedTextButton([] {}, QStringLiteral("Clear"), true));
    EXPECT_EQ(b->currentBackgroundColor(), PredefinedThemes::mountainGreen().buttonHoverColor);
}

// Medium and large share a height of 45 and a 15 pixel font and differ in width; small is less in
// both.
TEST(ThemedTextButton, PresetSizesAndFonts) {
    ThemedHost host;
    struct Row {
        ThemedTextButton* button;
        QSize size;
        int font;
    };
    const Row rows[] = {
        {host.add(ButtonFactory::createSmallThemedTextButton([] {}, QStringLiteral("S"))), {65, 35}, 12},
        {host.add(ButtonFactory::createMediumThemedTextButton([] {}, QStringLiteral("M"))), {95, 45}, 15},
        {host.add(ButtonFactory::createLargeThemedTextButton([] {}, QStringLiteral("L"))), {120, 45}, 15},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.button->size(), r.size);
        // pixelSize() is -1 for a font set in points, so this also requires the size to be given
        // in pixels.
        EXPECT_EQ(r.button->labelFont().pixelSize(), r.font);
        EXPECT_EQ(r.button->labelFont().weight(), 400);
    }
}

// The dialog button has fixed colours, so one table of expected looks serves every theme. A colour
// taken from the theme would fail as soon as the themes differ.
TEST(DialogThemedTextButton, FixedColoursByState) {
    using Look = DialogThemedTextButton::Look;
    const QColor orange(0xF5, 0x63, 0x23);
    const QColor dark(0xC4, 0x4F, 0x1C);
    const QColor grey(0x55, 0x60, 0x69);
    struct Row {
        bool enabled;
        Pointer state;
        Look look;
    };
    // Resting while enabled is the odd one out: white with orange and a 1.5 outline value, where
    // the other three rows have 0 and no outline colour.
    const Row rows[] = {
        {false, Pointer::rest, {grey, grey, 0, {}}},
        {true, Pointer::pressed, {dark, Qt::white, 0, {}}},
        {true, Pointer::hovered, {orange, Qt::white, 0, {}}},
        {true, Pointer::rest, {Qt::white, orange, 1.5, orange}},
    };
    for (const auto& theme : PredefinedThemes::allThemes()) {
        ThemedHost host(theme);  // the theme must not matter
        for (const auto& r : rows) {
            SCOPED_TRACE(theme.name.toStdString() + " " + name(r.state) + (r.enabled ? "" : " disabled"));
            ButtonFactory::Action action;
            if (r.enabled) action = [] {};
            auto* b = host.add(ButtonFactory::createDialogButtonStyleA(action, QStringLiteral("OK")));
            putInto(b, r.state);
            EXPECT_EQ(b->currentLook(), r.look);
            EXPECT_EQ(b->size(), QSize(95, 45));
        }
    }
}

TEST(LabeledToolButton, BackgroundAndElevationByState) {
    const ThemeColors& t = PredefinedThemes::oceanBlue();
    ThemedHost host(t);
    struct Row {
        bool enabled;
        Pointer state;
        QColor fill;
        int elevation;
    };
    // The disabled row is hovered on purpose: it must stay grey at elevation 3 rather than rise to
    // 6. When enabled, the button sits at 3, rises to 6 under the pointer and drops to 0 when
    // pressed.
    const Row rows[] = {
        {false, Pointer::hovered, KitColors::disabledGrey, 3},
        {true, Pointer::pressed, t.buttonPressedColor, 0},
        {true, Pointer::hovered, t.buttonHoverColor, 6},
        {true, Pointer::rest, t.buttonColor, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(name(r.state));
        ButtonFactory::Action action;
        if (r.enabled) action = [] {};
        auto* b = host.add(ButtonFactory::createIconLabeledToolButton(QStringLiteral("settings"), action,
                                                                      QStringLiteral("Tools"), t));
        putInto(b, r.state);
        EXPECT_EQ(b->currentBackgroundColor(), r.fill);
        EXPECT_EQ(b->currentElevation(), r.elevation);
        // A lower bound, not an exact size, so the button may be taller than 45.
        EXPECT_GE(b->height(), 45);
    }
    // This one is not added to the host, so the test has to delete it. The check before the delete
    // is a non-fatal EXPECT, so the delete is reached even if the text is wrong.
    auto* svg = ButtonFactory::createSvgLabeledToolButton([] {}, t);
    EXPECT_EQ(svg->text(), QStringLiteral("Camera Driver Installer"));
    delete svg;
}
