/*
 * Draws the classification results of the current frame as rows of a colour swatch and a label
 * with its percentage on a dark, half-transparent panel. setFrame() stores the frame and requests
 * a repaint, and paintEvent() hands the results to the static paintPanel(), which needs no widget
 * and can draw on any painter. All spacing derives from one font size, so the panel scales as a
 * whole.
 */
#include "features/preview_overlay/presentation/widgets/bralix_classification_panel.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "features/preview_overlay/presentation/widgets/bralix_metadata_colors.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_painter.h"

namespace zv {

BralixClassificationPanel::BralixClassificationPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bralixClassificationPanel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BralixClassificationPanel::setFrame(std::optional<BralixInferenceFrame> frame) {
    frame_ = std::move(frame);
    update();
}

void BralixClassificationPanel::paintEvent(QPaintEvent*) {
    if (!frame_ || frame_->classifications.isEmpty()) return;
    QPainter painter(this);
    paintPanel(painter, QSizeF(size()), frame_->classifications);
}

void BralixClassificationPanel::paintPanel(QPainter& painter, QSizeF area,
                                           const QList<BralixClassificationResult>& results) {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (results.isEmpty() || !(area.width() > 0) || !(area.height() > 0)) return;
    // For an 800 x 600 area the font size is 16, giving rows of 28, an inset of 8 and a padding of
    // 10.4. The width 440 is limited to 320, and three rows make a height of 104.8.
    const double f = BralixMetadataSizing::boxLabelFontSize(area);
    const double rowHeight = 1.75 * f;
    const double swatch = 0.85 * f;
    const double gap = 0.6 * f;
    const double inset = 0.5 * f;
    const double padding = 0.65 * f;
    const double width = std::clamp(0.55 * area.width(), 120.0, 320.0);
    // Subtracting f leaves the inset of half f free both above and below the panel.
    const double maxHeight = std::max(area.height() - f, 0.0);
    const double height = std::min(2 * padding + double(results.size()) * rowHeight, maxHeight);
    const QRectF panel(inset, inset, width, height);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(panel, QColor(0, 0, 0, qRound(0.55 * 255)));
    // Rows past the panel's height are cut off with it.
    painter.setClipRect(panel);
    // Font and metrics are both made for the painter's device, so the elided width matches what is
    // drawn there.
    const QFont font = BralixMetadataPainter::labelFont(f, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(Qt::white);
    const double textLeft = inset + padding + swatch + gap;
    const double textWidth = std::max(panel.right() - padding - textLeft, 0.0);
    for (qsizetype i = 0; i < results.size(); ++i) {
        const double rowTop = inset + padding + double(i) * rowHeight;
        // Rows run downwards, so once one starts below the panel the rest would be clipped too.
        if (rowTop >= panel.bottom()) break;
        const BralixClassificationResult& r = results[i];
        painter.fillRect(QRectF(inset + padding, rowTop + (rowHeight - swatch) / 2, swatch, swatch),
                         BralixMetadataColors::colorFor(r.classId, r.label));
        const QString text = r.label + QLatin1Char(' ') + BralixMetadataPainter::percentText(r.confidence);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, textWidth);
        painter.drawText(
            QRectF(textLeft, rowTop + (rowHeight - metrics.height()) / 2, textWidth, metrics.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    painter.restore();
}

}  // namespace zv
