/*
 * Draws the radio mark and check box by hand and turns left clicks on them into callbacks. Neither
 * widget changes its own state on a click: the release handler only calls the stored function, and
 * the owner answers with setChecked, which stores the flag and asks for a repaint. The paint
 * handlers then choose the look from checked_ alone, apart from the unchosen ring, whose colour
 * also depends on the dialog frame around it.
 */
#include "presentation/widgets/common/kit_marks.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

namespace zv {

KitRadioMark::KitRadioMark(std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("radioMark"));
    setFixedSize(20, 20);
    ButtonStyles::applyButtonMouseCursor(this, false);
}

void KitRadioMark::setChecked(bool checked) {
    checked_ = checked;
    update();
}

void KitRadioMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    // An unchosen ring must show on the panel it sits on: dark grey on a light dialog, light grey on
    // one in the theme's colour.
    const KitDialogFrame* frame = KitDialogFrame::of(this);
    // With no frame around the mark the grey is used, so it also works outside a kit dialog.
    const QColor unchecked =
        frame && frame->surface() == KitDialogSurface::theme ? frame->colors().text : KitColors::disabledGrey;
    p.setPen(QPen(checked_ ? KitColors::accentOrange : unchecked, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (checked_) {
        // The ring's radius is 8 and its 2 px pen reaches inwards to 7, so a dot of radius 4.5
        // leaves a gap of 2.5 px.
        p.setPen(Qt::NoPen);
        p.setBrush(KitColors::accentOrange);
        p.drawEllipse(ring.center(), 4.5, 4.5);
    }
}

void KitRadioMark::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so the rect test lets the user cancel by dragging off.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onChosen_) onChosen_();
    // The release must end here: the title row of a RadioOptionCard holds this mark and reacts to
    // releases too, so the same choice would be reported twice.
    e->accept();
}

KitCheckBox::KitCheckBox(std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("kitCheckBox"));
    setFixedSize(20, 20);
    ButtonStyles::applyButtonMouseCursor(this, false);
}

void KitCheckBox::setChecked(bool checked) {
    checked_ = checked;
    update();
}

void KitCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (checked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(KitColors::accentOrange);
        p.drawRoundedRect(box, 2, 2);
        QPainterPath check;
        check.moveTo(box.left() + 3.5, box.center().y());
        check.lineTo(box.left() + box.width() * 0.42, box.bottom() - 4);
        check.lineTo(box.right() - 3, box.top() + 4);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    } else {
        p.setPen(QPen(KitColors::disabledGrey, 2));
        p.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on the outline, so one more pixel of inset keeps the outer edge
        // at 2 to 18, the same as the filled box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
}

void KitCheckBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onChanged_) {
        // Hands over the wanted state, not the current one; checked_ stays as it is until the
        // owner calls setChecked.
        onChanged_(!checked_);
    }
    e->accept();
}

}  // namespace zv
