/*
 * Draws and drives the one-thumb and two-thumb sliders for property values. Both turn a mouse x
 * into a value through SliderGeometry and paint from the configuration they hold. A drag does not
 * change that configuration: the new value goes out through a callback, and the thumb moves only
 * when setConfig brings a new value in. The one-thumb slider has a bar class of its own, while the
 * two-thumb one handles its bar's events in an event filter.
 */
#include "features/property_controls/presentation/widgets/property_slider.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "features/property_controls/presentation/widgets/value_entry_text.h"

namespace zv {

namespace {

// Both bars share this height, which leaves 4 pixels above and below the 16-pixel thumb.
constexpr int kBarHeight = 24;

// Draws the whole track faintly and the part between from and to in the full tint. xFor clamps, so
// a value outside the range ends the solid part at the end of the track and not beyond it.
void paintTrack(QPainter& p, const SliderGeometry& g, int height, double from, double to,
                bool disabledStyle) {
    const QColor tint = disabledStyle ? ControlModeTheme::disabledTint : ControlModeTheme::enabledTint;
    QColor faint = tint;
    faint.setAlpha(50);
    const double y = height / 2.0;
    const double left = g.xFor(g.min);
    const double right = g.xFor(g.max);
    p.setPen(QPen(faint, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(QPen(tint, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(g.xFor(from), y), QPointF(g.xFor(to), y));
}

void paintThumb(QPainter& p, const SliderGeometry& g, int height, double value, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double r = SliderGeometry::kThumbDiameter / 2.0;
    p.drawEllipse(QPointF(g.xFor(value), height / 2.0), r, r);
}

QLabel* rangeLabel(const QString& text, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(ControlModeTheme::contentStyle().font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ControlModeTheme::contentStyle().color.name()));
    return label;
}

}  // namespace

// The range maps onto the width less one thumb radius at each end, so the thumb is not cut off at
// the edges. With min 0, max 100 and width 280, the value 50 gives 8 + 0.5 * 264 = 140. An empty
// or reversed range puts the thumb at the left end instead of dividing by zero.
double SliderGeometry::xFor(double value) const {
    const double r = kThumbDiameter / 2.0;
    const double span = max - min;
    const double fraction = span > 0 ? std::clamp((value - min) / span, 0.0, 1.0) : 0.0;
    return r + fraction * std::max(0.0, width - 2 * r);
}

double SliderGeometry::valueAt(double x) const {
    const double r = kThumbDiameter / 2.0;
    // The floor of 1 avoids a division by zero on a bar no wider than a thumb.
    const double usable = std::max(1.0, width - 2 * r);
    const double fraction = std::clamp((x - r) / usable, 0.0, 1.0);
    double value = min + fraction * (max - min);
    // Steps count from min, and rounding can overshoot max: with min 0, max 100 and step 40, the
    // right end gives round(2.5) = 3 steps, or 120, which the last clamp brings back to 100. A
    // step of 0 or less turns snapping off. min must not exceed max, as std::clamp requires.
    if (step > 0) value = min + std::round((value - min) / step) * step;
    return std::clamp(value, min, max);
}

SliderBar::SliderBar(const SliderConfig& config, std::function<void(double)> onPosition, QWidget* parent)
    : QWidget(parent), config_(config), onPosition_(std::move(onPosition)) {
    setObjectName(QStringLiteral("sliderBar"));
    setFixedSize(280, kBarHeight);
    // Moves must arrive with no button held too, so that the cursor can change over the thumb.
    setMouseTracking(true);
}

// Repaints without reporting, so feeding a reported value back in cannot start a loop.
void SliderBar::setConfig(const SliderConfig& config) {
    config_ = config;
    update();
}

void SliderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SliderGeometry g = geometry();
    // The track follows isDisabledStyle and the thumb follows isEnabled, so the two flags show
    // separately.
    paintTrack(p, g, height(), config_.min, config_.value, config_.isDisabledStyle);
    paintThumb(p, g, height(), config_.value,
               config_.isEnabled ? ControlModeTheme::accent : ControlModeTheme::disabledTint);
}

void SliderBar::mousePressEvent(QMouseEvent* event) {
    if (!config_.isEnabled || event->button() != Qt::LeftButton) return;
    // A press anywhere on the bar starts a drag and reports that position at once, not only a
    // press on the thumb.
    dragging_ = true;
    lastReported_.reset();
    report(event->position().x());
}

void SliderBar::mouseMoveEvent(QMouseEvent* event) {
    if (config_.isEnabled) {
        const double thumb = geometry().xFor(config_.value);
        const bool overThumb =
            std::abs(event->position().x() - thumb) <= SliderGeometry::kThumbDiameter / 2.0;
        setCursor(overThumb || dragging_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Disabling the bar does not end a drag: it stays silent and resumes if the bar is enabled
    // again before the release.
    if (dragging_ && config_.isEnabled) report(event->position().x());
}

void SliderBar::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    lastReported_.reset();
}

void SliderBar::report(double x) {
    const double position = geometry().valueAt(x);
    // Many pixels share one step, so repeats are dropped: with range 0 to 10, step 1 and width
    // 280, a step spans 26.4 pixels. The comparison is with the last report because config_.value
    // may still be the old one.
    if (lastReported_ && *lastReported_ == position) return;
    lastReported_ = position;
    if (onPosition_) onPosition_(position);
}

PropertySlider::PropertySlider(const SliderConfig& config, PropertyValueCallback onValue,
                               bool showRangeLabels, QWidget* parent)
    : QWidget(parent),
      config_(config),
      showRangeLabels_(showRangeLabels),
      onValue_(std::move(onValue)),
      bar_(new SliderBar(
          config,
          [this](double position) {
              if (onValue_) onValue_(ValueEntryText::roundHalfAwayFromZero(position));
          },
          this)),
      labels_(new QWidget(this)) {
    setObjectName(QStringLiteral("propertySlider"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    labels_->setFixedWidth(280);
    auto* row = new QHBoxLayout(labels_);
    row->setContentsMargins(12, 0, 12, 0);
    column->addWidget(labels_);
    rebuildLabels();
}

void PropertySlider::setConfig(const SliderConfig& config, bool showRangeLabels) {
    // This must be worked out before config_ is overwritten. The value is not compared because no
    // label shows it, so value updates during a drag leave the labels alone.
    const bool labelsChanged = showRangeLabels != showRangeLabels_ || config.min != config_.min ||
                               config.max != config_.max || config.defaultValue != config_.defaultValue;
    config_ = config;
    showRangeLabels_ = showRangeLabels;
    bar_->setConfig(config);
    if (labelsChanged) rebuildLabels();
}

void PropertySlider::rebuildLabels() {
    auto* row = static_cast<QHBoxLayout*>(labels_->layout());
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // A stretch has no widget, and deleting null does nothing.
    while (auto* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    labels_->setVisible(showRangeLabels_);
    if (!showRangeLabels_) return;
    row->addWidget(rangeLabel(QString::number(ValueEntryText::roundHalfAwayFromZero(config_.min)),
                              Qt::AlignLeft, labels_));
    row->addStretch(1);
    if (config_.defaultValue) {
        row->addWidget(
            rangeLabel(QStringLiteral("Default: %1").arg(*config_.defaultValue), Qt::AlignCenter, labels_));
        row->addStretch(1);
    }
    row->addWidget(rangeLabel(QString::number(ValueEntryText::roundHalfAwayFromZero(config_.max)),
                              Qt::AlignRight, labels_));
}

QStringList PropertySlider::rangeLabelTexts() const {
    QStringList out;
    if (!showRangeLabels_) return out;
    for (int i = 0; i < labels_->layout()->count(); ++i) {
        // The stretches between the labels have no widget, so the cast gives null and they are
        // skipped.
        if (auto* label = qobject_cast<QLabel*>(labels_->layout()->itemAt(i)->widget())) out << label->text();
    }
    return out;
}

PropertyRangeSlider::PropertyRangeSlider(const RangeSliderConfig& config, PropertyRangeCallback onRange,
                                         QWidget* parent)
    : QWidget(parent), config_(config), onRange_(std::move(onRange)), bar_(new QWidget(this)) {
    setObjectName(QStringLiteral("propertyRangeSlider"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 15, 0, 0);
    column->setSpacing(0);
    bar_->setObjectName(QStringLiteral("rangeBar"));
    bar_->setFixedSize(210, kBarHeight);
    bar_->setMouseTracking(true);
    // The bar is a plain QWidget, so its painting and mouse handling are done here through the
    // filter.
    bar_->installEventFilter(this);
    column->addWidget(bar_);
}

void PropertyRangeSlider::setConfig(const RangeSliderConfig& config) {
    config_ = config;
    bar_->update();
}

SliderGeometry PropertyRangeSlider::geometry() const {
    return {config_.min, config_.max, config_.step, bar_->width()};
}

void PropertyRangeSlider::reportPositions(double start, double end) {
    const auto round = &ValueEntryText::roundHalfAwayFromZero;
    // The upper limit is raised to the lower one where needed, because std::clamp requires an
    // ordered pair: bounds of 10 and 5 become 10 and 10.
    const int s = std::clamp(round(start), round(config_.minLowerBound),
                             std::max(round(config_.minLowerBound), round(config_.minUpperBound)));
    const int e = std::clamp(round(end), round(config_.maxLowerBound),
                             std::max(round(config_.maxLowerBound), round(config_.maxUpperBound)));
    const int cs = round(config_.values.start);
    const int ce = round(config_.values.end);
    if (!onRange_) return;
    // Changes are measured against the held configuration. With values 20 to 80 and bounds that
    // allow both, the pair 20, 90 sends 90 for maxPropertyId. A held start outside its bounds also
    // counts as a change: 5 with a lower bound of 10 sends 10 for minPropertyId, even when the
    // upper thumb was dragged.
    if (s != cs) {
        onRange_(config_.minPropertyId, s);
    } else if (e != ce) {
        onRange_(config_.maxPropertyId, e);
    }
}

bool PropertyRangeSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_) return QWidget::eventFilter(watched, event);
    const SliderGeometry g = geometry();
    switch (event->type()) {
        case QEvent::Paint:
            paintBar();
            return true;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!config_.isEnabled || e->button() != Qt::LeftButton) return true;
            const double x = e->position().x();
            // The nearer thumb is taken. With thumbs at 100 and 110, a press at 106 gives ds 6 and
            // de 4 and takes the upper one; at 105 the tie goes to the lower one, as x is left of
            // the upper thumb.
            const double ds = std::abs(x - g.xFor(config_.values.start));
            const double de = std::abs(x - g.xFor(config_.values.end));
            const double r = SliderGeometry::kThumbDiameter / 2.0;
            if (std::min(ds, de) > r) return true;  // a drag starts on a thumb
            // Thumbs on one spot: moving right takes the upper one.
            dragging_ = (de < ds || (de == ds && x >= g.xFor(config_.values.end))) ? 1 : 0;
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const double x = e->position().x();
            if (config_.isEnabled) {
                const double r = SliderGeometry::kThumbDiameter / 2.0;
                const bool over = std::abs(x - g.xFor(config_.values.start)) <= r ||
                                  std::abs(x - g.xFor(config_.values.end)) <= r;
                // dragging_ is tested for holding a value, so index 0, the lower thumb, counts as
                // a drag too.
                bar_->setCursor(over || dragging_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
            }
            if (!dragging_ || !config_.isEnabled) return true;
            const double position = g.valueAt(x);
            if (*dragging_ == 0) {
                // The dragged end stops at the other, so the thumbs can meet but not cross: with
                // values 20 to 80, dragging the lower one to 95 passes on 80 and 80.
                reportPositions(std::min(position, config_.values.end), config_.values.end);
            } else {
                reportPositions(config_.values.start, std::max(position, config_.values.start));
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging_.reset();
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void PropertyRangeSlider::paintBar() {
    QPainter p(bar_);
    p.setRenderHint(QPainter::Antialiasing);
    const SliderGeometry g = geometry();
    paintTrack(p, g, bar_->height(), config_.values.start, config_.values.end, config_.isDisabledStyle);
    const QColor thumb = config_.isDisabledStyle ? ControlModeTheme::disabledTint : ControlModeTheme::accent;
    paintThumb(p, g, bar_->height(), config_.values.start, thumb);
    // Painted last, so the upper thumb lies on top where the two overlap.
    paintThumb(p, g, bar_->height(), config_.values.end, thumb);
}

}  // namespace zv
