/*
 * Paints a row of radio-style options and reports taps without changing the selection itself: a
 * tap runs the option's callback, which passes its index out, and the mark moves only when a new
 * configuration comes in through setConfig. The row owns one child widget per label, kept in label
 * order, so the list position, the index captured by the callback and selectedIndex all mean the
 * same thing. Segment widths depend on the window's width, so once shown the row filters the
 * window's events and sets the widths again on each resize.
 */
#include "features/property_controls/presentation/widgets/toggle_button.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "features/property_controls/presentation/theme/control_mode_theme.h"

namespace zv {

namespace {
constexpr double kDefaultSegmentWidth = 120;
constexpr int kMarker = 22;
}  // namespace

ToggleOption::ToggleOption(QString label, bool selected, bool enabled, std::optional<double> fontSize,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      selected_(selected),
      enabled_(enabled),
      fontSize_(fontSize),
      onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_Hover);
    setLook(selected, enabled, fontSize);
}

void ToggleOption::setLook(bool selected, bool enabled, std::optional<double> fontSize) {
    selected_ = selected;
    enabled_ = enabled;
    fontSize_ = fontSize;
    // enterEvent is ignored while disabled, so a hover left over from before must be dropped here.
    // After enabling again the hover ring waits for the next enter event.
    if (!enabled_) hovered_ = false;
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QFont ToggleOption::labelFont() const {
    QFont f = ControlModeTheme::contentStyle().font();
    // The fraction is cut, so 14.9 gives 14 pixels. Qt needs a pixel size above zero.
    if (fontSize_) f.setPixelSize(static_cast<int>(*fontSize_));
    return f;
}

QSize ToggleOption::sizeHint() const {
    return {kMarker + 8 + QFontMetrics(labelFont()).horizontalAdvance(label_) + 4, 40};
}

void ToggleOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline starts at 1.5 because half of the 2.5 pen falls outside it: the ring then begins
    // at 0.25 and is not clipped at the left edge.
    const QRectF marker(1.5, (height() - kMarker) / 2.0, kMarker - 3, kMarker - 3);
    // A selected option keeps its tint even when disabled; only one that is both unselected and
    // disabled is greyed. The label colour below follows the same rule.
    const QColor ring = (selected_ || enabled_) ? ControlModeTheme::enabledTint : AppTheme::disabledWhite;
    p.setPen(QPen(ring, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(marker);
    const QPointF c = marker.center();
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(ControlModeTheme::accent);
        p.drawEllipse(c, 7.5 * 0.8, 7.5 * 0.8);
    } else if (enabled_ && hovered_) {
        p.setPen(QPen(ControlModeTheme::hoverAccent, 1.5));
        p.drawEllipse(c, 7.5 * 0.8, 7.5 * 0.8);
    }
    const QColor text =
        (!selected_ && !enabled_) ? AppTheme::disabledWhite : ControlModeTheme::contentStyle().color;
    p.setPen(text);
    p.setFont(labelFont());
    p.drawText(QRectF(kMarker + 8, 0, width() - kMarker - 8, height()), Qt::AlignLeft | Qt::AlignVCenter,
               label_);
}

void ToggleOption::mouseReleaseEvent(QMouseEvent* event) {
    if (!enabled_ || event->button() != Qt::LeftButton) return;
    // Qt sends the release to the widget that got the press, so a press dragged off the option
    // before letting go is dropped here.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void ToggleOption::enterEvent(QEnterEvent*) {
    if (!enabled_) return;
    hovered_ = true;
    update();
}

void ToggleOption::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

ToggleButton::ToggleButton(ToggleButtonConfig config, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("toggleButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Needs the layout created above, since rebuild adds the options to it.
    rebuild();
}

void ToggleButton::setConfig(ToggleButtonConfig config) {
    // Must be compared before config is moved into config_.
    const bool sameLabels = config.labels == config_.labels;
    config_ = std::move(config);
    if (!sameLabels) {
        rebuild();
        return;
    }
    // With equal labels the widgets stay alive, so an option under the pointer keeps its hover
    // state.
    for (int i = 0; i < options_.size(); ++i) {
        options_[i]->setLook(config_.selectedIndex == i, config_.isEnabled, config_.fontSize);
    }
    // minWidth may differ even when the labels do not.
    applyWidths();
}

void ToggleButton::rebuild() {
    // Deleting a widget also takes it out of the layout, so the layout and the list are emptied
    // together.
    for (ToggleOption* option : options_) delete option;
    options_.clear();
    for (int i = 0; i < config_.labels.size(); ++i) {
        auto* option = new ToggleOption(
            config_.labels[i], config_.selectedIndex == i, config_.isEnabled, config_.fontSize,
            [this, i] {
                // Reads config_ at the time of the tap, not the values the option was built with.
                if (config_.isEnabled && onChanged_) onChanged_(i);
            },
            this);
        option->setObjectName(QStringLiteral("toggleOption%1").arg(i));
        layout()->addWidget(option);
        options_ << option;
    }
    applyWidths();
}

int ToggleButton::segmentWidth() const {
    const double wanted = config_.minWidth.value_or(kDefaultSegmentWidth);
    const int count = static_cast<int>(options_.size());
    if (count == 0) return static_cast<int>(wanted);
    const QWidget* w = window();
    // Three segments of 120 want 360. In a window 340 wide each gets 340 / 3.3, cut to 103, so
    // together they take 309 and leave some room for margins. A row that is its own window keeps
    // the wanted width.
    if (w && w != this && w->width() < wanted * count) {
        return static_cast<int>(w->width() / (1.1 * count));
    }
    return static_cast<int>(wanted);
}

void ToggleButton::applyWidths() {
    const int width = segmentWidth();
    for (ToggleOption* option : options_) option->setFixedWidth(width);
}

void ToggleButton::showEvent(QShowEvent* event) {
    QWidget* w = window();
    // The row can be put under another window after construction, so the filter is installed on
    // show and moves along when the window has changed.
    if (w != watchedWindow_ && w != this) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = w;
        watchedWindow_->installEventFilter(this);
    }
    applyWidths();
    QWidget::showEvent(event);
}

bool ToggleButton::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event is not consumed, so the window still handles its own resize.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) applyWidths();
    return QWidget::eventFilter(watched, event);
}

}  // namespace zv
