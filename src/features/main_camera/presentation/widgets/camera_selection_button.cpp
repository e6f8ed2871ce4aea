/*
 * Draws a fixed-size camera card with a title and a subtitle, and calls onPressed when a left
 * press is released inside it. The mouse handlers only set the hover and press flags and ask for a
 * repaint; effectiveState merges these flags with the given state, and paintEvent picks the
 * picture from the result. A disabled card takes no part in hover or clicks.
 */
#include "features/main_camera/presentation/widgets/camera_selection_button.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "core/utils/svg_helper.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/common/middle_elided_text.h"

namespace zv {

namespace {
const TextStyle kTitleStyle{15, 600, QColor(0xB5, 0xCC, 0xD8)};
const TextStyle kSubtitleStyle{15, 300, QColor(0xB5, 0xCC, 0xD8)};
}  // namespace

CameraSelectionButton::CameraSelectionButton(QString title, QString subtitle, CameraButtonState state,
                                             std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      state_(state),
      onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("camera-selection-button"));
    // The full title, since the painted one may be shortened.
    setAccessibleName(title_);
    setFixedSize(kWidth, kHeight);
    const bool enabled = state_ != CameraButtonState::disabled;
    // WA_Hover makes Qt repaint the widget when the mouse enters or leaves, which a disabled card
    // does not need.
    setAttribute(Qt::WA_Hover, enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The order sets the priority: disabled beats everything, and a pressed card looks like a selected
// one even while hovered. A selected card therefore shows no hover picture.
CameraButtonState CameraSelectionButton::effectiveState() const {
    if (state_ == CameraButtonState::disabled) return CameraButtonState::disabled;
    if (state_ == CameraButtonState::selected || isPressed_) return CameraButtonState::selected;
    if (isHovered_) return CameraButtonState::hovered;
    return CameraButtonState::normal;
}

QString CameraSelectionButton::svgNameOf(CameraButtonState state) {
    switch (state) {
        case CameraButtonState::hovered:
            return QStringLiteral("camera_button_hovered");
        case CameraButtonState::selected:
            return QStringLiteral("camera_button_pressed");
        case CameraButtonState::normal:
        // Disabled shares the normal picture; its grey comes from the tint in paintEvent.
        case CameraButtonState::disabled:
            break;
    }
    return QStringLiteral("camera_button");
}

void CameraSelectionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CameraButtonState shown = effectiveState();
    // The tint reaches the picture alone; the texts keep their colours on a disabled card.
    const std::optional<QColor> tint =
        shown == CameraButtonState::disabled ? std::optional<QColor>(KitColors::disabledGrey) : std::nullopt;
    p.drawPixmap(rect(), SvgHelper::renderSvg(svgNameOf(shown), tint, size()));

    p.setFont(kTitleStyle.font());
    p.setPen(kTitleStyle.color);
    p.drawText(titleBox(), Qt::AlignCenter, shownTitle());
    p.setFont(kSubtitleStyle.font());
    p.setPen(kSubtitleStyle.color);
    p.drawText(subtitleBox(), Qt::AlignCenter, shownSubtitle());
}

// The lower right part of the card carries the texts, one line each.
QRect CameraSelectionButton::titleBox() const {
    // On a card of 200 by 100, for example, the text box starts at (50, 50) and is 142 wide and 40
    // high. The title gets the upper 20 and the subtitle the 20 below, starting at y = 70.
    const QRect textBox(width() / 4, height() / 2, width() * 3 / 4 - 8, height() / 2 - 10);
    return {textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2};
}

QRect CameraSelectionButton::subtitleBox() const { return titleBox().translated(0, titleBox().height()); }

// Names of one model differ at their end, so a long one loses its middle.
QString CameraSelectionButton::shownTitle() const {
    // Measured with the font and box that paintEvent uses, so the shortened text fits what is
    // drawn.
    return middleElidedText(QFontMetrics(kTitleStyle.font()), title_, titleBox().width());
}

QString CameraSelectionButton::shownSubtitle() const {
    return middleElidedText(QFontMetrics(kSubtitleStyle.font()), subtitle_, subtitleBox().width());
}

void CameraSelectionButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (state_ == CameraButtonState::disabled) return;
    isHovered_ = true;
    update();
}

void CameraSelectionButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (state_ == CameraButtonState::disabled) return;
    // The press flag is left alone here; it is cleared on release.
    isHovered_ = false;
    update();
}

void CameraSelectionButton::mousePressEvent(QMouseEvent* event) {
    if (state_ == CameraButtonState::disabled || event->button() != Qt::LeftButton) {
        // An ignored mouse event goes on to the parent widget, so clicks this card does not use
        // can still be handled there.
        event->ignore();
        return;
    }
    isPressed_ = true;
    update();
}

void CameraSelectionButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a press that this card accepted.
    if (state_ == CameraButtonState::disabled || !isPressed_) {
        event->ignore();
        return;
    }
    // Cleared before the callback runs, so the card no longer counts as pressed during it. An
    // empty callback is skipped.
    isPressed_ = false;
    update();
    // A release outside the card is a cancelled tap.
    if (rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

}  // namespace zv
