/*
 * Draws an arc whose start angle a timer advances; showing and hiding the widget starts and stops
 * that timer, so a hidden spinner causes no repaints.
 */
#include "features/file_picker/presentation/widgets/busy_spinner.h"

#include <QPainter>

namespace zv {

BusySpinner::BusySpinner(int diameter, QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At 8 degrees per 16 ms tick, a full turn takes 45 ticks, about 0.7 s.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int stroke = qMax(3, width() / 10);
    QPen pen(color_, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start turns
    // the arc clockwise.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { timer_.start(); }
void BusySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace zv
