/*
 * Draws a three-quarter arc and turns it with a timer that runs only between the show and hide
 * events.
 */
#include "app/presentation/widgets/circular_spinner.h"

#include <QPainter>

namespace zv {

CircularSpinner::CircularSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progress-spinner"));
    setFixedSize(sizeHint());
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At 6 degrees every 16 ms, a full turn takes 60 ticks, or about 960 ms.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void CircularSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0xF5, 0x63, 0x23), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start angle
    // turns the arc clockwise.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void CircularSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void CircularSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

}  // namespace zv
