/*
 * Runs a small edit cycle around a line edit that is read-only outside an edit. An edit starts
 * from the button or from startInEditMode, and ends through submitEdit() or cancelEdit(), which
 * both go through stopEditing(). applyLook() derives the icon, tooltip, read-only flag and
 * application-wide click filter from editing_ and params_, so it must run after either changes.
 * eventFilter() turns keys, focus loss and outside clicks into those two endings, and
 * pointerDownOnButton_ keeps a press on the check mark from counting as leaving.
 */
#include "features/os_profile/presentation/widgets/editable_text_field_with_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

EditableTextFieldWithButton::EditableTextFieldWithButton(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setFixedSize(kWidth, kHeight);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("editableTextField"));
    field_->setMaxLength(kMaxLength);
    field_->setFrame(false);
    field_->setText(params_.value);
    field_->installEventFilter(this);
    button_ = ButtonFactory::createIconActionButton(
        QStringLiteral("edit"), [this] { onButtonPressed(); },
        ButtonIconActionOptions{
            .iconSize = 26, .isBackgroundTransparent = true, .isCircular = true, .width = 32},
        this);
    button_->setObjectName(QStringLiteral("editableTextFieldButton"));
    // The field keeps the focus when the button is clicked, so the click is not taken for leaving.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->installEventFilter(this);
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Edit name");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    buttonTip_ = new CustomHoverTooltip(std::move(tip), this);
    // Made after the field, the button and the tooltip, because the callback runs applyLook() at
    // once and that uses all three.
    binding_ = new ThemeBinding(this, [this](const ThemeColors&) { applyLook(); });
    if (params_.startInEditMode && params_.enabled) {
        editing_ = true;
        QPointer<EditableTextFieldWithButton> self(this);
        // The focus waits for the event loop, when the creator has had time to place and show the
        // control. The edit may be over by then, so editing_ is tested again.
        QTimer::singleShot(0, this, [self] {
            if (self && self->editing_) self->field_->setFocus(Qt::OtherFocusReason);
        });
    }
    applyLook();
}

// Covers a control destroyed in the middle of an edit, when applyLook() has not yet taken the
// click filter off the application.
EditableTextFieldWithButton::~EditableTextFieldWithButton() {
    if (watchingClicks_) qApp->removeEventFilter(this);
}

void EditableTextFieldWithButton::setParams(Params params) {
    // Compared before params_ is overwritten. A value that arrives during an edit leaves the typed
    // text alone, but it becomes the one that submitEdit() compares with and cancelEdit()
    // restores.
    const bool valueChanged = params.value != params_.value;
    params_ = std::move(params);
    if (valueChanged && !editing_) field_->setText(params_.value);
    if (!params_.enabled && editing_) stopEditing();
    applyLook();
}

void EditableTextFieldWithButton::applyLook() {
    // The binding applies once while it is being made, before binding_ is set.
    const ThemeColors& colors = binding_ ? binding_->theme() : ThemeProvider::of(this)->currentTheme();
    background_ = colors.buttonColor;
    update();
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                         "font-size: 14px; padding-left: 10px; }")
                              .arg(colors.textColor.name()));
    field_->setPlaceholderText(params_.hintText.value_or(QString()));
    field_->setReadOnly(!(editing_ && params_.enabled));
    ActionButtonParams p = button_->params();
    p.icon = editing_ ? QStringLiteral("check") : QStringLiteral("edit");
    buttonTip_->setMessage(editing_ ? QStringLiteral("Keep name") : QStringLiteral("Edit name"));
    if (params_.enabled) {
        p.onPressed = [this] { onButtonPressed(); };
    } else {
        p.onPressed = nullptr;
    }
    button_->setParams(p);
    // Watch clicks anywhere while editing: a click outside ends the edit as leaving the field does.
    if (editing_ && !watchingClicks_) {
        qApp->installEventFilter(this);
        watchingClicks_ = true;
    } else if (!editing_ && watchingClicks_) {
        qApp->removeEventFilter(this);
        watchingClicks_ = false;
    }
}

void EditableTextFieldWithButton::paintEvent(QPaintEvent*) {
    // The field's box: the theme's field colour, a white 1-px border, square corners.
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its line, so the half-pixel inset puts it exactly on the outer
    // pixels: at 330 x 37 the box runs from 0.5 to 329.5 across and from 0.5 to 36.5 down.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void EditableTextFieldWithButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At a width of 330 the button starts at 256 and the field fills 1 to 255.
    // DropdownWithEditButton places its pen by the same sum, so the button does not jump when the
    // two are swapped.
    const int buttonLeft = width() - 42 - 32;
    field_->setGeometry(1, 1, buttonLeft - 1, height() - 2);
    buttonTip_->setGeometry(buttonLeft, 1, 32, height() - 2);
}

void EditableTextFieldWithButton::onButtonPressed() {
    if (!params_.enabled) return;
    if (editing_) {
        submitEdit();
    } else {
        enterEditMode();
    }
}

void EditableTextFieldWithButton::enterEditMode() {
    if (!params_.enabled) return;
    // The edit begins from the stored value with all of it selected, so typing replaces the old
    // name.
    field_->setText(params_.value);
    field_->selectAll();
    editing_ = true;
    applyLook();
    QPointer<EditableTextFieldWithButton> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->editing_) {
            self->field_->setFocus(Qt::OtherFocusReason);
            self->field_->selectAll();
        }
    });
}

void EditableTextFieldWithButton::stopEditing() {
    // The flag changes first because applyLook() reads it to make the field read-only, bring back
    // the pen and remove the click filter.
    editing_ = false;
    applyLook();
}

void EditableTextFieldWithButton::submitEdit() {
    pointerDownOnButton_ = false;
    const QString text = field_->text().trimmed();
    // A blank or unchanged name counts as a cancel, so onSubmitted gets neither: with the value
    // "Day", typing " Day " trims to "Day" and submits nothing.
    if (text.isEmpty() || text == params_.value) {
        cancelEdit();
        return;
    }
    // The owner may replace this control from its callbacks.
    QPointer<EditableTextFieldWithButton> self(this);
    // Copied before onSubmitted runs, as that callback may call setParams() and replace params_,
    // or delete this control.
    const auto finished = params_.onEditingFinished;
    if (params_.onSubmitted) params_.onSubmitted(text);
    if (!self) return;
    // editing_ is already false when the finish callback runs, so a focus loss caused by hiding
    // the control there does not cancel the edit a second time.
    stopEditing();
    if (finished) finished();
}

void EditableTextFieldWithButton::cancelEdit() {
    pointerDownOnButton_ = false;
    field_->setText(params_.value);
    stopEditing();
    if (params_.onEditingFinished) {
        // The local copy keeps the function alive even if the callback replaces params_ or removes
        // the control.
        const auto finished = params_.onEditingFinished;
        finished();
    }
}

// Serves as the filter of the field and the button, and during an edit of the whole application.
// An event for the field can therefore pass here twice; this does no harm, because ending the edit
// clears editing_ and the second pass finds nothing to do.
bool EditableTextFieldWithButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && editing_) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key held down acts once: its repeats are left to the line edit.
            if (!key->isAutoRepeat()) {
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    submitEdit();
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    cancelEdit();
                    return true;
                }
            }
        } else if (event->type() == QEvent::FocusOut && editing_ && !pointerDownOnButton_) {
            // Losing the focus drops the typed text, except while the mouse is down on the button,
            // when the release is about to submit it.
            cancelEdit();
        }
        return false;
    }
    if (watched == button_) {
        if (event->type() == QEvent::MouseButtonPress) {
            pointerDownOnButton_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Cleared after the button has acted on the release.
            QPointer<EditableTextFieldWithButton> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self) self->pointerDownOnButton_ = false;
            });
        } else if (event->type() == QEvent::Leave && !(QApplication::mouseButtons() & Qt::LeftButton)) {
            // With the left button still held the flag stays, since the release is yet to come and
            // will clear it.
            pointerDownOnButton_ = false;
        }
        return false;
    }
    // The window object sees mouse presses as well, so only those sent to widgets are considered.
    if (editing_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
        if (!rect().contains(local)) {
            QPointer<EditableTextFieldWithButton> self(this);
            // The cancel waits until the clicked widget has handled the press. A press passed up
            // through parent widgets may queue this several times; the first ends the edit and the
            // rest find editing_ false.
            QTimer::singleShot(0, this, [self] {
                if (self && self->editing_ && !self->pointerDownOnButton_) self->cancelEdit();
            });
        }
    }
    return false;
}

}  // namespace zv
