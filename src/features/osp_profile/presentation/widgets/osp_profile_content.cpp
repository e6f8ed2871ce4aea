/*
 * Builds the on-sensor profile panel and keeps it in step with two sources: the camera context,
 * which supplies the default profile name, and the notifier, which supplies the flags and
 * messages. A change in either leads to rebuild(), which derives four button records from the
 * state and the name and fits them into fixed slots. A button press starts a notifier operation,
 * whose progress and outcome come back as further state changes. New messages are shown from the
 * event loop and then cleared in the notifier.
 */
#include "features/osp_profile/presentation/widgets/osp_profile_content.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/os_profile/presentation/widgets/editable_text_field_with_button.h"
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"
#include "features/osp_profile/presentation/providers/osp_profile_notifier.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

// Works from its arguments alone and touches no widget. With a camera selected, a saved profile,
// no stream, nothing running and the name "A", Copy to Local and Activate can run, while Save and
// Reset cannot and carry their start-streaming tooltips. The order of the list matters, because
// rebuild() assigns actions by index.
QList<OspProfileButtonSpec> OSPProfileContent::buttonSpecs(const OspProfileState& state,
                                                           const QString& name) {
    const bool selected = state.hasSelectedCamera;
    const bool idle = !state.isBusy();
    QList<OspProfileButtonSpec> specs;
    // A name made of spaces counts as empty. A blank name or a running operation disables the
    // button without a tooltip, since the tooltip explains the missing saved profile and nothing
    // else.
    OspProfileButtonSpec copy{{},
                              selected && state.hasSavedProfile && idle && !name.trimmed().isEmpty(),
                              QStringLiteral("Copy to Local"),
                              std::nullopt};
    if (selected && !state.hasSavedProfile) copy.tooltip = kCopyTooltip;
    OspProfileButtonSpec activate{
        {}, selected && state.hasSavedProfile && idle, QStringLiteral("Activate"), std::nullopt};
    if (selected && !state.hasSavedProfile) activate.tooltip = kActivateTooltip;
    OspProfileButtonSpec save{
        {}, selected && state.isStreaming && idle, QStringLiteral("Save"), std::nullopt};
    if (selected && !state.isStreaming) save.tooltip = kSaveTooltip;
    OspProfileButtonSpec reset{
        {}, selected && state.isStreaming && idle, QStringLiteral("Reset"), std::nullopt};
    // Reset has three cases: a description when it can run, a reason when the stream is stopped,
    // and no tooltip while an operation runs during streaming. Starting an operation therefore
    // changes its tooltip, which makes placeButton() replace the button.
    if (reset.canRun) {
        reset.tooltip = kResetTooltip;
    } else if (selected && !state.isStreaming) {
        reset.tooltip = kResetStoppedTooltip;
    }
    specs << copy << activate << save << reset;
    return specs;
}

// Rows, stretches and the name field must exist before the final rebuild(), which writes into all
// of them.
OSPProfileContent::OSPProfileContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), notifier_(container.read(ospProfileNotifierProvider)) {
    setObjectName(QStringLiteral("ospProfileContent"));
    auto& contexts = container_.read(currentOspProfileCameraContextProvider);
    profileName_ = OspProfileNamingMapper::defaultProfileNameFor(contexts.state());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);
    auto* nameRow = new QHBoxLayout();
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(8);
    EditableTextFieldWithButton::Params initial;
    initial.value = profileName_;
    // This value holds just until the rebuild() at the end of the constructor, which sets it from
    // the notifier's state.
    initial.enabled = false;
    nameField_ = new EditableTextFieldWithButton(std::move(initial), this);
    nameField_->setObjectName(QStringLiteral("ospProfileNameField"));
    nameField_->field()->setObjectName(QStringLiteral("ospProfileNameInput"));
    nameField_->button()->setObjectName(QStringLiteral("ospProfileNameEditButton"));
    nameRow->addWidget(nameField_);
    copySlot_.row = nameRow;
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The three slots share one row, so their order on screen follows the order of the
    // placeButton() calls in rebuild(). The stretch added next has to stay the last item, as new
    // buttons are inserted in front of it.
    activateSlot_.row = saveSlot_.row = resetSlot_.row = buttons;
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    contexts.listen(this, [this](const auto&, const auto&) { onContextChanged(); });
    notifier_.listen(this, [this](const OspProfileState& previous, const OspProfileState& next) {
        scheduleMessages(previous, next);
        rebuild();
    });
    rebuild();
}

// The new default replaces whatever name is current, including one the user submitted. If the two
// are equal there is nothing to redraw.
void OSPProfileContent::onContextChanged() {
    const QString name = OspProfileNamingMapper::defaultProfileNameFor(
        container_.read(currentOspProfileCameraContextProvider).state());
    if (name == profileName_) return;
    profileName_ = name;
    rebuild();
}

// Can be called any number of times: the field gets fresh parameters, and buttons are reused where
// their tooltip is unchanged.
void OSPProfileContent::rebuild() {
    const OspProfileState& state = notifier_.state();
    EditableTextFieldWithButton::Params field;
    field.value = profileName_;
    field.enabled = state.hasSelectedCamera;
    if (state.hasSelectedCamera) field.hintText = kNameHint;
    QPointer<OSPProfileContent> self(this);
    // The callback is stored in the field, hence the guarded pointer. The name changes on submit,
    // not on each keystroke, so Copy to Local uses the last submitted text.
    field.onSubmitted = [self](const QString& text) {
        if (!self) return;
        self->profileName_ = text;
        // Not from inside the field's own submit.
        QTimer::singleShot(0, self, [self] {
            if (self) self->rebuild();
        });
    };
    nameField_->setParams(std::move(field));

    QList<OspProfileButtonSpec> specs = buttonSpecs(state, profileName_);
    OspProfileNotifier* notifier = &notifier_;
    const QString trimmed = profileName_.trimmed();
    // The trimmed name is captured by value, so a later change of name reaches this action through
    // the next rebuild(). The returned tasks are dropped in all four actions; results arrive
    // through the notifier's state.
    specs[0].action = [notifier, trimmed] { notifier->setAsProfile(trimmed); };
    specs[1].action = [notifier] { notifier->activate(); };
    specs[2].action = [notifier] { notifier->save(); };
    specs[3].action = [notifier] { notifier->reset(); };
    placeButton(copySlot_, specs[0], QStringLiteral("ospProfileCopyToLocalButton"), true);
    placeButton(activateSlot_, specs[1], QStringLiteral("ospProfileActivateButton"), false);
    placeButton(saveSlot_, specs[2], QStringLiteral("ospProfileSaveButton"), false);
    placeButton(resetSlot_, specs[3], QStringLiteral("ospProfileResetButton"), false);
}

// Fills a slot on the first call and afterwards updates or replaces what it holds. The slot's row
// must already be set and must end in a stretch.
void OSPProfileContent::placeButton(Slot& slot, const OspProfileButtonSpec& spec, const QString& objectName,
                                    bool compact) {
    // An empty function stands for a button that cannot run.
    std::function<void()> action = spec.canRun ? spec.action : std::function<void()>{};
    // With the same tooltip, swapping the handler is enough. A different one needs a new widget,
    // because the tooltip is a wrapper around the button and not a property of it. The text is not
    // updated here, so a slot's text has to stay constant.
    if (slot.built && slot.tooltip == spec.tooltip) {
        ThemedTextButtonParams params = slot.button->params();
        params.onPressed = std::move(action);
        slot.button->setParams(std::move(params));
        return;
    }
    ThemedTextButton* button = nullptr;
    if (compact) {
        ButtonThemedTextOptions options;
        options.width = 110;
        options.height = 35;
        options.fontSize = 12;
        options.backgroundfillColor = QColor(255, 255, 255, 51);
        button = ButtonFactory::createThemedTextButton(std::move(action), spec.text, options);
    } else {
        button = ButtonFactory::createSmallThemedTextButton(std::move(action), spec.text);
    }
    button->setObjectName(objectName);
    QWidget* widget = button;
    if (spec.tooltip) {
        CustomHoverTooltipParams tip;
        tip.message = *spec.tooltip;
        tip.child = button;
        widget = new CustomHoverTooltip(tip);
        widget->setObjectName(objectName + QStringLiteral("Tooltip"));
    }
    // A replacement takes the old widget's place in the row. The old one is deleted later rather
    // than at once, since this can run as a result of that button's own click. A first insertion
    // goes in at count - 1: the name row holds the field and the stretch, so count is 2 and the
    // button lands at index 1, between them.
    if (slot.widget) {
        // The old button leaves the tree at once so that a lookup by name finds the new one.
        // The layout hands back the old button's item; it is ours to delete.
        delete slot.row->replaceWidget(slot.widget, widget);
        slot.widget->hide();
        slot.widget->setParent(nullptr);
        slot.widget->deleteLater();
    } else {
        // Before the row's closing stretch.
        slot.row->insertWidget(slot.row->count() - 1, widget);
    }
    // The widget is what the layout holds, possibly the tooltip wrapper; the button is kept apart
    // because later calls update its parameters directly.
    slot.widget = widget;
    slot.button = button;
    slot.tooltip = spec.tooltip;
    slot.built = true;
}

// A message is scheduled when it differs from the previous state's, so a state change that merely
// carries it along does not show it twice.
void OSPProfileContent::scheduleMessages(const OspProfileState& previous, const OspProfileState& next) {
    QPointer<OSPProfileContent> self(this);
    OspProfileNotifier* notifier = &notifier_;
    if (next.successMessage && next.successMessage != previous.successMessage) {
        const QString message = *next.successMessage;
        // Showing waits for the event loop because clearMessage() changes the notifier's state,
        // which should not happen while its listeners are still being told of this one. By then
        // the message may have been cleared or replaced, so it is compared again first.
        QTimer::singleShot(0, this, [self, notifier, message] {
            if (!self || notifier->state().successMessage != message) return;
            SnackbarService::showSuccess(self, message);
            notifier->clearMessage();
        });
    }
    if (next.warningMessage && next.warningMessage != previous.warningMessage) {
        const QString message = *next.warningMessage;
        QTimer::singleShot(0, this, [self, notifier, message] {
            if (!self || notifier->state().warningMessage != message) return;
            SnackbarService::showWarning(self, message, std::nullopt, std::nullopt, kWarningDurationMs);
            notifier->clearMessage();
        });
    }
    if (next.errorMessage && next.errorMessage != previous.errorMessage) {
        const QString message = *next.errorMessage;
        QTimer::singleShot(0, this, [self, notifier, message] {
            if (!self || notifier->state().errorMessage != message) return;
            SnackbarService::showError(self, message);
            notifier->clearMessage();
        });
    }
}

// The tooltip widget is a child of this one and is destroyed with it.
OspProfileHeaderInfo::OspProfileHeaderInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ospProfileHeaderInfo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CustomHoverTooltipParams tip;
    tip.message = kMessage;
    tip.iconSize = 18;
    tip.iconColor = KitColors::accentOrange;
    tip.placement = CustomHoverTooltipPlacement::right;
    tip.waitDurationMs = 0;
    layout->addWidget(new CustomHoverTooltip(tip, this));
}

}  // namespace zv
