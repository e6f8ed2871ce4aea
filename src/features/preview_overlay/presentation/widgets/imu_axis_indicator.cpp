/*
 * Draws a fixed legend of three coloured axes with curved rotation marks, using constant
 * coordinates in a 200 x 200 square. The paint event shifts the painter by the label room and
 * hands over to the static drawing routine, which can equally serve another painter. The helpers
 * leave their own pen and font behind, so that routine saves and restores the painter around them.
 */
#include "features/preview_overlay/presentation/widgets/imu_axis_indicator.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace zv {

namespace {

// A filled arrow head at tip pointing along u.
void imuArrowHead(QPainter& p, QPointF tip, QPointF u, const QColor& color) {
    // v is u turned a quarter, so u must have length 1 for the head to be 10 long and 10 wide: tip
    // (200, 100) with u (1, 0) gives back corners (190, 105) and (190, 95).
    const QPointF v(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - 10 * u + 5 * v);
    head.lineTo(tip - 10 * u - 5 * v);
    head.closeSubpath();
    p.fillPath(head, color);
}

void imuCenteredText(QPainter& p, QPointF at, const QString& text, const QColor& color, int size) {
    QFont font = p.font();
    font.setPixelSize(size);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    const QRectF box(at.x() - 40, at.y() - size, 80, 2.0 * size);
    p.drawText(box, Qt::AlignCenter, text);
}

void imuAxis(QPainter& p, QPointF c, QPointF d, const QColor& color, const QString& label) {
    const QPointF tip = c + d;
    const double length = std::hypot(d.x(), d.y());
    // d must not be zero, since it is divided by its own length; (-86.6, 50) has length of about
    // 100.
    const QPointF u = d / length;
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, tip);
    imuArrowHead(p, tip, u, color);
    imuCenteredText(p, tip + 15 * u, label, color, 14);
}

void imuRotationMark(QPainter& p, QPointF centre, double start, const QColor& color, const QString& label,
                     QPointF labelAt) {
    constexpr double sweep = 4.2;
    constexpr double radius = 15;
    // Radians clockwise from +x with y down; Qt counts sixteenths of a degree counter-clockwise.
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Both angles are negated to turn clockwise: start 0.3 becomes -275 sixteenths and the sweep
    // of 4.2 becomes -3850, about 241 degrees.
    p.drawArc(box, static_cast<int>(std::lround(-start * 180 / M_PI * 16)),
              static_cast<int>(std::lround(-sweep * 180 / M_PI * 16)));
    const double end = start + sweep;
    const QPointF tip = centre + radius * QPointF(std::cos(end), std::sin(end));
    // The tangent at the arc's end, a quarter turn further clockwise, so the head points the way
    // the arc runs.
    const QPointF u(std::cos(end + M_PI / 2), std::sin(end + M_PI / 2));
    imuArrowHead(p, tip, u, color);
    imuCenteredText(p, labelAt, label, color, 16);
}

}  // namespace

ImuAxisIndicator::ImuAxisIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImuAxisIndicator"));
    setFixedSize(kSize + 2 * kLabelRoom, kSize + 2 * kLabelRoom);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ImuAxisIndicator::paintLegend(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    const QColor x = ImuAxisIndicatorConstants::xAxis();
    const QColor y = ImuAxisIndicatorConstants::yAxis();
    const QColor z = ImuAxisIndicatorConstants::zAxis();
    imuAxis(p, c, QPointF(-86.6, 50), x, QStringLiteral("X"));
    imuAxis(p, c, QPointF(100, 0), y, QStringLiteral("Y"));
    imuAxis(p, c, QPointF(0, -100), z, QStringLiteral("Z"));
    imuRotationMark(p, c + QPointF(-60, 35), 0.3, x, QStringLiteral("Roll"), c + QPointF(-75, 70));
    imuRotationMark(p, c + QPointF(90, 0), 1.57, y, QStringLiteral("Pitch"), c + QPointF(100, -30));
    imuRotationMark(p, c + QPointF(0, -70), 2.8, z, QStringLiteral("Yaw"), c + QPointF(30, -90));
    p.restore();
}

void ImuAxisIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Labels reach outside the square, such as "Z" centred at y = -15, and would be cut off at the
    // widget's edge without this shift.
    p.translate(kLabelRoom, kLabelRoom);
    paintLegend(p);
}

}  // namespace zv
