/*
 * Shows the profile state as a selector, a row of action buttons and a "Copy to OSP" button, and
 * sends the user's choices back to the notifier. No handler changes a widget itself: it calls the
 * notifier, and the listener redraws the panel from the new state. On each change showMessages()
 * compares the previous state with the next to find new messages, then rebuild() sets all controls
 * from the current state alone. The Copy to OSP button is replaced on each rebuild, while the
 * other widgets live as long as the panel.
 */
#include "features/os_profile/presentation/widgets/os_profile_content.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/os_profile/presentation/providers/profile_notifier.h"
#include "features/os_profile/presentation/view_models/profile_view_model.h"
#include "features/os_profile/presentation/widgets/dropdown_with_edit_button.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// A disabled drop-down whose hint is the only text set, used to tell why there is nothing to
// choose: still loading, an error, or no state yet.
DropdownConfig lockedProfileDropdownConfig(const QString& hint) {
    DropdownConfig config;
    config.hintText = hint;
    config.isDisabled = true;
    return config;
}

// The operations end in events that the state follows; the tasks themselves are not awaited.
template <class Operation>
std::function<void()> actionWhen(bool enabled, ProfileNotifier& notifier, Operation op) {
    // An empty function is how a button is told that it has no action now.
    if (!enabled) return {};
    // The returned function outlives this call, so it holds the notifier's address and its own
    // copy of op; the notifier must outlive the button that keeps it.
    return [notifier = &notifier, op] { op(*notifier); };
}

}  // namespace

OSProfileContent::OSProfileContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), notifier_(container.read(profileNotifierProvider)) {
    setObjectName(QStringLiteral("osProfileContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    profileRow_ = new QHBoxLayout();
    profileRow_->setContentsMargins(0, 0, 0, 0);
    profileRow_->setSpacing(8);
    // Starts locked with no handlers; the rebuild() at the end of the constructor puts in the real
    // parameters.
    selector_ = new DropdownWithEditButton(
        {lockedProfileDropdownConfig(QStringLiteral("Select Profile")), QString(), {}, {}, false}, this);
    selector_->setObjectName(QStringLiteral("osProfileSelector"));
    selector_->dropdown()->setObjectName(QStringLiteral("osProfileDropdown"));
    selector_->editButton()->setObjectName(QStringLiteral("osProfileEditButton"));
    selector_->setEditorObjectNames(QStringLiteral("osProfileNameField"),
                                    QStringLiteral("osProfileNameSubmitButton"));
    profileRow_->addWidget(selector_);
    // Takes up the spare width, so the selector and the button inserted after it stay on the left.
    profileRow_->addStretch(1);
    column->addLayout(profileRow_);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    addButton_ = ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Add"));
    addButton_->setObjectName(QStringLiteral("osProfileAddButton"));
    deleteButton_ = ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Delete"));
    deleteButton_->setObjectName(QStringLiteral("osProfileDeleteButton"));
    activateButton_ = ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Activate"));
    activateButton_->setObjectName(QStringLiteral("osProfileActivateButton"));
    saveButton_ = ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Save"));
    saveButton_->setObjectName(QStringLiteral("osProfileSaveButton"));
    for (ThemedTextButton* b : {addButton_, deleteButton_, activateButton_, saveButton_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    // showMessages() needs both states to tell a new message from one already shown; rebuild()
    // reads the current state from the notifier.
    notifier_.listen(this, [this](const ProfileState& previous, const ProfileState& next) {
        showMessages(previous, next);
        rebuild();
    });
    rebuild();
}

void OSProfileContent::rebuild() {
    const ProfileState& state = notifier_.state();
    DropdownWithEditButton::Params p;
    switch (state.kind) {
        case ProfileState::Kind::loaded: {
            // Only the loaded state has a collection to offer and a value to select; the other
            // kinds lock the drop-down and turn the whole selector off.
            p.config = ProfileViewModel(state.collection).toDropdownConfig(state.isSaving);
            p.value = state.collection.defaultProfileName();
            p.enabled = true;
            break;
        }
        case ProfileState::Kind::loading:
            p.config = lockedProfileDropdownConfig(QStringLiteral("Loading profiles…"));
            p.enabled = false;
            break;
        case ProfileState::Kind::error:
            p.config = lockedProfileDropdownConfig(QStringLiteral("Error: ") + state.message);
            p.enabled = false;
            break;
        case ProfileState::Kind::initial:
            p.config = lockedProfileDropdownConfig(QStringLiteral("Select Profile"));
            p.enabled = false;
            break;
    }
    // The handlers capture the notifier and not the panel, so they touch no member of this widget
    // when they run.
    ProfileNotifier* notifier = &notifier_;
    p.onChanged = [notifier](int index) {
        devLogInfo(QStringLiteral("Setting default profile to index: %1").arg(index), kLogTag);
        notifier->setDefault(index);
    };
    p.onRename = [notifier](const QString& name) {
        devLogInfo(QStringLiteral("Rename submitted: ") + name, kLogTag);
        notifier->renameDefault(name);
    };
    selector_->setParams(std::move(p));

    // Add asks only for loaded profiles and no save in progress; Delete, Activate and Save each
    // follow their own check on the state.
    const bool idle = state.isLoaded() && !state.isSaving;
    // Starts from the button's present parameters, so only the handler changes and its text and
    // look are kept.
    auto setAction = [](ThemedTextButton* button, std::function<void()> action) {
        ThemedTextButtonParams params = button->params();
        params.onPressed = std::move(action);
        button->setParams(std::move(params));
    };
    setAction(addButton_, actionWhen(idle, notifier_, [](ProfileNotifier& n) { n.addProfile(); }));
    setAction(deleteButton_,
              actionWhen(state.canDelete(), notifier_, [](ProfileNotifier& n) { n.deleteDefaultProfile(); }));
    setAction(activateButton_, actionWhen(state.canActivate(), notifier_,
                                          [](ProfileNotifier& n) { n.activateDefaultProfile(); }));
    setAction(saveButton_, actionWhen(state.canSave(), notifier_,
                                      [](ProfileNotifier& n) { n.saveCurrentSettingsAsProfile(); }));
    // Kept apart from setAction because this button may gain or lose a tooltip around it, which
    // changes the widget that sits in the row.
    rebuildCopyToOsp(state);
}

void OSProfileContent::rebuildCopyToOsp(const ProfileState& state) {
    ButtonThemedTextOptions options;
    options.width = 110;
    options.height = 35;
    options.fontSize = 12;
    // White at alpha 51 of 255, which is 20 percent opacity.
    options.backgroundfillColor = QColor(255, 255, 255, 51);
    auto* button = ButtonFactory::createThemedTextButton(
        actionWhen(state.canSetAsOsp(), notifier_, [](ProfileNotifier& n) { n.setAsOsp(); }),
        QStringLiteral("Copy to OSP"), options);
    button->setObjectName(QStringLiteral("osProfileCopyToOspButton"));
    // slot is the widget that goes into the row: the bare button, or the tooltip that wraps it.
    QWidget* slot = button;
    // The hint to start streaming appears only when the profile could be activated but no stream
    // runs, so it is not given when streaming would not be the answer.
    if (state.canActivate() && !state.isStreaming) {
        CustomHoverTooltipParams tip;
        tip.message = kOspTooltip;
        tip.child = button;
        slot = new CustomHoverTooltip(tip);
        slot->setObjectName(QStringLiteral("osProfileCopyToOspTooltip"));
    }
    if (copyToOsp_) {
        // The layout hands back the old button's item; it is ours to delete.
        delete profileRow_->replaceWidget(copyToOsp_, slot);
        // The replaced widget is still a child of the panel, so it is hidden at once.
        // deleteLater() keeps it alive until control is back in the event loop, in case a press on
        // this same button led to the rebuild.
        copyToOsp_->hide();
        copyToOsp_->deleteLater();
    } else {
        // First build: the row holds the selector at index 0 and the stretch at 1, so inserting at
        // 1 puts the button between them.
        profileRow_->insertWidget(1, slot);
    }
    // Remembers the outer widget, since that is what the next rebuild must find in the layout.
    copyToOsp_ = slot;
}

void OSProfileContent::showMessages(const ProfileState& previous, const ProfileState& next) {
    // The locked drop-down has room for the start of why the profiles could not be read; the snack
    // bar says it whole, as it does for a failure once they were.
    if (next.kind == ProfileState::Kind::error) {
        // The same error arriving again in a row is not repeated; a different text, or an error
        // after any other kind, is shown.
        if (previous.kind != ProfileState::Kind::error || previous.message != next.message)
            SnackbarService::showError(this, next.message);
        return;
    }
    if (!next.isLoaded()) return;
    // A previous state that was not loaded counts as having no messages, so one that comes with
    // the first loaded state is still shown. For example, "Saved" after "Saved" shows nothing, but
    // "Saved" after a state without a message shows again.
    const std::optional<QString> previousSuccess =
        previous.isLoaded() ? previous.successMessage : std::nullopt;
    const std::optional<QString> previousError = previous.isLoaded() ? previous.errorMessage : std::nullopt;
    const std::optional<QString> previousWarning =
        previous.isLoaded() ? previous.warningMessage : std::nullopt;
    if (next.successMessage && next.successMessage != previousSuccess) {
        SnackbarService::showSuccess(this, *next.successMessage);
    }
    // The three checks do not exclude each other: one change that brings both a success and a
    // warning raises both.
    if (next.warningMessage && next.warningMessage != previousWarning) {
        SnackbarService::showWarning(this, *next.warningMessage, std::nullopt, std::nullopt,
                                     kWarningDurationMs);
    }
    if (next.errorMessage && next.errorMessage != previousError) {
        SnackbarService::showError(this, *next.errorMessage);
    }
}

}  // namespace zv
