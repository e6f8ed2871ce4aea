#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_themed_checkbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

MultiFirmwareThemedCheckbox::MultiFirmwareThemedCheckbox(std::function<void()> onTapped, QWidget* parent)
    : QWidget(parent), onTapped_(std::move(onTapped)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

void MultiFirmwareThemedCheckbox::setValue(MultiFirmwareSelectionValue value) {
    if (value_ == value) return;
    value_ = value;
    update();
}

void MultiFirmwareThemedCheckbox::setSemantics(const QString& label) {
    setAccessibleName(label);
    setAccessibleDescription(value_ == MultiFirmwareSelectionValue::checked ? QStringLiteral("checked")
                             : value_ == MultiFirmwareSelectionValue::mixed ? QStringLiteral("mixed")
                                                                            : QStringLiteral("unchecked"));
}

QColor MultiFirmwareThemedCheckbox::fillColor(const ThemeColors& theme) const {
    if (!isEnabled()) return KitColors::disabledGrey;
    if (value_ == MultiFirmwareSelectionValue::unchecked) return theme.secondaryColor;
    return KitColors::accentOrange;
}

QColor MultiFirmwareThemedCheckbox::borderColor(const ThemeColors& theme) const {
    if (!isEnabled()) return KitColors::disabledGrey;
    if (value_ != MultiFirmwareSelectionValue::unchecked) return KitColors::accentOrange;
    if (pressed_) return theme.buttonPressedColor;
    return theme.accentColor;
}

int MultiFirmwareThemedCheckbox::borderWidth() const {
    if (!isEnabled() || value_ != MultiFirmwareSelectionValue::unchecked) return 1;
    return pressed_ || hovered_ || hasFocus() ? 2 : 1;
}

void MultiFirmwareThemedCheckbox::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = ThemeProvider::of(this)->currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = borderWidth();
    const QRectF box = QRectF((width() - kBoxSize) / 2.0, (height() - kBoxSize) / 2.0, kBoxSize, kBoxSize)
                           .adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    p.setPen(QPen(borderColor(theme), w));
    p.setBrush(fillColor(theme));
    p.drawRoundedRect(box, 2, 2);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (value_ == MultiFirmwareSelectionValue::checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.center().y());
        tick.lineTo(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.25);
        tick.lineTo(box.right() - box.width() * 0.2, box.top() + box.height() * 0.25);
        p.drawPath(tick);
    } else if (value_ == MultiFirmwareSelectionValue::mixed) {
        p.drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                   QPointF(box.right() - box.width() * 0.25, box.center().y()));
    }
}

void MultiFirmwareThemedCheckbox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void MultiFirmwareThemedCheckbox::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled() && onTapped_) {
        onTapped_();
    }
}

void MultiFirmwareThemedCheckbox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && isEnabled() && onTapped_) {
        onTapped_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MultiFirmwareThemedCheckbox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void MultiFirmwareThemedCheckbox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void MultiFirmwareThemedCheckbox::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void MultiFirmwareThemedCheckbox::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void MultiFirmwareThemedCheckbox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

}  // namespace zv
