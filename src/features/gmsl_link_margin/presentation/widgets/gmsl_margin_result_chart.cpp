/*
 * Shows the cards of one selected page above a scrollable row of tabs, one tab per page. A click
 * on a tab does not switch the page here: it only reports the index through the callback, and the
 * owner answers with setSelectedIndex. That call marks the tab, builds fresh cards for the page
 * and swaps them into the layout, so the tabs live as long as the chart while the cards are
 * replaced. Indexes pass through clampedIndex, and a chart without pages creates no children at
 * all.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_result_chart.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_chart_colors.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_metric_card.h"

namespace zv {

namespace {

constexpr int kGmslTabPaddingX = 16;
constexpr int kGmslTabHeight = 36;
// Height of the selection line; the text area leaves this much free at the bottom.
constexpr int kGmslTabIndicator = 3;

QFont gmslTabFont() {
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// --- one result ----------------------------------------------------------------------------------

GmslMarginSingleResultChart::GmslMarginSingleResultChart(const GmslMarginResultPageViewModel& page,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("gmslMarginSingleResultChart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // One card for each entry of cardsOf, in its order. The cards are children of this widget, so
    // cards_ only refers to them.
    for (const auto& values : GmslMarginMetricCardViewModel::cardsOf(page.result)) {
        auto* card = new GmslMarginMetricCard(values, page.isSimulated, this);
        cards_.append(card);
        column->addWidget(card);
    }
}

// --- tab -----------------------------------------------------------------------------------------

GmslMarginResultTab::GmslMarginResultTab(const GmslMarginResultPageViewModel& page, int index,
                                         QWidget* parent)
    : QAbstractButton(parent), page_(page) {
    setObjectName(QStringLiteral("gmslResultTab:%1").arg(index));
    // Has to precede isCut below, which measures the label with this font.
    setFont(gmslTabFont());
    setText(page_.tabLabel());
    setAccessibleName(page_.tabLabel());
    // Only a shortened label needs the tooltip; otherwise the tab already shows everything.
    if (isCut()) setToolTip(page_.tabLabel());
    setCursor(Qt::PointingHandCursor);
    // The tab key reaches the tab, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// The selection is a flag of its own, not the button's checked state, so a click alone never
// highlights a tab. An unchanged value causes no repaint.
void GmslMarginResultTab::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QString GmslMarginResultTab::shownText() const {
    // Names of one rig differ at either end (series first, sensor and variant last): both stay.
    const QString name = QFontMetrics(font()).elidedText(page_.label, Qt::ElideMiddle, kLabelMaxWidth);
    return page_.isSimulated ? name + gmsl_margin_row_texts::kSimulatedSuffix : name;
}

QColor GmslMarginResultTab::textColor() const {
    return selected_ ? gmsl_margin_chart_colors::kSelectedTab : gmsl_margin_chart_colors::kUnselectedTab;
}

// Measures the text as drawn: a name 100 wide without a mark gives a tab of 132. The minimum size
// is the same, so tabs are not squeezed; the strip outgrows its scroll area and scrolls instead.
QSize GmslMarginResultTab::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(shownText()) + 2 * kGmslTabPaddingX, kGmslTabHeight};
}

void GmslMarginResultTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(textColor());
    // The bottom 3 pixels are left out whether or not the tab is selected, so the text does not
    // jump when the line appears.
    const QRect textRect = rect().adjusted(kGmslTabPaddingX, 0, -kGmslTabPaddingX, -kGmslTabIndicator);
    p.drawText(textRect, Qt::AlignCenter, shownText());
    if (selected_) {
        p.fillRect(QRect(0, height() - kGmslTabIndicator, width(), kGmslTabIndicator),
                   gmsl_margin_chart_colors::kSelectedTab);
    }
}

// --- chart ---------------------------------------------------------------------------------------

int GmslMarginResultChart::clampedIndex(int index, int pageCount) {
    // With three pages, 7 becomes 2 and -1 becomes 0. Zero pages need their own answer because
    // std::clamp is undefined when the upper bound, here -1, lies below the lower.
    return pageCount > 0 ? std::clamp(index, 0, pageCount - 1) : 0;
}

GmslMarginResultChart::GmslMarginResultChart(std::vector<GmslMarginResultPageViewModel> pages,
                                             int selectedIndex, TabCallback onTab, QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)), onTab_(std::move(onTab)) {
    setObjectName(QStringLiteral("gmslMarginResultChart"));
    const int count = static_cast<int>(pages_.size());
    selectedIndex_ = clampedIndex(selectedIndex, count);
    // From here on the layout, cards and scroll area stay null and tabs_ stays empty;
    // setSelectedIndex checks the count before it touches them.
    if (count == 0) {
        setFixedSize(0, 0);
        return;
    }
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    single_ = new GmslMarginSingleResultChart(pages_[static_cast<std::size_t>(selectedIndex_)], this);
    column_->addWidget(single_);

    tabScroll_ = new QScrollArea(this);
    tabScroll_->setObjectName(QStringLiteral("gmslResultTabs"));
    tabScroll_->setFrameShape(QFrame::NoFrame);
    // A few tabs let the strip fill the visible width; many keep their minimum size and bring up
    // the scroll bar.
    tabScroll_->setWidgetResizable(true);
    tabScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A thin bar, so a long row of tabs costs the cards little height.
    tabScroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:horizontal { height: 6px; background: transparent; }"
        "QScrollBar::handle:horizontal { background: #707C8E; border-radius: 3px; min-width: 24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"));
    // Created without a parent, since setWidget below takes ownership.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("gmslResultTabStrip"));
    // Selecting by object name keeps the white background from being inherited by the tabs.
    strip->setStyleSheet(QStringLiteral("#gmslResultTabStrip { background: white; }"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto* tab = new GmslMarginResultTab(pages_[static_cast<std::size_t>(i)], i, strip);
        tab->setSelected(i == selectedIndex_);
        // i is captured by value and is both tab and page index. The callback may call
        // setSelectedIndex during the click: that deletes cards, not the tab whose signal is still
        // running.
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            if (onTab_) onTab_(i);
        });
        tabs_.append(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);
    tabScroll_->setWidget(strip);
    // Reserves the 6 pixels of the scroll bar even when it is hidden, so the height is 42 either
    // way.
    tabScroll_->setFixedHeight(kGmslTabHeight + 6);
    column_->addWidget(tabScroll_);
}

void GmslMarginResultChart::setSelectedIndex(int index) {
    const int count = static_cast<int>(pages_.size());
    index = clampedIndex(index, count);
    // The index is clamped before the comparison, so 9 with the last page already selected also
    // returns without rebuilding the cards.
    if (count == 0 || index == selectedIndex_) return;
    selectedIndex_ = index;
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == selectedIndex_);
    auto* next = new GmslMarginSingleResultChart(pages_[static_cast<std::size_t>(selectedIndex_)], this);
    // The layout hands the old widget's item back to us.
    delete column_->replaceWidget(single_, next);
    // replaceWidget only takes the widget out of the layout; it would remain a visible child of
    // the chart. Deletion is immediate, so pointers from an earlier singleChart() or cards()
    // become invalid, and code running inside those cards must not call this method.
    delete single_;
    single_ = next;
    // Brings the tab into view when the selection came from outside and the tab is scrolled away.
    tabScroll_->ensureWidgetVisible(tabs_[selectedIndex_]);
}

}  // namespace zv
