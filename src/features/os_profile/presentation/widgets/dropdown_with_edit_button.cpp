/*
 * Swaps between two controls in the same place: a drop-down with a pen over it, and a name editor
 * that exists only during an edit. params_ is the single source for both, and applyParams() passes
 * it on after construction and after setParams(). The pen calls startEditing(), which builds the
 * editor and hides the drop-down; the editor's onEditingFinished leads to finishEditing(), which
 * reverses this.
 */
#include "features/os_profile/presentation/widgets/dropdown_with_edit_button.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "features/os_profile/presentation/widgets/editable_text_field_with_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

DropdownWithEditButton::DropdownWithEditButton(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setFixedSize(kWidth, kHeight);
    dropdown_ = new ThemedDropdown(params_.config, {}, this);
    dropdown_->setObjectName(QStringLiteral("dropdown"));
    dropdown_->move(0, 0);
    editButton_ = ButtonFactory::createIconActionButton(
        QStringLiteral("edit"), {},
        ButtonIconActionOptions{
            .iconSize = 26, .isBackgroundTransparent = true, .isCircular = true, .width = 32},
        this);
    editButton_->setFocusPolicy(Qt::NoFocus);
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Rename profile");
    tip.child = editButton_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    editTip_ = new CustomHoverTooltip(std::move(tip), this);
    // The pen starts at 330 - 42 - 32 = 256 and ends at 288, which leaves the last 42 pixels of
    // the drop-down uncovered.
    editTip_->setGeometry(kWidth - 42 - 32, 1, 32, kHeight - 2);
    editTip_->raise();
    applyParams();
}

bool DropdownWithEditButton::canEdit() const {
    return params_.enabled && !params_.config.isDisabled && !params_.config.isLoading;
}

void DropdownWithEditButton::setParams(Params params) {
    params_ = std::move(params);
    applyParams();
}

void DropdownWithEditButton::applyParams() {
    // A locked drop-down ignores choices.
    // The control fills the 330 x 37 area; its menu rows take the same height.
    DropdownConfig shown = params_.config;
    // Only missing sizes are filled in, so a height or width given in the config wins.
    if (!shown.itemHeight) shown.itemHeight = kHeight;
    if (!shown.width) shown.width = kWidth;
    dropdown_->setConfig(shown);
    auto onChanged = params_.onChanged;
    const bool locked = params_.config.isDisabled;
    // The lambda holds copies of the callback and the lock, so it has to be set again whenever
    // params_ changes.
    dropdown_->setOnChanged([onChanged, locked](int index) {
        if (!locked && onChanged) onChanged(index);
    });
    ActionButtonParams p = editButton_->params();
    if (canEdit()) {
        p.onPressed = [this] { startEditing(); };
    } else {
        p.onPressed = nullptr;
    }
    editButton_->setParams(p);
    // setParams() may arrive during an edit, for instance from within onRename. The open editor
    // then gets a full new set, with the finish callback again, since its own setParams() replaces
    // everything it held.
    if (editor_) {
        EditableTextFieldWithButton::Params e;
        e.value = params_.value;
        e.onSubmitted = params_.onRename;
        e.enabled = params_.enabled;
        e.startInEditMode = true;
        e.onEditingFinished = [this] { finishEditing(); };
        editor_->setParams(std::move(e));
    }
}

void DropdownWithEditButton::startEditing() {
    if (!canEdit() || editing_) return;
    editing_ = true;
    EditableTextFieldWithButton::Params e;
    e.value = params_.value;
    e.onSubmitted = params_.onRename;
    e.enabled = params_.enabled;
    e.startInEditMode = true;
    e.onEditingFinished = [this] { finishEditing(); };
    editor_ = new EditableTextFieldWithButton(std::move(e), this);
    // Without a name given here, the editor keeps the object names it sets for itself.
    if (!fieldObjectName_.isEmpty()) editor_->field()->setObjectName(fieldObjectName_);
    if (!submitObjectName_.isEmpty()) editor_->button()->setObjectName(submitObjectName_);
    editor_->setGeometry(0, 0, kWidth, kHeight);
    dropdown_->hide();
    editTip_->hide();
    editor_->show();
}

void DropdownWithEditButton::finishEditing() {
    if (!editing_) return;
    editing_ = false;
    // The editor may be inside its own callback: remove it after the event.
    EditableTextFieldWithButton* old = editor_;
    // editor_ is cleared before the deferred delete, so an applyParams() that runs in between does
    // not pass parameters to the outgoing editor, and editor() is null as soon as the edit is
    // over.
    editor_ = nullptr;
    old->hide();
    old->deleteLater();
    dropdown_->show();
    editTip_->show();
    editTip_->raise();
}

}  // namespace zv
