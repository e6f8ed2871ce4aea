/*
 * Turns a frame's normalised data into pixels on a painter supplied by the caller. paint derives
 * the font size and the shorter side once, then runs the three private passes inside one save and
 * restore, so their pens, brushes and fonts do not reach the caller. Later passes cover earlier
 * ones, which puts boxes and their labels on top. Text is measured first, and the measured size
 * then fixes both its background and its clipping rectangle.
 */
#include "features/preview_overlay/presentation/widgets/bralix_metadata_painter.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include "features/preview_overlay/presentation/widgets/bralix_metadata_colors.h"
#include "presentation/theme/theme_colors.h"

namespace zv {

namespace {

// One line of text no wider than maxWidth; what does not fit is cut off.
struct LaidOutLine {
    QString text;
    double width = 0;
    double height = 0;
};

LaidOutLine layOut(const QString& text, const QFontMetricsF& metrics, double maxWidth) {
    return {text, std::min(metrics.horizontalAdvance(text), maxWidth), metrics.height()};
}

void drawLine(QPainter& painter, const LaidOutLine& line, QPointF topLeft) {
    painter.drawText(QRectF(topLeft, QSizeF(line.width, line.height)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
}

}  // namespace

// Rounds halves upwards: 0.875 gives 87.5, then floor(88.0), so "88%". NaN has to be replaced
// before the clamp, which would let it through; infinities end at the limits.
QString BralixMetadataPainter::percentText(double confidence) {
    double percent = confidence * 100;
    if (std::isnan(percent)) percent = 0;
    percent = std::clamp(percent, -1e9, 1e9);
    return QString::number(std::floor(percent + 0.5), 'f', 0) + QLatin1Char('%');
}

QString BralixMetadataPainter::detectionLabelText(const BralixDetection& detection) {
    return detection.label + QLatin1Char(' ') + percentText(detection.confidence);
}

QFont BralixMetadataPainter::labelFont(double sizePx, const QPaintDevice* device) {
    QFont font = QGuiApplication::font();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // A point is 1/72 inch, so 16 pixels at 96 dpi become 12 points.
    font.setPointSizeF(sizePx * 72.0 / dpi);
    font.setWeight(QFont::Bold);
    return font;
}

void BralixMetadataPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    // Negated comparisons turn away NaN sides as well.
    if (!(w > 0) || !(h > 0)) return;
    const double shorter = std::min(w, h);
    const double fontSize = BralixMetadataSizing::boxLabelFontSize(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintClassCounts(painter, w, h, fontSize);
    paintLandmarks(painter, w, h, shorter);
    paintDetections(painter, w, h, shorter, fontSize);
    painter.restore();
}

void BralixMetadataPainter::paintClassCounts(QPainter& painter, double w, double h, double f) const {
    const QList<BralixDetectionClassCount> counts = frame_.classCounts();
    if (counts.isEmpty()) return;
    const QFont font = labelFont(f, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    const double maxTextWidth = std::max(0.45 * w, 40.0);
    QList<LaidOutLine> lines;
    double widest = 0;
    for (const BralixDetectionClassCount& c : counts) {
        lines.append(
            layOut(c.label + QStringLiteral(": ") + QString::number(c.count), metrics, maxTextWidth));
        widest = std::max(widest, lines.last().width);
    }
    // All spacing follows the font size. With f = 16 the margin is 8, the padding 10.4 and a row
    // 28, so three classes ask for 2 * 10.4 + 3 * 28 = 104.8 of height.
    const double margin = 0.5 * f;
    const double padding = 0.65 * f;
    const double swatch = 0.85 * f;
    const double gap = 0.6 * f;
    const double rowHeight = 1.75 * f;
    const double panelWidth = std::min(w - 2 * margin, 2 * padding + swatch + gap + widest);
    const double panelHeight =
        std::min(2 * padding + double(counts.size()) * rowHeight, std::max(h - 2 * margin, 0.0));
    const QRectF panel(margin, margin, panelWidth, panelHeight);
    painter.fillRect(panel, withOpacity(Qt::black, 0.55));

    painter.setFont(font);
    painter.setPen(Qt::white);
    for (qsizetype i = 0; i < counts.size(); ++i) {
        const double rowTop = margin + padding + double(i) * rowHeight;
        // When the picture is too low for the whole panel, rows that do not fit completely are
        // left out rather than cut.
        if (rowTop + rowHeight > panel.bottom()) break;
        const BralixDetectionClassCount& c = counts[i];
        painter.fillRect(QRectF(margin + padding, rowTop + (rowHeight - swatch) / 2, swatch, swatch),
                         BralixMetadataColors::colorFor(c.classId, c.label));
        drawLine(painter, lines[i],
                 QPointF(margin + padding + swatch + gap, rowTop + (rowHeight - lines[i].height) / 2));
    }
}

void BralixMetadataPainter::paintLandmarks(QPainter& painter, double w, double h, double shorter) const {
    // A shorter side of 1080 gives a radius of 4.32 and an outline of 1.728; the minimums keep
    // points visible on small pictures.
    const double radius = std::max(0.004 * shorter, 2.0);
    const double outline = std::max(0.0016 * shorter, 1.0);
    for (qsizetype k = 0; k < frame_.landmarkSets.size(); ++k) {
        const BralixLandmarkSet& set = frame_.landmarkSets[k];
        // The fallback colour depends on the set's position in the frame, so reordering the sets
        // changes it.
        const QColor color =
            BralixMetadataColors::namedColor(set.label).value_or(BralixMetadataColors::paletteEntry(k));
        for (const BralixLandmark& p : set.landmarks) {
            // Points outside the picture are pulled to its nearest edge, not dropped.
            const QPointF centre(std::clamp(p.x, 0.0, 1.0) * w, std::clamp(p.y, 0.0, 1.0) * h);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withOpacity(Qt::black, 0.65), outline));
            painter.drawEllipse(centre, radius + outline, radius + outline);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(color, 0.85));
            painter.drawEllipse(centre, radius, radius);
        }
    }
}

void BralixMetadataPainter::paintDetections(QPainter& painter, double w, double h, double shorter,
                                            double f) const {
    if (frame_.detections.isEmpty()) return;
    const QFont font = labelFont(f, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    const double stroke = std::max(0.0035 * shorter, 2.0);
    painter.setFont(font);
    for (const BralixDetection& d : frame_.detections) {
        const QColor color = BralixMetadataColors::colorFor(d.classId, d.label);
        // Each edge is clamped on its own, so a box that reaches out is cut at the picture's
        // border: x = -0.1 and w = 0.3 cover 0 to 0.2 of the width. A box wholly outside collapses
        // to zero size and is skipped below.
        const double left = std::clamp(d.box.x, 0.0, 1.0) * w;
        const double top = std::clamp(d.box.y, 0.0, 1.0) * h;
        const double right = std::clamp(d.box.x + d.box.w, 0.0, 1.0) * w;
        const double bottom = std::clamp(d.box.y + d.box.h, 0.0, 1.0) * h;
        // Also false for NaN coordinates.
        if (!(right - left > 0) || !(bottom - top > 0)) continue;

        // Brush and pen are set anew for each box, because the landmark pass leaves a fill brush
        // behind and each label changes the pen.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(left, top, right - left, bottom - top));

        const LaidOutLine line = layOut(detectionLabelText(d), metrics, std::max(w - 8, 40.0));
        // The added 10 and 6 are the text's padding: 5 on the left and right, 3 above and below.
        const double labelWidth = std::min(line.width + 10, w);
        const double labelHeight = line.height + 6;
        const double labelLeft = std::clamp(left, 0.0, std::max(w - labelWidth, 0.0));
        // The label stands on the box, or inside its upper edge when there is no room above: with
        // top = 12 and a label 20 high it starts at 12.
        double labelTop = top - labelHeight >= 0 ? top - labelHeight : top;
        labelTop = std::clamp(labelTop, 0.0, std::max(h - labelHeight, 0.0));
        painter.fillRect(QRectF(labelLeft, labelTop, labelWidth, labelHeight), withOpacity(color, 0.92));
        painter.setPen(BralixMetadataColors::textColorOn(color));
        drawLine(painter, line, QPointF(labelLeft + 5, labelTop + 3));
    }
}

}  // namespace zv
