/*
 * Draws a measured margin in millivolts on a horizontal scale, with the recommended minimum marked
 * on it. One pure computation turns value, maximum, threshold and width into positions, and the
 * scale widget applies them to its four child widgets on construction, on resize and when the
 * compact mode changes. The children paint themselves from the numbers they were given. The track
 * bar repeats the same computation for its own width, which the scale keeps equal to its own so
 * that fill and marker line up.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_scale.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_chart_colors.h"

namespace zv {

namespace {

// Returns 0 for a maximum below 1, which also avoids dividing by zero. Otherwise 30 of 120 gives
// 0.25, 150 of 120 is held at 1 and a negative part at 0.
double gmslScaleRatio(int part, int max) {
    if (max < 1) return 0;
    return std::clamp(static_cast<double>(part) / max, 0.0, 1.0);
}

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel heights of the
// scale.
QFont gmslScaleFont(int pixelSize, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QString gmslMillivolts(int value) { return QStringLiteral("%1 mV").arg(value); }

}  // namespace

// --- geometry ------------------------------------------------------------------------------------

GmslMarginScaleGeometry GmslMarginScaleGeometry::compute(int value, int max, int threshold, double width,
                                                         bool compact) {
    // For value 60, maximum 200, threshold 50 and width 400, the fill is 120 wide with 280 left
    // over, the marker sits at 100 and the 180 wide label starts at 10.
    GmslMarginScaleGeometry g;
    // A negative width becomes 0, which keeps the upper bounds of the clamps below from dropping
    // under their lower bound.
    g.width = std::max(0.0, width);
    g.ratio = gmslScaleRatio(value, max);
    g.thresholdRatio = gmslScaleRatio(threshold, max);
    g.fillWidth = g.width * g.ratio;
    g.rightInset = std::clamp(g.width - g.fillWidth, 0.0, g.width);
    g.markerX = g.width * g.thresholdRatio;
    // Never wider than the scale, so the range for labelLeft cannot be negative. With a marker at
    // 20 on a 400 wide scale, centring would start the label at -70 and the clamp moves it to 0.
    g.labelWidth = std::min(g.width, static_cast<double>(kLabelMaxWidth));
    // The label follows the marker but never leaves the scale.
    g.labelLeft = std::clamp(g.markerX - g.labelWidth / 2, 0.0, g.width - g.labelWidth);
    g.height = compact ? kCompactHeight : kHeight;
    g.barTop = compact ? kCompactBarTop : kBarTop;
    g.axisTop = compact ? kCompactAxisTop : kAxisTop;
    return g;
}

// --- marker painter ------------------------------------------------------------------------------

void GmslMarginMinimumRequiredMarginPainter::paint(QPainter& painter, const QSizeF& size) {
    if (size.width() <= 0 || size.height() <= 0) return;
    painter.save();
    QPen pen(gmsl_margin_chart_colors::kMinimumMarker, kStroke);
    // The default square cap would lengthen each dash by half the stroke at both ends and leave
    // only 1 of the 3 pixels of gap.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // A dash starts every 8 pixels and is 5 long; the last one is cut at the bottom edge. At
    // height 43 the dash starting at 40 is only 3 long.
    for (double y = 0; y < size.height(); y += kDash + kGap) {
        const double end = std::min(y + kDash, size.height());
        painter.drawLine(QPointF(0, y), QPointF(0, end));
    }
    painter.restore();
}

// --- parts ---------------------------------------------------------------------------------------

GmslMarginThresholdLabel::GmslMarginThresholdLabel(int threshold, QWidget* parent)
    : QWidget(parent), threshold_(threshold) {
    setObjectName(QStringLiteral("gmslMarginThresholdLabel"));
    // Lets mouse events through to whatever lies beneath the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString GmslMarginThresholdLabel::text() const {
    return QStringLiteral("Recommended Min.\n") + gmslMillivolts(threshold_);
}

void GmslMarginThresholdLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(gmslScaleFont(14));
    p.setPen(gmsl_margin_chart_colors::kMinimumMarker);
    const QFontMetrics metrics = p.fontMetrics();
    const QStringList lines = text().split(QLatin1Char('\n'));
    const int lineHeight = metrics.height();
    // Centres the block of lines: two lines of 17 in a height of 40 start at 3. A block that is
    // too tall starts at 0, so its first line stays visible.
    const int top = std::max(0, (height() - lineHeight * static_cast<int>(lines.size())) / 2);
    for (int i = 0; i < lines.size(); ++i) {
        // The label gets narrower than its full width on a small scale, so long lines end in an
        // ellipsis.
        const QString shown = metrics.elidedText(lines[i], Qt::ElideRight, width());
        p.drawText(QRect(0, top + i * lineHeight, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                   shown);
    }
}

GmslMarginTrackBar::GmslMarginTrackBar(int value, int max, bool passes, QWidget* parent)
    : QWidget(parent), value_(value), max_(max), passes_(passes) {
    setObjectName(QStringLiteral("gmslMarginTrackBar"));
    setFixedHeight(GmslMarginScaleGeometry::kBarHeight);
}

// Only the fill fields are used here, so the threshold is passed as 0 and the compact flag does
// not matter.
GmslMarginScaleGeometry GmslMarginTrackBar::scaleGeometry() const {
    return GmslMarginScaleGeometry::compute(value_, max_, 0, width(), false);
}

QString GmslMarginTrackBar::barLabelText() const {
    return scaleGeometry().showsBarLabel() ? gmslMillivolts(value_) : QString();
}

void GmslMarginTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 pixel border on the outermost pixels, inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(outer, 5, 5);
    p.fillPath(track, gmsl_margin_chart_colors::kEmptyTrack);
    p.setPen(QPen(gmsl_margin_chart_colors::kBorder, 1));
    p.drawPath(track);

    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(inner, 4, 4);
    // Everything from here on stays inside the border, including its rounded corners.
    p.setClipPath(clip);

    const GmslMarginScaleGeometry g = scaleGeometry();
    if (g.fillWidth <= 0) return;
    // The fill width is based on the whole widget but starts 1 pixel in. On a full bar 400 wide it
    // would reach 401, and the clip cuts it at 399.
    const QRectF fill(inner.left(), inner.top(), g.fillWidth, inner.height());
    QPainterPath fillPath;
    if (g.isFull()) {
        fillPath.addRoundedRect(fill, 4, 4);
    } else {
        // Rounded on the left only: a square right end reads as "not full".
        QPainterPath rounded;
        rounded.addRoundedRect(fill, 4, 4);
        QPainterPath squareRight;
        // Starts 4 in to leave the left corners round, or at half the width when the fill is
        // narrower than 8, so 3 for a fill of 6.
        squareRight.addRect(fill.adjusted(std::min(4.0, fill.width() / 2), 0, 0, 0));
        fillPath = rounded.united(squareRight);
    }
    p.fillPath(fillPath, gmsl_margin_chart_colors::verdictColor(passes_));

    // The value over the fill, 12 in from each end, shrunk when it does not fit.
    const QString label = barLabelText();
    // A fill of 24 or less leaves no room, so no text is drawn although barLabelText still returns
    // it.
    const double available = g.fillWidth - 24;
    if (available <= 0) return;
    const QFont font = gmslScaleFont(14, QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::white);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Text is only ever shrunk: 50 wide in 40 available gives 0.8.
    const double scale = textWidth > available ? available / textWidth : 1.0;
    // Moved before scaling so the inset of 12 is not scaled too. With the origin at mid height,
    // the text shrinks around the bar's centre line.
    p.translate(inner.left() + 12, inner.center().y());
    p.scale(scale, scale);
    const double textHeight = QFontMetricsF(font).height();
    p.drawText(QRectF(0, -textHeight / 2, textWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
}

GmslMarginThresholdMarker::GmslMarginThresholdMarker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gmslMarginThresholdMarker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(GmslMarginScaleGeometry::kMarkerWidth, GmslMarginScaleGeometry::kMarkerHeight);
}

void GmslMarginThresholdMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pen straddles x = 0; move it half a stroke in so the whole dash falls in the area.
    p.translate(GmslMarginMinimumRequiredMarginPainter::kStroke / 2, 0);
    GmslMarginMinimumRequiredMarginPainter::paint(p, size());
}

GmslMarginAxisLabels::GmslMarginAxisLabels(int max, QWidget* parent) : QWidget(parent), max_(max) {
    setObjectName(QStringLiteral("gmslMarginAxisLabels"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height comes from the font used in paintEvent, and placeParts reads it back when it
    // positions the axis.
    setFixedHeight(QFontMetrics(gmslScaleFont(12)).height());
}

QString GmslMarginAxisLabels::rightText() const { return gmslMillivolts(max_); }

void GmslMarginAxisLabels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(gmslScaleFont(12));
    p.setPen(gmsl_margin_chart_colors::kText);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, leftText());
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, rightText());
}

// --- scale ---------------------------------------------------------------------------------------

GmslMarginScale::GmslMarginScale(int value, int max, int threshold, bool passes, bool compact,
                                 QWidget* parent)
    : QWidget(parent), value_(value), max_(max), threshold_(threshold), compact_(compact) {
    setObjectName(QStringLiteral("gmslMarginScale"));
    // Created in drawing order: later parts lie on top.
    label_ = new GmslMarginThresholdLabel(threshold, this);
    track_ = new GmslMarginTrackBar(value, max, passes, this);
    marker_ = new GmslMarginThresholdMarker(this);
    axis_ = new GmslMarginAxisLabels(max, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(0);
    // The height depends on the compact flag alone, so it is right even before a layout has set
    // the width; resizeEvent later corrects the horizontal positions.
    setFixedHeight(scaleGeometry().height);
    placeParts();
}

GmslMarginScaleGeometry GmslMarginScale::scaleGeometry() const {
    return GmslMarginScaleGeometry::compute(value_, max_, threshold_, width(), compact_);
}

// Height and part positions both depend on the flag and change together: compact moves the bar
// from 50 to 42 and the axis from 90 to 78. Parts are placed here directly, without waiting for a
// resize event.
void GmslMarginScale::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    setFixedHeight(scaleGeometry().height);
    placeParts();
}

void GmslMarginScale::resizeEvent(QResizeEvent*) { placeParts(); }

void GmslMarginScale::placeParts() {
    const GmslMarginScaleGeometry g = scaleGeometry();
    label_->setGeometry(qRound(g.labelLeft), 0, qRound(g.labelWidth), GmslMarginScaleGeometry::kLabelHeight);
    track_->setGeometry(0, g.barTop, width(), GmslMarginScaleGeometry::kBarHeight);
    // One pixel left centres the 2 wide marker on its position. With the bar at 50 it starts at 38
    // and, being 46 high, ends at 84 with the bar.
    marker_->move(qRound(g.markerX) - 1, g.barTop - GmslMarginScaleGeometry::kMarkerRise);
    axis_->setGeometry(0, g.axisTop, width(), axis_->height());
}

}  // namespace zv
