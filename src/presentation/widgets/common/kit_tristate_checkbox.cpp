/*
 * Implements the behaviour and drawing of a three-state check box whose colours and border width
 * come from a subclass. Mouse and keyboard input end in onTapped_, which carries no value; the
 * owner decides on the next state and returns it through setValue. Hover, press, focus, enabled
 * and theme changes just request a repaint, and paintEvent asks the subclass for the look that
 * fits at that moment.
 */
#include "presentation/widgets/common/kit_tristate_checkbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "presentation/theme/theme_provider.h"

namespace zv {

KitTristateCheckbox::KitTristateCheckbox(std::function<void()> onTapped, QWidget* parent)
    : QWidget(parent), onTapped_(std::move(onTapped)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A virtual call in a constructor resolves to this class, so the size is 24 by 24 whatever a
    // subclass returns from sizeHint.
    setFixedSize(sizeHint());
    // The callback only schedules a repaint. The colour functions are pure virtual here and must
    // not be called until the subclass is constructed.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

void KitTristateCheckbox::setValue(KitCheckValue value) {
    if (value_ == value) return;
    value_ = value;
    update();
}

// The description is taken from value_ at the time of the call and setValue does not touch it, so
// call this after setValue.
void KitTristateCheckbox::setSemantics(const QString& label) {
    setAccessibleName(label);
    setAccessibleDescription(value_ == KitCheckValue::checked ? QStringLiteral("checked")
                             : value_ == KitCheckValue::mixed ? QStringLiteral("mixed")
                                                              : QStringLiteral("unchecked"));
}

void KitTristateCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = currentBorderWidth();
    // Insetting by half the border keeps the whole stroke inside the 18 px box: with a border of 2
    // the outline runs from 4 to 20 and the stroke covers 3 to 21 of the 24 px widget.
    const QRectF box = QRectF((width() - kBoxSize) / 2.0, (height() - kBoxSize) / 2.0, kBoxSize, kBoxSize)
                           .adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    p.setPen(QPen(currentBorderColor(), w));
    p.setBrush(currentFillColor());
    p.drawRoundedRect(box, 2, 2);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (value_ == KitCheckValue::checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.center().y());
        tick.lineTo(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.25);
        tick.lineTo(box.right() - box.width() * 0.2, box.top() + box.height() * 0.25);
        p.drawPath(tick);
    } else if (value_ == KitCheckValue::mixed) {
        p.drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                   QPointF(box.right() - box.width() * 0.25, box.center().y()));
    }
}

void KitTristateCheckbox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void KitTristateCheckbox::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    // A tap needs a press that began here and a release still inside. The enabled state is tested
    // again because it may have changed in between.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled() && onTapped_) {
        onTapped_();
    }
}

void KitTristateCheckbox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && isEnabled() && onTapped_) {
        onTapped_();
        return;
    }
    // Other keys, and all keys while disabled or without a callback, take QWidget's default route,
    // so a parent can still handle them.
    QWidget::keyPressEvent(event);
}

void KitTristateCheckbox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void KitTristateCheckbox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

// Focus is not stored; the repaint lets a subclass reflect it in its colours or border.
void KitTristateCheckbox::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void KitTristateCheckbox::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void KitTristateCheckbox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

}  // namespace zv
