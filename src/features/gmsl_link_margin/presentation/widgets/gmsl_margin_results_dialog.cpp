/*
 * Puts the result chart into a dialog with a title row, a scroll area and an OK button, and opens
 * it as a route of the navigator. A click on a tab travels from the chart through a callback to
 * selectPage, which updates the dialog's index and then the chart. Both buttons close by popping
 * the route, not by hiding the widget. The height follows the chart up to a share of the host's
 * height, after which the scroll area takes over. One entry point returns the dialog itself, the
 * other a task.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_results_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/camera_preview/presentation/widgets/preview_dialog_route.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_chart_colors.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_result_chart.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

constexpr int kGmslResultsMargin = 24;

// As tall as the chart; the dialog bounds it and it scrolls beyond.
class GmslResultsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea caps its own hint at a multiple of the font height, which would make a tall
    // chart scroll too early. This one reports the full content height, or 0 before a widget is
    // set.
    QSize sizeHint() const override {
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return {GmslMarginResultsDialog::kContentWidth, content};
    }
    // A minimum height of 0 lets the dialog's limit win over the content. The width does not give
    // way, since there is no horizontal scroll bar to reach a cut part.
    QSize minimumSizeHint() const override { return {GmslMarginResultsDialog::kContentWidth, 0}; }

protected:
    // QScrollArea installs itself as filter on its widget. When the content's layout changes, as
    // after a page switch, updateGeometry makes the dialog's layout ask for sizeHint again. The
    // base class still has to see the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

GmslMarginResultsDialog::GmslMarginResultsDialog(std::vector<GmslMarginResultPageViewModel> pages,
                                                 int initialIndex, QWidget* parent)
    : KitDialogFrame(parent), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("gmslMarginResultsDialog"));
    // The parameter has been moved from, so the count comes from pages_. The chart clamps with the
    // same function, which keeps both indexes equal.
    selectedIndex_ = GmslMarginResultChart::clampedIndex(initialIndex, static_cast<int>(pages_.size()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kGmslResultsMargin, 12, kGmslResultsMargin, 16);
    column->setSpacing(16);

    // The title is centred on the whole row: the close button is balanced by a gap as wide.
    auto* titleRow = new QHBoxLayout;
    titleRow->addSpacing(40);
    auto* title = new QLabel(QStringLiteral("GMSL Link Margin Results"), this);
    title->setObjectName(QStringLiteral("gmslResultsTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(gmsl_margin_chart_colors::kText.name()));
    titleRow->addWidget(title, 1);
    auto* close = ButtonFactory::createIconActionButton(
        QStringLiteral("close"), [this] { closeDialog(); },
        {.height = 40,
         .iconColor = gmsl_margin_chart_colors::kText,
         .iconSize = 24,
         .isBackgroundTransparent = true,
         .width = 40},
        this);
    close->setObjectName(QStringLiteral("gmslResultsCloseButton"));
    // The button shows only an icon, so its purpose has to be given as a name.
    close->setAccessibleName(QStringLiteral("Close"));
    titleRow->addWidget(close, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(titleRow);

    scroll_ = new GmslResultsScrollArea(this);
    scroll_->setObjectName(QStringLiteral("gmslResultsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A long row of tabs scrolls inside the chart, not here.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // No parent is given; setWidget takes ownership.
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("gmslResultsContent"));
    inner->setStyleSheet(QStringLiteral("#gmslResultsContent { background: white; }"));
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    // The chart takes its pages by value, so it works on its own copy and pages_ stays intact for
    // pages(). The callback may hold this because the chart is a descendant of the dialog.
    chart_ = new GmslMarginResultChart(
        pages_, selectedIndex_, [this](int index) { selectPage(index); }, inner);
    innerColumn->addWidget(chart_);
    innerColumn->addStretch(1);
    scroll_->setWidget(inner);
    column->addWidget(scroll_, 1);
    // Takes 4 back from the gap between the scroll area and the OK button.
    column->addSpacing(-4);

    auto* ok = ButtonFactory::createThemedTextButton([this] { closeDialog(); }, QStringLiteral("OK"),
                                                     {.fontSize = 15, .height = 45, .width = 200}, this);
    ok->setObjectName(QStringLiteral("gmslResultsOkButton"));
    column->addWidget(ok, 0, Qt::AlignRight);

    // The colours handed in are ignored and only a repaint is requested; the title colour set
    // above stays as it is.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

GmslMarginResultsDialog* GmslMarginResultsDialog::open(QWidget* context,
                                                       std::vector<GmslMarginResultPageViewModel> pages,
                                                       int initialIndex) {
    auto* dialog = new GmslMarginResultsDialog(std::move(pages), initialIndex);
    // Callers have to check for null, which they get when the route could not be opened.
    return openPreviewDialogRoute(dialog, context) ? dialog : nullptr;
}

// Serves tab clicks and outside callers alike. Selecting the current page again is cheap, as the
// chart then returns early.
void GmslMarginResultsDialog::selectPage(int index) {
    selectedIndex_ = GmslMarginResultChart::clampedIndex(index, static_cast<int>(pages_.size()));
    chart_->setSelectedIndex(selectedIndex_);
}

void GmslMarginResultsDialog::closeDialog() {
    // Does nothing outside a route or once the route has closed, so a second press on a button
    // does not pop again.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

// The width is always 760 + 2 * 24 = 808, whatever the layout asks for.
QSize GmslMarginResultsDialog::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setWidth(kContentWidth + 2 * kGmslResultsMargin);
    // At most 78 % of the window's height; the chart scrolls beyond.
    if (const QWidget* host = parentWidget() ? parentWidget() : window(); host && host != this) {
        // A host 1001 high allows 780, as 780.78 is truncated. A dialog without a parent is its
        // own window; the condition above then skips the limit, so it never measures itself.
        hint.setHeight(std::min(hint.height(), static_cast<int>(host->height() * kMaxHeightShare)));
    }
    return hint;
}

// Contains no co_await and so is an ordinary function: the dialog is built during the call itself,
// and the returned task is the one from showPreviewDialogRoute.
QCoro::Task<void> showGmslMarginResultsDialog(ProviderContainer& container, QWidget* context,
                                              std::vector<GmslMarginResultPageViewModel> pages,
                                              int initialIndex) {
    // The results need nothing from the providers; the container keeps the entry point in the shape
    // of the other dialogs.
    (void)container;
    // Like the preview's dialogs: a press outside never closes it, Escape does.
    return showPreviewDialogRoute(new GmslMarginResultsDialog(std::move(pages), initialIndex), context);
}

}  // namespace zv
