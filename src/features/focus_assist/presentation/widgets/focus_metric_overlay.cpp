/*
 * Turns the focus monitor's state into a small panel painted over the picture, with an outline of
 * the centre region when that mode is on. Each paint reads the monitor afresh:
 * FocusMetricPanelContent::of maps the state to a kind, a colour and texts, panelHeight sizes the
 * box for that kind, and paintPanel draws it. No content is kept between paints, so the listener
 * only has to refresh the accessible name and ask for a repaint. panelHeight and paintPanel each
 * spell out the same rows and gaps, so a change to one needs the same change in the other.
 */
#include "features/focus_assist/presentation/widgets/focus_metric_overlay.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/di/provider_container.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "presentation/theme/theme.h"

namespace zv {

namespace {

// Red marks errors. Orange marks measuring, middle scores and the region outline, green high
// scores, and grey-blue low scores and the secondary texts.
const QColor kFocusRed{0xB3, 0x29, 0x22};
const QColor kFocusOrange{0xF5, 0x63, 0x23};
const QColor kFocusGreen{0x3F, 0xA2, 0x52};
const QColor kFocusGreyBlue{0xB5, 0xCC, 0xD8};
constexpr double kPanelPadH = 12;
constexpr double kPanelPadV = 8;
constexpr double kTrendIconSize = 15;

// Takes the colour by value, so the shared constants above keep their full opacity.
QColor alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// Starts from the app's content font to keep its family. The size is in pixels because the panel's
// paddings and gaps are fixed pixel values too.
QFont focusFont(int size, int weight) {
    QFont f = AppTheme::contentStyle.font();
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Strokes the trend mark inside r; the insets leave room for the pen's round caps. y grows
// downwards, so a rising line starts at b and ends at t. For a 15 by 15 box at the origin it runs
// (1.5, 12), (7.5, 7.5), (9.75, 9.5), (13.5, 3), the third point being the small dip in the
// middle.
void paintTrend(QPainter& p, const QRectF& r, FocusMetricTrend trend, const QColor& colour) {
    p.save();
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double l = r.left() + 1.5, rr = r.right() - 1.5, t = r.top() + 3, b = r.bottom() - 3,
                 m = r.center().y();
    QPainterPath path;
    switch (trend) {
        case FocusMetricTrend::rising:
            path.moveTo(l, b);
            path.lineTo(l + r.width() * 0.4, m);
            path.lineTo(l + r.width() * 0.55, m + 2);
            path.lineTo(rr, t);
            p.drawPath(path);
            // Two strokes of 4 back from the tip, one level and one upright, make the arrowhead.
            p.drawLine(QPointF(rr, t), QPointF(rr - 4, t));
            p.drawLine(QPointF(rr, t), QPointF(rr, t + 4));
            break;
        case FocusMetricTrend::falling:
            path.moveTo(l, t);
            path.lineTo(l + r.width() * 0.4, m);
            path.lineTo(l + r.width() * 0.55, m - 2);
            path.lineTo(rr, b);
            p.drawPath(path);
            p.drawLine(QPointF(rr, b), QPointF(rr - 4, b));
            p.drawLine(QPointF(rr, b), QPointF(rr, b - 4));
            break;
        case FocusMetricTrend::stable:
            p.drawLine(QPointF(l, m), QPointF(rr, m));
            p.drawLine(QPointF(rr, m), QPointF(rr - 4, m - 3.5));
            p.drawLine(QPointF(rr, m), QPointF(rr - 4, m + 3.5));
            break;
        case FocusMetricTrend::unknown:
            // A short dash without a head, so that no direction is suggested.
            p.drawLine(QPointF(r.center().x() - 4, m), QPointF(r.center().x() + 4, m));
            break;
    }
    p.restore();
}

}  // namespace

FocusMetricPanelContent FocusMetricPanelContent::of(const FocusMonitorState& state) {
    FocusMetricPanelContent c;
    // An error wins over a result that is still in the state, so an old score is not shown as
    // current. An empty message counts as no error.
    if (state.errorMessage && !state.errorMessage->isEmpty()) {
        c.kind = Kind::error;
        c.accent = kFocusRed;
        c.headline = *state.errorMessage;
        c.accessibleLabel = QStringLiteral("Focus assist error");
        return c;
    }
    if (!state.latestResult) {
        c.kind = Kind::measuring;
        c.accent = kFocusOrange;
        c.accessibleLabel = QStringLiteral("Focus assist measuring");
        return c;
    }
    const FocusMetricResult& r = *state.latestResult;
    c.kind = Kind::result;
    // Both bounds are inclusive: 85 is green, 84 and 55 are orange, 54 is grey-blue.
    c.accent = r.percent >= 85 ? kFocusGreen : r.percent >= 55 ? kFocusOrange : kFocusGreyBlue;
    c.headline = QString::number(r.percent, 'f', 0);
    c.detail = shortLabel(r.algorithm) + QLatin1Char(' ') + QString::number(r.rawScore, 'f', 1);
    c.peak = QStringLiteral("Peak ") + QString::number(r.peak, 'f', 1);
    c.trend = r.trend;
    c.accessibleLabel = QStringLiteral("Focus score ") + c.headline;
    return c;
}

FocusMetricOverlay::FocusMetricOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), monitor_(container.read(focusMonitorNotifierProvider)) {
    setObjectName(QStringLiteral("FocusMetricOverlay"));
    // Clicks and drags pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    monitor_.listen(this, [this](const auto&, const auto&) {
        const FocusMonitorState& s = monitor_.state();
        // The name is cleared while off, so a screen reader does not announce a score that is no
        // longer drawn.
        setAccessibleName(s.enabled ? FocusMetricPanelContent::of(s).accessibleLabel : QString());
        update();
    });
}

QRectF FocusMetricOverlay::roiOutlineRect() const {
    const FocusMonitorState& s = monitor_.state();
    if (!s.enabled || s.roiMode != FocusRoiMode::center) return {};
    const FocusRoiRect roi = FocusRoiRect::forMode(FocusRoiMode::center);
    return {roi.x * width(), roi.y * height(), roi.width * width(), roi.height * height()};
}

FocusMetricPanelContent FocusMetricOverlay::panelContent() const {
    return FocusMetricPanelContent::of(monitor_.state());
}

// Depends on the kind and not on the texts, so the box keeps its height while scores change. An
// error reserves two message lines even when one is enough.
double FocusMetricOverlay::panelHeight(const FocusMetricPanelContent& content) const {
    const double small = QFontMetricsF(focusFont(11, 400)).height();
    switch (content.kind) {
        case FocusMetricPanelContent::Kind::error:
            return 2 * kPanelPadV + small + 4 + 2 * small;
        case FocusMetricPanelContent::Kind::measuring:
            return 2 * kPanelPadV + QFontMetricsF(focusFont(11, 700)).height();
        case FocusMetricPanelContent::Kind::result:
            // The rows are the title with the trend icon, the large number, then the detail and
            // peak lines. The number counts at its full size of 24, even if paintPanel shrinks it.
            return 2 * kPanelPadV + std::max(small, kTrendIconSize) + 4 +
                   QFontMetricsF(focusFont(24, 800)).height() + 4 + 2 * small;
    }
    return 0;
}

QRectF FocusMetricOverlay::panelRect() const {
    if (!monitor_.state().enabled) return {};
    const double h = panelHeight(panelContent());
    // Anchored to the right edge: in a widget 800 wide the panel starts at 800 - 8 - 168 = 624.
    return {width() - kPanelMargin - kPanelWidth, kPanelMargin, kPanelWidth, h};
}

void FocusMetricOverlay::paintEvent(QPaintEvent*) {
    if (!monitor_.state().enabled) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is drawn first, so the panel lies over it where the two meet.
    const QRectF roi = roiOutlineRect();
    if (!roi.isEmpty()) {
        p.setPen(QPen(alpha(kFocusOrange, 0.85), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(roi);
    }
    paintPanel(p, panelRect(), panelContent());
}

void FocusMetricOverlay::paintPanel(QPainter& p, const QRectF& box, const FocusMetricPanelContent& c) const {
    p.setPen(QPen(alpha(c.accent, 0.8), 1));
    p.setBrush(alpha(Qt::black, 0.68));
    // Half a pixel inwards keeps the 1 wide border inside the box and on pixel centres, where
    // antialiasing leaves it sharp.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QRectF inner = box.adjusted(kPanelPadH, kPanelPadV, -kPanelPadH, -kPanelPadV);
    const QFont small = focusFont(11, 400);
    const double smallH = QFontMetricsF(small).height();
    double y = inner.top();
    switch (c.kind) {
        case FocusMetricPanelContent::Kind::error: {
            p.setFont(focusFont(11, 700));
            p.setPen(kFocusRed);
            p.drawText(QRectF(inner.left(), y, inner.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("FOCUS"));
            y += smallH + 4;
            p.setFont(small);
            p.setPen(Qt::white);
            // Two lines at most, the second cut with an ellipsis.
            const QFontMetricsF fm(small);
            // Words are added to the first line while they fit, and the first one that does not
            // fit starts the rest. rest is emptied with each word taken, so a message that fits on
            // one line leaves nothing for the second.
            QString first;
            QString rest = c.headline;
            const QStringList words = c.headline.split(QLatin1Char(' '));
            for (int i = 0; i < words.size(); ++i) {
                const QString candidate = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
                // An overlong first word still goes on the first line, where it is elided; without
                // the isEmpty test that line would stay blank.
                if (fm.horizontalAdvance(candidate) > inner.width() && !first.isEmpty()) {
                    rest = words.mid(i).join(QLatin1Char(' '));
                    break;
                }
                first = candidate;
                rest.clear();
            }
            p.drawText(QRectF(inner.left(), y, inner.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(first, Qt::ElideRight, inner.width()));
            if (!rest.isEmpty()) {
                p.drawText(QRectF(inner.left(), y + smallH, inner.width(), smallH),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(rest, Qt::ElideRight, inner.width()));
            }
            break;
        }
        case FocusMetricPanelContent::Kind::measuring:
            p.setFont(focusFont(11, 700));
            p.setPen(Qt::white);
            p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MEASURING"));
            break;
        case FocusMetricPanelContent::Kind::result: {
            // The row is as high as the taller of text and icon, and the icon is centred in it: a
            // text height of 17 moves the icon down by 1.
            const double rowH = std::max(smallH, kTrendIconSize);
            p.setFont(small);
            p.setPen(kFocusGreyBlue);
            p.drawText(QRectF(inner.left(), y, inner.width(), rowH), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("FOCUS"));
            paintTrend(p,
                       QRectF(inner.right() - kTrendIconSize, y + (rowH - kTrendIconSize) / 2, kTrendIconSize,
                              kTrendIconSize),
                       c.trend, c.accent);
            y += rowH + 4;
            QFont big = focusFont(24, 800);
            // Measured before shrinking, so the lines below stay in place and match panelHeight.
            const double bigH = QFontMetricsF(big).height();
            // Shrunk to fit the panel's width.
            while (QFontMetricsF(big).horizontalAdvance(c.headline) > inner.width() && big.pixelSize() > 8) {
                // Goes down a pixel at a time and stops at 8, so the loop ends even for a text
                // that never fits.
                big.setPixelSize(big.pixelSize() - 1);
            }
            p.setFont(big);
            p.setPen(c.accent);
            p.drawText(QRectF(inner.left(), y, inner.width(), bigH), Qt::AlignLeft | Qt::AlignVCenter,
                       c.headline);
            y += bigH + 4;
            const QFontMetricsF fm(small);
            p.setFont(small);
            p.setPen(Qt::white);
            p.drawText(QRectF(inner.left(), y, inner.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(c.detail, Qt::ElideRight, inner.width()));
            y += smallH;
            p.setPen(kFocusGreyBlue);
            p.drawText(QRectF(inner.left(), y, inner.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(c.peak, Qt::ElideRight, inner.width()));
            break;
        }
    }
}

}  // namespace zv
