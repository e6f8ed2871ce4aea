/*
 * Drives the dropdown with mouse clicks in a shown window and checks its texts, colours, menu
 * geometry and the index it reports. A Fixture places the widget in a themed host window and
 * collects reported indices in chosen. tapField opens the menu, and tapItem then presses a row
 * taken from menuItems, so the two go in that order. Reports and forced closes arrive after the
 * current event, which is why tests call settle before they read the outcome.
 */
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

using namespace zv;
using test::ThemedHost;

namespace {

// The index is stored without a check against the list, so config(3, 7) is a legal way to build an
// out-of-range selection.
DropdownConfig config(int items, std::optional<int> selected = std::nullopt) {
    DropdownConfig c;
    for (int i = 0; i < items; ++i) c.items << QStringLiteral("Item %1").arg(i);
    c.selectedIndex = selected;
    return c;
}

// The callback captures this, so a Fixture has to stay where it was built.
struct Fixture {
    ThemedHost host;
    QList<int> chosen;
    // Not an owning pointer: add makes the host window the parent, and Qt deletes children with
    // their parent. A test may delete it earlier, since a destroyed child leaves its parent's
    // list.
    ThemedDropdown* dropdown = nullptr;

    explicit Fixture(DropdownConfig c, const ThemeColors& theme = PredefinedThemes::oceanBlue())
        : host(theme) {
        dropdown = host.add(new ThemedDropdown(std::move(c), [this](int i) { chosen << i; }), QPoint(20, 20));
        // A config without a width gets a field 260 wide. The height stays as the widget set it.
        dropdown->resize(dropdown->config().width.value_or(260), dropdown->height());
        // ASSERT macros return from the function and cannot be used in a constructor, so a window
        // that does not appear is recorded as a failure and the test goes on.
        if (!QTest::qWaitForWindowExposed(host.window.get())) ADD_FAILURE() << "window not exposed";
    }
    void tapField() { QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rect().center()); }
    void tapItem(int i) {
        // The menu has to be open and i inside the list, because at() has no fallback for a bad
        // index.
        auto* item = dropdown->menuItems().at(i);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    }
};

}  // namespace

TEST(DropdownConfig, SelectedTextOnlyForIndicesInsideTheList) {
    struct Case {
        std::optional<int> index;
        std::optional<QString> text;
    };
    // With three items the valid indices are 0 to 2. 3 is one past the end and -1 lies before the
    // start; both give no text, the same as no selection.
    const Case cases[] = {{0, QStringLiteral("Item 0")},
                          {2, QStringLiteral("Item 2")},
                          {3, std::nullopt},
                          {-1, std::nullopt},
                          {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(config(3, c.index).selectedText(), c.text);
    }
    DropdownConfig base = config(3, 1);
    base.hintText = QStringLiteral("Pick");
    base.disabledIndices = {2};
    // An empty optional means "keep", not "clear": the hint stays "Pick" while the width becomes
    // 300.
    const DropdownConfig copy = base.copyWith(std::nullopt, 300);
    EXPECT_EQ(copy.hintText, QStringLiteral("Pick"));
    EXPECT_EQ(copy.width, 300);
    EXPECT_TRUE(copy.isItemDisabled(2));
    EXPECT_EQ(copy.selectedIndex, 1);
    EXPECT_EQ(base.copyWith(QStringLiteral("Other")).hintText, QStringLiteral("Other"));
}

TEST(ThemedDropdown, ClosedFieldTextAndColours) {
    QColor seventy = Qt::white;
    // QColor compares 16-bit channels. 0.7 of 65535 is about 45874, while an 8-bit alpha of 179 is
    // stored as 46003 and would compare unequal, so the expected colour is built from the
    // fraction.
    seventy.setAlphaF(0.7f);
    struct Case {
        const char* what;
        std::optional<int> selected;
        bool disabled;
        QString text;
        QColor color;
    };
    // Index 7 of three items falls back to the dimmed hint, just like no selection. A disabled
    // field keeps the text of its selection and changes only colour and cursor.
    const Case cases[] = {
        {"selected", 1, false, QStringLiteral("Item 1"), QColor(Qt::white)},
        {"out of range shows hint", 7, false, QStringLiteral("Choose"), seventy},
        {"no selection shows hint", std::nullopt, false, QStringLiteral("Choose"), seventy},
        {"disabled", 1, true, QStringLiteral("Item 1"), AppTheme::disabledWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DropdownConfig cfg = config(3, c.selected);
        cfg.hintText = QStringLiteral("Choose");
        cfg.isDisabled = c.disabled;
        Fixture f(cfg);
        EXPECT_EQ(f.dropdown->displayText(), c.text);
        EXPECT_EQ(f.dropdown->displayTextColor(), c.color);
        EXPECT_EQ(f.dropdown->cursor().shape(), c.disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

TEST(ThemedDropdown, MenuHeightAndScrollbarByItemCount) {
    struct Case {
        int items;
        int height;
        bool scrollable;
    };
    // Each row adds 45 up to four rows: one gives 45, four give 180. Five would need 225, so the
    // height stays at 180 and the scrollbar appears. An empty list still opens, with height 0.
    const Case cases[] = {{0, 0, false}, {1, 45, false}, {4, 180, false}, {5, 180, true}, {12, 180, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        Fixture f(config(c.items));
        f.tapField();
        ASSERT_TRUE(f.dropdown->isMenuOpen());
        EXPECT_EQ(ThemedDropdown::calculateMenuHeight(f.dropdown->config()), c.height);
        EXPECT_EQ(f.dropdown->menuItems().size(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(f.dropdown->menuScrollArea()->verticalScrollBarPolicy(),
                      c.scrollable ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        }
    }
}

TEST(ThemedDropdown, OpeningShowsTheArrowUpAndHighlightsOnlyTheValidSelection) {
    const ThemeColors& t = PredefinedThemes::dreamPurple();
    Fixture f(config(3, 1), t);
    EXPECT_EQ(f.dropdown->arrowSvgName(), QStringLiteral("move_down"));
    f.tapField();
    EXPECT_EQ(f.dropdown->arrowSvgName(), QStringLiteral("move_up"));
    EXPECT_EQ(f.dropdown->arrowColor(), t.buttonHoverColor);
    const auto items = f.dropdown->menuItems();
    EXPECT_EQ(items[1]->targetBackground(), t.buttonHoverColor);
    // Alpha 0 means the row paints no background of its own, so this checks for no highlight
    // whatever the colour channels hold.
    EXPECT_EQ(items[0]->targetBackground().alpha(), 0);

    // Index 9 of three items matches no row, so the open menu has no highlight at all.
    Fixture outside(config(3, 9), t);
    outside.tapField();
    for (auto* item : outside.dropdown->menuItems()) EXPECT_EQ(item->targetBackground().alpha(), 0);
}

// Closing and reporting are two steps: the menu is gone when the click returns, while the index
// reaches chosen once events have run.
TEST(ThemedDropdown, ChoosingClosesAndReportsTheIndexAfterTheEvent) {
    Fixture f(config(4, 2));
    f.tapField();
    f.tapItem(2);  // the one already selected still reports
    EXPECT_FALSE(f.dropdown->isMenuOpen());
    EXPECT_TRUE(f.chosen.isEmpty()) << "reported only after the current event";
    test::settle();
    EXPECT_EQ(f.chosen, QList<int>{2});
}

TEST(ThemedDropdown, DisabledItemIsDimmedNeverHighlightedAndIgnored) {
    DropdownConfig cfg = config(3, 1);
    // Row 1 is both selected and disabled, so the test shows which of the two wins.
    cfg.disabledIndices = {1};
    Fixture f(cfg);
    f.tapField();
    auto* item = f.dropdown->menuItems().at(1);
    EXPECT_EQ(item->textColor(), AppTheme::disabledWhite);
    test::hover(item);
    EXPECT_EQ(item->targetBackground().alpha(), 0) << "selected and hovered, yet disabled";
    EXPECT_EQ(item->cursor().shape(), Qt::ArrowCursor);
    f.tapItem(1);
    // Events run before the checks, so a late close or report from the ignored press would be
    // caught here.
    test::settle();
    EXPECT_TRUE(f.dropdown->isMenuOpen());
    EXPECT_TRUE(f.chosen.isEmpty());
}

TEST(ThemedDropdown, NoChangeCallbackWhenRemovedBeforeTheNextEvent) {
    Fixture f(config(3));
    f.tapField();
    f.tapItem(0);
    // The tap has left a report waiting, and it must go away with the widget. After this line
    // f.dropdown dangles and may not be used.
    delete f.dropdown;
    test::settle();
    EXPECT_TRUE(f.chosen.isEmpty());
}

TEST(ThemedDropdown, LoadingForcesAnOpenMenuClosedAndBlocksOpening) {
    Fixture f(config(3));
    f.tapField();
    ASSERT_TRUE(f.dropdown->isMenuOpen());
    // setConfig takes a whole config, so the test changes one flag in a copy of the current one.
    DropdownConfig loading = f.dropdown->config();
    loading.isLoading = true;
    f.dropdown->setConfig(loading);
    f.dropdown->setConfig(loading);  // a second rebuild schedules no second close
    EXPECT_TRUE(f.dropdown->isMenuOpen()) << "closes after the current event";
    test::settle();
    EXPECT_FALSE(f.dropdown->isMenuOpen());
    EXPECT_EQ(f.dropdown->menuBox(), nullptr);

    EXPECT_TRUE(f.dropdown->isSpinnerVisible());
    EXPECT_DOUBLE_EQ(f.dropdown->controlOpacity(), 0.6);
    EXPECT_EQ(f.dropdown->cursor().shape(), Qt::ArrowCursor);
    // The menu is closed by now, so this tap would open it if loading did not block that.
    f.tapField();
    EXPECT_FALSE(f.dropdown->isMenuOpen());
}

TEST(ThemedDropdown, DisabledConfigForcesCloseToo) {
    Fixture f(config(3));
    f.tapField();
    DropdownConfig disabled = f.dropdown->config();
    disabled.isDisabled = true;
    f.dropdown->setConfig(disabled);
    test::settle();
    EXPECT_FALSE(f.dropdown->isMenuOpen());
    EXPECT_EQ(f.dropdown->arrowSvgName(), QStringLiteral("move_down"));
    EXPECT_EQ(f.dropdown->arrowColor(), AppTheme::disabledWhite);
}

TEST(ThemedDropdown, MenuWidthIsTheGivenWidthOrTheFieldsWidthAtOpening) {
    DropdownConfig fixed = config(3);
    fixed.width = 300;
    Fixture a(fixed);
    a.tapField();
    EXPECT_EQ(a.dropdown->resolvedMenuWidth(), 300);
    EXPECT_EQ(a.dropdown->menuBox()->width(), 300);

    Fixture b(config(3));
    // The field is resized from 260 to 222 after it was built, and the menu follows with 222. The
    // width is therefore read at opening and not kept from construction.
    b.dropdown->resize(222, b.dropdown->height());
    b.tapField();
    EXPECT_EQ(b.dropdown->menuBox()->width(), 222);
    // The menu sits right below the field.
    EXPECT_EQ(b.dropdown->menuBox()->mapTo(b.host.window.get(), QPoint(0, 0)),
              b.dropdown->mapTo(b.host.window.get(), QPoint(0, b.dropdown->height())));
}

TEST(ThemedDropdown, APressOutsideTheMenuClosesItAndASecondTapOnTheFieldToo) {
    Fixture f(config(3));
    f.tapField();
    auto* overlay = f.host.window->findChild<QWidget*>(QStringLiteral("themedDropdownOverlay"));
    ASSERT_NE(overlay, nullptr);
    // The point lies inside the 800 by 600 window, far from the field, which ends at x 280, and
    // from the three rows below it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 500));
    test::settle();
    EXPECT_FALSE(f.dropdown->isMenuOpen());
    EXPECT_TRUE(f.chosen.isEmpty());

    f.tapField();
    ASSERT_TRUE(f.dropdown->isMenuOpen());
    // toggleDropdown closes an open menu at once, so no settle is needed before the check.
    f.dropdown->toggleDropdown();
    EXPECT_FALSE(f.dropdown->isMenuOpen());
}
