/*
 * Wraps a control, or an info icon of its own, and shows a text bubble beside it while the pointer
 * is inside. Entering calls scheduleShowTooltip, which shows the bubble at once or after a timer;
 * leaving calls hideTooltip, which stops the timer and drops the bubble. The bubble is a child of
 * the window, not of the wrapper, so it can reach past the wrapper's bounds, and bubble_ being set
 * is what marks it as shown.
 */
#include "presentation/widgets/common/custom_hover_tooltip.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {
constexpr int kMaxBubbleWidth = 280;
constexpr int kBubblePadding = 8;
constexpr int kBorder = 2;

class InfoIcon : public QWidget {
public:
    InfoIcon(int size, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setObjectName(QStringLiteral("customHoverTooltipInfoIcon"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        KitIcon::paintGlyph(p, rect(), QStringLiteral("info_outline"), color_);
    }

private:
    QColor color_;
};
}  // namespace

CustomHoverTooltip::CustomHoverTooltip(CustomHoverTooltipParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("customHoverTooltip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding either widget to the layout makes it a child of this wrapper, which then owns it.
    child_ = params_.child ? params_.child : new InfoIcon(params_.iconSize, params_.iconColor, this);
    layout->addWidget(child_);
    child_->setAccessibleDescription(params_.message);
    // The wrapper takes the child's place in an outer layout, so it has to stretch or stay fixed
    // as the child would.
    setSizePolicy(child_->sizePolicy());
    // Resolved from the theme of the tooltip's place, again whenever that theme changes.
    bindTheme(this, [this](const ThemeColors& t) {
        background_ = params_.backgroundColor.value_or(t.buttonColor);
    });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { showTooltip(); });
}

// The bubble belongs to the window and would outlive the wrapper if it were not removed here.
CustomHoverTooltip::~CustomHoverTooltip() { hideTooltip(); }

QWidget* CustomHoverTooltip::maybe(QWidget* child, bool show, const std::optional<QString>& message,
                                   CustomHoverTooltipPlacement placement, QPointF tooltipOffset) {
    if (!show || !message || message->trimmed().isEmpty()) return child;
    CustomHoverTooltipParams p;
    p.message = message->trimmed();
    p.child = child;
    p.iconSize = 30;
    p.iconColor = QColor(0xF5, 0x63, 0x23);
    p.placement = placement;
    p.tooltipOffset = tooltipOffset;
    p.waitDurationMs = 0;
    return new CustomHoverTooltip(std::move(p), child ? child->parentWidget() : nullptr);
}

QPointF CustomHoverTooltip::bubblePosition(const QRectF& a, const QSizeF& b, const QSizeF& overlay,
                                           CustomHoverTooltipPlacement placement, const QPointF& o) {
    qreal x = 0;
    qreal y = 0;
    switch (placement) {
        case CustomHoverTooltipPlacement::right:
            x = a.right() + o.x();
            y = a.top() + o.y();
            break;
        case CustomHoverTooltipPlacement::belowStart:
            x = a.left() + o.x();
            y = a.bottom() + o.y();
            break;
        case CustomHoverTooltipPlacement::belowCenter:
            x = a.center().x() - b.width() / 2 + o.x() / 2;
            y = a.bottom() + o.y() + 4.5;
            break;
        case CustomHoverTooltipPlacement::belowEnd:
            x = a.right() - b.width() + o.x();
            y = a.bottom() + o.y();
            break;
    }
    // The inner max keeps the upper bound from falling below 0 when the bubble is larger than the
    // overlay, which std::clamp does not allow; the bubble then starts at 0. For placement right,
    // an anchor ending at x 130 with offset 10 gives 140, and a bubble 80 wide in an overlay of
    // 200 is pulled back to 120.
    x = std::clamp(x, 0.0, std::max(0.0, overlay.width() - b.width()));
    y = std::clamp(y, 0.0, std::max(0.0, overlay.height() - b.height()));
    return {x, y};
}

bool CustomHoverTooltip::isShowPending() const { return timer_->isActive(); }

void CustomHoverTooltip::setMessage(const QString& message) {
    if (message == params_.message) return;
    params_.message = message;
    child_->setAccessibleDescription(message);
    // A bubble is measured for its text, so a new message needs a new bubble. One still waiting on
    // the timer reads the message when it appears.
    if (!bubble_) return;
    hideTooltip();
    showTooltip();
}

void CustomHoverTooltip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    scheduleShowTooltip();
}

void CustomHoverTooltip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hideTooltip();
}

void CustomHoverTooltip::scheduleShowTooltip() {
    if (bubble_) return;
    // A second entry restarts the wait.
    timer_->stop();
    if (params_.waitDurationMs > 0) {
        timer_->start(params_.waitDurationMs);
    } else {
        showTooltip();
    }
}

void CustomHoverTooltip::showTooltip() {
    if (bubble_) return;
    QWidget* overlay = window();
    // A wrapper that is itself the window has no larger surface to draw on, and a hidden or empty
    // one gives no anchor for the bubble.
    if (!overlay || overlay == this || !isVisible() || width() <= 0 || overlay->width() <= 0) return;

    auto* bubble = new QLabel(overlay);
    bubble->setObjectName(QStringLiteral("customHoverTooltipBubble"));
    // Otherwise a bubble lying over the control would take the pointer, cause a leave event and so
    // hide itself, over and over.
    bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    bubble->setTextFormat(Qt::PlainText);
    bubble->setWordWrap(true);
    bubble->setText(params_.message);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    bubble->setFont(f);
    bubble->setMargin(0);
    bubble->setContentsMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding);
    // The style sheet names the font too: a styled label would otherwise fall back to the platform's,
    // wider than the one measured, and wrap a short name.
    bubble->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border: %2px solid #F56323; "
                                         "font-family: Inter; font-size: 11px; font-weight: 500; }")
                              .arg(background_.name(QColor::HexArgb))
                              .arg(kBorder));
    // Applies the style sheet now, so that the sizes measured below include its font and border.
    bubble->ensurePolished();
    // The label's own width for the text on one line, so that a short text never wraps.
    bubble->setWordWrap(false);
    const int natural = bubble->sizeHint().width();
    bubble->setWordWrap(true);
    // A text 150 wide gets a bubble of 150, one of 400 wraps at 280, and a window 200 wide lowers
    // that to 200.
    const int w = std::min({kMaxBubbleWidth, natural, overlay->width()});
    const int h = bubble->heightForWidth(w) > 0 ? bubble->heightForWidth(w) : bubble->sizeHint().height();
    bubble->resize(w, std::min(h, overlay->height()));

    const QRectF anchor(QPointF(mapTo(overlay, QPoint(0, 0))), QSizeF(size()));
    bubble->move(bubblePosition(anchor, QSizeF(bubble->size()), QSizeF(overlay->size()), params_.placement,
                                params_.tooltipOffset)
                     .toPoint());
    bubble->show();
    bubble->raise();
    bubble_ = bubble;
}

void CustomHoverTooltip::hideTooltip() {
    timer_->stop();
    // A QPointer, so it is already null if the window deleted the bubble first.
    if (bubble_) {
        bubble_->hide();
        bubble_->deleteLater();
        bubble_.clear();
    }
}

}  // namespace zv
