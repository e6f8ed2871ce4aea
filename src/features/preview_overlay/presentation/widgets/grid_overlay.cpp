/*
 * Computes the guide lines of a grid type for a given picture size and strokes them in a widget of
 * that size. GridOverlay keeps the type and the exact size; setGrid updates them, resizes the
 * widget and asks for a repaint only on a change. paintEvent then has the painter work out the
 * lines afresh, so no line list is stored.
 */
#include "features/preview_overlay/presentation/widgets/grid_overlay.h"

#include <cmath>

#include <QPainter>

namespace zv {

namespace {
constexpr double kGoldenDivisor = 2.618;  // 1 + 1.618
}

std::vector<QLineF> GridOverlayPainter::lines(double w, double h) const {
    switch (gridType_) {
        case GridType::off:
            return {};
        case GridType::ruleOfThirds:
            return {QLineF(w / 3, 0, w / 3, h), QLineF(2 * w / 3, 0, 2 * w / 3, h),
                    QLineF(0, h / 3, w, h / 3), QLineF(0, 2 * h / 3, w, 2 * h / 3)};
        case GridType::goldenRatio: {
            // The second line mirrors the first: a width of 1309 puts them at 500 and 809.
            const double x1 = w / kGoldenDivisor;
            const double y1 = h / kGoldenDivisor;
            return {QLineF(x1, 0, x1, h), QLineF(w - x1, 0, w - x1, h), QLineF(0, y1, w, y1),
                    QLineF(0, h - y1, w, h - y1)};
        }
        case GridType::crosshairs:
            return {QLineF(w / 2, 0, w / 2, h), QLineF(0, h / 2, w, h / 2)};
        case GridType::square: {
            // A square of side h, centred horizontally; on a portrait picture it reaches past both sides.
            const double left = (w - h) / 2;
            // A 1920 x 1080 picture gives edges at 420 and 1500, a 1080 x 1920 one at -420 and
            // 1500.
            const double right = left + h;
            return {QLineF(left, 0, right, 0), QLineF(right, 0, right, h), QLineF(right, h, left, h),
                    QLineF(left, h, left, 0)};
        }
    }
    // Reached only by a value that matches none of the cases; it draws nothing, like off.
    return {};
}

void GridOverlayPainter::paint(QPainter& painter, double width, double height) const {
    const std::vector<QLineF> all = lines(width, height);
    if (all.empty()) return;
    QColor colour = Qt::white;
    colour.setAlphaF(0.7f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : all) painter.drawLine(line);
    painter.restore();
}

GridOverlay::GridOverlay(GridType gridType, double width, double height, QWidget* parent)
    : QWidget(parent), painter_(gridType), width_(width), height_(height) {
    setObjectName(QStringLiteral("GridOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGrid(gridType, width, height);
}

void GridOverlay::setGrid(GridType gridType, double width, double height) {
    const GridOverlayPainter next(gridType);
    // Worked out before the members below are overwritten, or no change would be seen.
    const bool repaint = next.shouldRepaint(painter_) || width != width_ || height != height_;
    painter_ = next;
    width_ = width;
    height_ = height;
    if (gridType == GridType::off) {
        setFixedSize(0, 0);
    } else {
        // The widget needs whole pixels, while the lines are still computed from the unrounded
        // size.
        setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    }
    if (repaint) update();
}

void GridOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter_.paint(p, width_, height_);
}

}  // namespace zv
