/*
 * Builds the dialog that chooses a slot's camera and configuration and hands the confirmed choice
 * to the grid. The body class only draws: it renders a model given through setModel and reports
 * presses through callbacks. The dialog class on top watches the editor, the camera list, the
 * matching action and the grid, and refresh() gathers their states into a new model after a
 * change. Presses change the editor or a local flag, and the redraw follows from that change.
 * Confirming validates, closes the dialog and only then submits.
 */
#include "features/simulation/grid/presentation/widgets/available_cameras_dialog.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"
#include "features/simulation/grid/presentation/utils/simulation_grid_operation.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"

namespace zv {

namespace {

const QColor kDialogErrorRed{0xB3, 0x29, 0x22};
const QColor kDisabledOptionGrey{0x9E, 0x9E, 0x9E};
const QColor kOptionTitleInk{0x22, 0x4E, 0x73};
// The pill of the on-sensor option while it cannot be chosen, under grey ink.
const QColor kDisabledOptionPill{0xE6, 0xE9, 0xEC};
const QColor kDisabledPillInk{0x6B, 0x75, 0x7D};
constexpr int kCameraDropdownWidth = 470;
constexpr int kProfileDropdownWidth = 300;
constexpr int kDropdownHeight = 45;

// Fixes the order of the cards: options_, optionTitles_ and this array share positions, and
// configOption also indexes by the enumerator's numeric value. A new or moved entry must keep all
// of these in step with the grid cells the constructor assigns by position.
constexpr SimulationConfigType kConfigTypes[] = {
    SimulationConfigType::defaultConfig, SimulationConfigType::ospProfile, SimulationConfigType::profile};

QWidget* gap(int height, QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

// A small turning arc beside the on-sensor option while the camera is checked.
class AvailableCamerasSpinner : public QLabel {
public:
    explicit AvailableCamerasSpinner(QWidget* parent) : QLabel(parent) { setFixedSize(14, 14); }

protected:
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, hence the factors of 16
    // and the negated start that makes a growing angle turn clockwise. The inset of 2 keeps the
    // round pen inside the widget: 14 by 14 becomes 10 by 10.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(KitColors::accentOrange, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }
    void timerEvent(QTimerEvent*) override {
        // At 15 degrees per 40 ms tick a full turn takes 24 ticks, just under a second.
        angle_ = (angle_ + 15) % 360;
        update();
    }
    // The timer runs only while the arc is visible. Zero stands for no timer, so a repeated show
    // event does not start a second one that hideEvent could no longer stop.
    void showEvent(QShowEvent*) override {
        if (!timer_) timer_ = startTimer(40);
    }
    void hideEvent(QHideEvent*) override {
        if (timer_) killTimer(timer_);
        timer_ = 0;
    }

private:
    int timer_ = 0;
    int angle_ = 0;
};

// Decides from the editor state alone. The on-sensor option needs a finished check, a camera that
// supports profiles and an availability equal to true; the stored-profile option needs only the
// support. renderConfigOptions closes the latter as well once the loaded list turns out empty.
bool isOptionEnabled(SimulationConfigType type, const SimulationSlotEditorState& editor) {
    switch (type) {
        case SimulationConfigType::defaultConfig:
            return true;
        case SimulationConfigType::ospProfile:
            return !editor.isCheckingOspProfile && editor.supportsProfileConfig &&
                   editor.isOspProfileConfigAvailable == true;
        case SimulationConfigType::profile:
            return editor.supportsProfileConfig;
    }
    // Reached only by a value outside the cases above, which then cannot be chosen.
    return false;
}

}  // namespace

// Creates the lasting widgets once; render() later changes only what they show. Each handler looks
// at callbacks_ when it fires, not now, because the derived dialog passes an empty set here and
// installs its own through setCallbacks once its members exist. Until then a press does nothing.
AvailableCamerasDialogBody::AvailableCamerasDialogBody(int slotIndex, SimulationSlotCameraDialogMode mode,
                                                       AvailableCamerasDialogCallbacks callbacks,
                                                       QWidget* parent)
    : KitDialogFrame(parent), slotIndex_(slotIndex), mode_(mode), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("availableCamerasDialog"));
    setFixedWidth(kMarginLeft + kContentWidth + kMarginRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(0);
    // The layout holds the dialog at its size hint, so the dialog grows and shrinks when render()
    // shows or hides the warning and the matching section.
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addLayout(kitDialogTitleRow(
        AvailableCamerasDialogTexts::title(mode_, slotIndex_), QStringLiteral("availableCameras"),
        [this] {
            if (callbacks_.close) callbacks_.close();
        },
        this, nullptr, &title_));
    column->addSpacing(12);

    DropdownConfig cameraConfig;
    cameraConfig.width = kCameraDropdownWidth;
    cameraDropdown_ = new ThemedDropdown(cameraConfig, [this](int index) {
        if (callbacks_.selectCamera) callbacks_.selectCamera(index);
    });
    cameraDropdown_->setObjectName(QStringLiteral("availableCamerasCameraDropdown"));
    cameraDropdown_->setFixedSize(kCameraDropdownWidth, kDropdownHeight);
    column->addWidget(cameraDropdown_);

    // A widget rather than layout spacing, so that render() can hide the gap together with the
    // warning.
    warningGap_ = gap(12, this);
    column->addWidget(warningGap_);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("availableCamerasReplacementWarning"));
    warning_->setTextFormat(Qt::PlainText);
    warning_->setFont(font(14, 500));
    column->addWidget(warning_);

    column->addSpacing(33);
    auto* heading =
        kitDialogLabel(QStringLiteral("Camera Configuration"), KitDialogTextRole::title, 16, 600, this);
    column->addWidget(heading);
    column->addSpacing(12);
    column->addWidget(
        kitDialogLabel(QStringLiteral("Choose OSP Profile or Profile or use default configuration."),
                       KitDialogTextRole::text, 14, 400, this));
    column->addSpacing(12);

    // The row wraps at the dialog's width: two options a line, the profile list beside the last.
    auto* options = new QGridLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setHorizontalSpacing(8);
    options->setVerticalSpacing(8);
    const ThemeColors& theme = ThemeProvider::of(this)->currentTheme();
    for (const SimulationConfigType type : kConfigTypes) {
        auto* titleRow = new QWidget;
        auto* titleLayout = new QHBoxLayout(titleRow);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(6);
        auto* title = new QLabel(simulationConfigTypeLabel(type), titleRow);
        title->setTextFormat(Qt::PlainText);
        title->setFont(font(15, 600));
        titleLayout->addWidget(title);
        if (type == SimulationConfigType::ospProfile) {
            ospSpinner_ = new AvailableCamerasSpinner(titleRow);
            titleLayout->addWidget(ospSpinner_);
        }
        titleLayout->addStretch(1);
        // The default type is only a starting group value; render() replaces it with the type
        // selected in the editor state.
        auto* card = new RadioOptionCard<SimulationConfigType>(
            titleRow, type, SimulationConfigType::defaultConfig,
            [this](const SimulationConfigType& chosen) {
                if (callbacks_.selectConfigType) callbacks_.selectConfigType(chosen);
            },
            theme);
        card->setObjectName(QStringLiteral("availableCamerasConfigRadio_") + simulationConfigTypeName(type));
        card->setFixedWidth(kOptionWidth);
        options_ << card;
        optionTitles_ << title;
    }
    options->addWidget(options_[0], 0, 0);
    // The on-sensor card gets a holder of its own, so that renderConfigOptions can swap the bare
    // card for a tooltip wrapped around it without touching the grid.
    ospSlot_ = new QWidget(this);
    auto* ospLayout = new QHBoxLayout(ospSlot_);
    ospLayout->setContentsMargins(0, 0, 0, 0);
    ospLayout->addWidget(options_[1]);
    options->addWidget(ospSlot_, 0, 1);
    options->addWidget(options_[2], 1, 0);
    DropdownConfig profileConfig;
    profileConfig.width = kProfileDropdownWidth;
    profileDropdown_ = new ThemedDropdown(profileConfig, [this](int index) {
        if (callbacks_.selectProfileIndex) callbacks_.selectProfileIndex(index);
    });
    profileDropdown_->setObjectName(QStringLiteral("availableCamerasProfileDropdown"));
    profileDropdown_->setFixedSize(kProfileDropdownWidth, kDropdownHeight);
    options->addWidget(profileDropdown_, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(options);
    column->addSpacing(12);

    // Beside the choices it is about, in a space kept for it: showing a reason does not move the
    // dialog.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("availableCamerasErrorText"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(font(14, 500));
    error_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kDialogErrorRed.name()));
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    error_->setFixedWidth(kContentWidth);
    // Room for two lines in the label's own font, so the font has to be set before this. A reason
    // that wraps to a third line is cut off.
    error_->setFixedHeight(2 * QFontMetrics(error_->font()).lineSpacing());
    column->addWidget(error_);
    errorGap_ = gap(12, this);
    column->addWidget(errorGap_);

    matching_ = new QWidget(this);
    matching_->setObjectName(QStringLiteral("availableCamerasMatchingOption"));
    auto* matchingColumn = new QVBoxLayout(matching_);
    matchingColumn->setContentsMargins(0, 0, 0, 0);
    matchingColumn->setSpacing(4);
    matchingCheckbox_ = new SettingsCheckboxOption(
        false,
        [this](bool value) {
            if (callbacks_.setApplyToMatching) callbacks_.setApplyToMatching(value);
        },
        AvailableCamerasDialogTexts::matchingTitle(mode_), matching_);
    matchingCheckbox_->checkBox()->setObjectName(QStringLiteral("availableCamerasMatchingCheckbox"));
    // The checkbox's label and the description below it act as part of the checkbox: eventFilter
    // turns a left click on either into a toggle.
    matchingCheckbox_->label()->installEventFilter(this);
    matchingColumn->addWidget(matchingCheckbox_);
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(16 + 24, 0, 0, 0);
    descriptionRow->setSpacing(6);
    matchingDescription_ = new QLabel(matching_);
    matchingDescription_->setObjectName(QStringLiteral("availableCamerasMatchingDescription"));
    matchingDescription_->setTextFormat(Qt::PlainText);
    matchingDescription_->setFont(font(13, 400));
    matchingDescription_->setStyleSheet(QStringLiteral("color: #556069; background: transparent;"));
    matchingDescription_->installEventFilter(this);
    descriptionRow->addWidget(matchingDescription_);
    CustomHoverTooltipParams info;
    info.message = AvailableCamerasDialogTexts::matchingTooltip();
    info.iconSize = 18;
    info.placement = CustomHoverTooltipPlacement::right;
    matchingInfo_ = new CustomHoverTooltip(std::move(info), matching_);
    matchingInfo_->setObjectName(QStringLiteral("availableCamerasMatchingInfo"));
    descriptionRow->addWidget(matchingInfo_);
    descriptionRow->addStretch(1);
    matchingColumn->addLayout(descriptionRow);
    column->addWidget(matching_);
    column->addSpacing(12);

    ButtonThemedTextOptions confirmOptions;
    confirmOptions.height = 35;
    confirmOptions.fontSize = 14;
    confirmOptions.width = kContentWidth;
    confirm_ = ButtonFactory::createThemedTextButton(
        [this] {
            if (callbacks_.confirm) callbacks_.confirm();
        },
        AvailableCamerasDialogTexts::confirmLabel(mode_), confirmOptions, this);
    confirm_->setObjectName(QStringLiteral("availableCamerasConfirmButton"));
    column->addWidget(confirm_);

    bindTheme(this, [this](const ThemeColors&) { render(); });
    // Draws the default model, so that the optional parts are already hidden or shown correctly
    // before the first setModel.
    render();
}

// Relies on the enumerators counting from 0 in the order of kConfigTypes. A value past the end
// gives null instead of a failed index.
RadioOptionCardBase* AvailableCamerasDialogBody::configOption(SimulationConfigType type) const {
    return options_.value(static_cast<int>(type));
}

// Answers from the card as last drawn, so it includes the empty-list rule that isOptionEnabled
// does not know. A type without a card counts as disabled.
bool AvailableCamerasDialogBody::isConfigOptionEnabled(SimulationConfigType type) const {
    const auto* option = configOption(type);
    return option && option->isEnabled();
}

void AvailableCamerasDialogBody::setModel(const AvailableCamerasDialogModel& model) {
    model_ = model;
    render();
}

// Draws everything from model_ and the current theme and keeps no state of its own, so it can be
// repeated at will. Theme changes run it too, since several style sheets carry theme colours as
// text.
void AvailableCamerasDialogBody::render() {
    const ThemeColors& theme = ThemeProvider::of(this)->currentTheme();
    const SimulationSlotEditorState& editor = model_.editor;

    error_->setText(editor.errorMessage.value_or(QString()));

    DropdownConfig cameras;
    cameras.items = model_.cameras.displayNames();
    cameras.disabledIndices = model_.cameras.disabledIndexes;
    cameras.selectedIndex = editor.selectedCameraIndex;
    cameras.hintText = model_.cameras.hintText;
    // The camera list also shows as loading during the check of the chosen camera, even when the
    // list itself is complete.
    cameras.isLoading = model_.cameras.isLoading || editor.isCheckingOspProfile;
    cameras.isDisabled = model_.cameras.isDisabled;
    cameras.width = kCameraDropdownWidth;
    // A refresh follows every editor, list or grid change, and most leave this list alone; the
    // dropdown is given a config only when it differs.
    if (cameras != cameraDropdown_->config()) cameraDropdown_->setConfig(cameras);

    // Warns only when confirming would swap the slot's camera. With A in the slot, choosing B
    // shows the warning and going back to A hides it. Add mode, an empty slot or no selection
    // never shows it.
    const bool replaces = mode_ == SimulationSlotCameraDialogMode::edit && model_.slotCameraId &&
                          editor.selectedCameraUniqueId &&
                          *editor.selectedCameraUniqueId != *model_.slotCameraId;
    warning_->setText(AvailableCamerasDialogTexts::replacementWarning(slotIndex_));
    warning_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme.accentColor.name()));
    warning_->setVisible(replaces);
    warningGap_->setVisible(replaces);

    renderConfigOptions();
    renderProfiles();
    renderMatching();
}

void AvailableCamerasDialogBody::renderConfigOptions() {
    const ThemeColors& theme = ThemeProvider::of(this)->currentTheme();
    const SimulationSlotEditorState& editor = model_.editor;
    for (int i = 0; i < options_.size(); ++i) {
        const SimulationConfigType type = kConfigTypes[i];
        // The downcast holds because the constructor fills options_ only with cards of this type,
        // in the order of kConfigTypes.
        auto* card = static_cast<RadioOptionCard<SimulationConfigType>*>(options_[i]);
        card->setColors(theme);
        card->setGroupValue(editor.selectedConfigType);
        bool enabled = isOptionEnabled(type, editor);
        // A camera without stored profiles has none to choose.
        if (type == SimulationConfigType::profile && enabled && !editor.isCheckingOspProfile &&
            model_.profiles && model_.profiles->hasValue() && model_.profiles->value().items.isEmpty()) {
            // Only a list that has loaded closes the option. While it loads, or after it failed,
            // the option stays open and the profile dropdown shows that state instead.
            enabled = false;
        }
        card->setEnabled(enabled);
        // One opacity effect is installed per mark and then reused. The mark owns it, and the cast
        // below counts on no effect of another class being set on the mark.
        if (!card->radioMark()->graphicsEffect())
            card->radioMark()->setGraphicsEffect(new QGraphicsOpacityEffect);
        static_cast<QGraphicsOpacityEffect*>(card->radioMark()->graphicsEffect())
            ->setOpacity(enabled ? 1.0 : 0.4);
        // On the light dialog: the chosen option's title in the theme's colour, the others in ink.
        const QColor ink = !enabled && type == SimulationConfigType::ospProfile ? kDisabledPillInk
                           : !enabled                                           ? kDisabledOptionGrey
                           : type == SimulationConfigType::ospProfile           ? QColor(Qt::white)
                           : type == editor.selectedConfigType                  ? theme.primaryColor
                                                                                : kOptionTitleInk;
        QString style = QStringLiteral("color: %1;").arg(ink.name());
        if (type == SimulationConfigType::ospProfile) {
            // Disabled: grey on a pale pill, not grey on the theme's colour.
            style += QStringLiteral(" background: %1; border-radius: 4px; padding: 2px 6px;")
                         .arg(enabled ? theme.accentColor.name() : kDisabledOptionPill.name());
        } else {
            style += QStringLiteral(" background: transparent;");
        }
        optionTitles_[i]->setStyleSheet(style);
    }
    ospSpinner_->setVisible(editor.isCheckingOspProfile);

    // The on-sensor option's hover says why it cannot be chosen.
    const std::optional<QString> status = AvailableCamerasDialogTexts::ospStatus(editor);
    // Three cases follow: an existing tooltip only gets the new message, a missing one is created
    // around the card, and one no longer needed is taken apart. With nothing wanted and nothing
    // there, the card stays as it is.
    const bool wantsTooltip =
        !isOptionEnabled(SimulationConfigType::ospProfile, editor) && status.has_value();
    auto* slotLayout = static_cast<QHBoxLayout*>(ospSlot_->layout());
    if (wantsTooltip && ospTooltip_) {
        ospTooltip_->setMessage(*status);
    } else if (wantsTooltip) {
        CustomHoverTooltipParams params;
        params.message = *status;
        params.child = options_[1];
        params.placement = CustomHoverTooltipPlacement::belowStart;
        params.tooltipOffset = QPointF(0, 4);
        ospTooltip_ = new CustomHoverTooltip(std::move(params), ospSlot_);
        slotLayout->addWidget(ospTooltip_);
    } else if (ospTooltip_) {
        ospTooltip_->hideTooltip();
        // The card has to leave the tooltip before the delete, because Qt destroys children with
        // their parent and options_ would keep a dangling pointer. Changing the parent also hides
        // a widget, hence the show() after it.
        options_[1]->setParent(ospSlot_);
        slotLayout->addWidget(options_[1]);
        options_[1]->show();
        delete ospTooltip_.data();
    }
}

// Shows one of four states: the loaded list, the last known list while the same one loads again, a
// disabled failure text, or loading when there is nothing to list yet. Nothing is updated while
// another configuration type is selected.
void AvailableCamerasDialogBody::renderProfiles() {
    const SimulationSlotEditorState& editor = model_.editor;
    const bool shown = editor.selectedConfigType == SimulationConfigType::profile;
    profileDropdown_->setVisible(shown);
    if (!shown) return;
    DropdownConfig config;
    config.width = kProfileDropdownWidth;
    std::optional<SimulationProfileDropdownViewModel> list;
    if (!editor.isCheckingOspProfile && model_.profiles) {
        if (model_.profiles->hasValue()) {
            list = model_.profiles->value();
        } else if (model_.profiles->hasError()) {
            config.isDisabled = true;
            config.hintText = QStringLiteral("Failed to load profiles");
        } else {
            list = model_.previousProfiles;
        }
    }
    if (list) {
        config.items = list->displayNames();
        config.disabledIndices = list->disabledIndexes;
        const std::optional<int> index = editor.selectedProfileIndex;
        // The stored index may not fit the list now shown. With two profiles an index of 2 is
        // dropped, and so is one pointing at a disabled profile; the dropdown then shows its hint
        // instead of a selection.
        if (index && *index >= 0 && *index < list->items.size() && !list->items.at(*index).isDisabled) {
            config.selectedIndex = index;
        }
        config.hintText = list->hintText;
        config.isDisabled = list->isDisabled;
    } else if (!config.isDisabled) {
        // A failed load has already set isDisabled, so it keeps its text rather than turning into
        // an endless loading state.
        config.isLoading = true;
    }
    if (config != profileDropdown_->config()) profileDropdown_->setConfig(config);
}

void AvailableCamerasDialogBody::renderMatching() {
    const bool shown = model_.matching.hasAffectedCameras();
    matching_->setVisible(shown);
    if (!shown) return;
    matchingCheckbox_->setValue(model_.applyToMatching);
    matchingDescription_->setText(AvailableCamerasDialogTexts::matchingDescription(
        mode_, static_cast<int>(model_.matching.affectedSlotIndexes.size())));
}

// Sends the opposite of the model's value and leaves the checkbox alone; the callback stores the
// value and the following refresh sets the mark, so text and checkbox cannot disagree.
bool AvailableCamerasDialogBody::eventFilter(QObject* watched, QEvent* event) {
    const bool onText = watched == matchingDescription_ || watched == matchingCheckbox_->label();
    if (onText && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && callbacks_.setApplyToMatching) {
            callbacks_.setApplyToMatching(!model_.applyToMatching);
        }
        // Swallows the release for any button, so the label's own handling cannot toggle a second
        // time.
        return true;
    }
    return KitDialogFrame::eventFilter(watched, event);
}

// Takes the watch handles first, as the callbacks and refresh() use them. Holding them keeps the
// auto-disposed editor, camera list and matching plan alive as long as the dialog. The callbacks
// can be installed only here, after the body is built, because they capture this object.
AvailableCamerasDialog::AvailableCamerasDialog(ProviderContainer& container, int slotIndex,
                                               SimulationSlotCameraDialogMode mode, Submit submit,
                                               QWidget* parent)
    : AvailableCamerasDialogBody(slotIndex, mode, {}, parent),
      container_(container),
      slot_(slotIndex),
      dialogMode_(mode),
      submit_(std::move(submit)) {
    editor_ = simulationSlotEditorProvider.watch(container_, slot_);
    cameras_ = simulationCameraSelectionProvider.watch(container_, slot_);
    matchingAction_ = simulationMatchingCameraActionProvider.watch(
        container_, SimulationMatchingCameraActionQuery{slot_, dialogMode_});
    editor_->listen(this, [this](const auto&, const auto&) { refresh(); });
    cameras_->listen(this, [this](const auto&, const auto&) { refresh(); });
    matchingAction_->listen(this, [this](const auto&, const auto&) { refresh(); });
    // The grid is followed directly too, because the replacement warning depends on the camera the
    // slot holds at the moment.
    connect(&container_.read(simulationGridStateSourceProvider), &NotifierBase::changed, this,
            [this] { refresh(); });

    AvailableCamerasDialogCallbacks callbacks;
    callbacks.selectCamera = [this](std::optional<int> index) { editor_->selectCamera(index); };
    callbacks.selectConfigType = [this](SimulationConfigType type) { editor_->selectConfigType(type); };
    callbacks.selectProfileIndex = [this](std::optional<int> index) { editor_->selectProfileIndex(index); };
    callbacks.setApplyToMatching = [this](bool value) {
        // The tick lives in the dialog, not in the editor, so nothing announces the change and
        // refresh() has to be called by hand.
        applyToMatching_ = value;
        refresh();
    };
    callbacks.confirm = [this] { pressConfirm(); };
    callbacks.close = [this] { closeDialog(); };
    setCallbacks(std::move(callbacks));
    refresh();
}

AvailableCamerasDialog::~AvailableCamerasDialog() = default;

// Moves the profile watch to the chosen camera. The outer optional says whether a list is wanted
// at all, the inner one whether the camera has a device name, so a camera without a name is still
// a key of its own. An unchanged key returns early and keeps the running load.
void AvailableCamerasDialog::followProfiles() {
    const SimulationSlotEditorState& editor = editor_->state();
    std::optional<std::optional<QString>> key;
    // Read for every chosen camera, not only once "Profile" is chosen: the option is offered only
    // when the camera has profiles.
    if (editor.selectedCameraUniqueId && !editor.isCheckingOspProfile) key = editor.selectedCameraDeviceName;
    if (key == profilesKey_) return;
    const auto previousKey = profilesKey_;
    profilesKey_ = key;
    if (profilesConnection_) disconnect(profilesConnection_);
    // Saves the loaded list under its old key before the watch is dropped. If a check of camera A
    // takes the key from A to none and back to A, the saved list fills the dropdown while A loads
    // again.
    if (profiles_ && profiles_->state().hasValue() && previousKey) {
        lastProfiles_ = profiles_->state().value();
        lastProfilesFor_ = *previousKey;
    }
    profiles_.reset();
    if (!key) return;
    // Another camera's list is not shown while this one's loads.
    if (lastProfilesFor_ != *key) lastProfiles_.reset();
    profiles_ = simulationProfileSelectionProvider.watch(container_, *key);
    // The key is captured by value, so a list that arrives is filed under the camera it was loaded
    // for. The disconnect above stops the previous camera's loader from reporting here.
    profilesConnection_ = profiles_->listen(this, [this, key](const auto&, const auto& next) {
        if (next.hasValue()) {
            lastProfiles_ = next.value();
            lastProfilesFor_ = *key;
        }
        refresh();
    });
}

// Builds a complete model each time instead of patching the old one. followProfiles() goes first
// because it may replace profiles_, which is read below.
void AvailableCamerasDialog::refresh() {
    followProfiles();
    AvailableCamerasDialogModel model;
    model.editor = editor_->state();
    model.cameras = cameras_->state();
    model.matching = matchingAction_->state();
    if (profiles_) model.profiles = profiles_->state();
    model.previousProfiles = lastProfiles_;
    const SimulationState& grid = container_.read(simulationGridStateSourceProvider).gridState();
    // A slot index outside the grid, or a slot without a camera, leaves slotCameraId unset, and
    // the replacement warning stays hidden.
    if (slot_ >= 0 && slot_ < grid.slotList().size()) {
        if (const auto& slot = grid.slotList().at(slot_); slot && slot->camera()) {
            model.slotCameraId = simulationCameraId(*slot->camera());
        }
    }
    model.applyToMatching = applyToMatching_;
    setModel(model);
}

// Works on copies of the editor and profile states taken at the press. An invalid choice puts its
// message into the editor, whose listener redraws the dialog with it, and the dialog stays open.
void AvailableCamerasDialog::pressConfirm() {
    const SimulationSlotEditorState editor = editor_->state();
    std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>> profiles;
    if (profiles_) profiles = profiles_->state();
    const auto chosen = validateAvailableCamerasSelection(editor, cameras_->state(), profiles);
    if (const auto* error = std::get_if<QString>(&chosen)) {
        editor_->showError(*error);
        return;
    }
    const auto& item = std::get<SimulationCameraDropdownItemViewModel>(chosen);
    // The tick outlives the option it belongs to: tick it for one camera, then choose another with
    // no matching slots, and the flag is still true though the checkbox is hidden. Asking the
    // current plan again makes that a plain configureSlot.
    const bool withMatching = applyToMatching_ && matchingAction_->state().hasAffectedCameras();
    AvailableCamerasSubmission submission;
    submission.action = !withMatching ? AvailableCamerasSubmission::Action::configureSlot
                        : dialogMode_ == SimulationSlotCameraDialogMode::add
                            ? AvailableCamerasSubmission::Action::addMatching
                            : AvailableCamerasSubmission::Action::updateMatching;
    submission.camera = item.option.identity;
    submission.configType = editor.selectedConfigType;
    submission.localDeviceIndex = item.option.discoveryIndex;
    submission.profileIndex = editor.selectedProfileIndex;
    submission.slotIndex = slot_;
    // The dialog is gone before the grid applies the choice.
    const Submit submit = submit_;
    // Closing may destroy this object, so the callback and the submission are locals and no member
    // may be used after this call.
    closeDialog();
    if (submit) submit(submission);
}

// Does nothing when the dialog has no route or the route is already closed, so a second press
// cannot pop whatever lies beneath.
void AvailableCamerasDialog::closeDialog() {
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

// Opens the dialog on the root navigator of the given context, or returns null without creating
// one when there is none. Pressing outside closes it without submitting, since only pressConfirm
// submits.
AvailableCamerasDialog* AvailableCamerasDialog::show(ProviderContainer& container, QWidget* context,
                                                     int slotIndex, SimulationSlotCameraDialogMode mode) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto& notifier = container.read(simulationGridNotifierProvider);
    // Runs after the dialog has closed, so it captures the notifier and nothing of the dialog. The
    // notifier is held by reference and must outlive the dialog.
    auto submit = [&notifier](const AvailableCamerasSubmission& s) {
        switch (s.action) {
            case AvailableCamerasSubmission::Action::configureSlot:
                startSimulationGridOperation(notifier.configureSlot(
                    s.camera, s.configType, s.localDeviceIndex, s.profileIndex, s.slotIndex));
                return;
            case AvailableCamerasSubmission::Action::addMatching:
                startSimulationGridOperation(notifier.configureSlotAndAddMatchingLocalCameras(
                    s.camera, s.configType, s.localDeviceIndex, s.profileIndex, s.slotIndex));
                return;
            case AvailableCamerasSubmission::Action::updateMatching:
                startSimulationGridOperation(notifier.configureSlotAndUpdateMatchingLocalCameras(
                    s.camera, s.configType, s.localDeviceIndex, s.profileIndex, s.slotIndex));
                return;
        }
    };
    auto* dialog = new AvailableCamerasDialog(container, slotIndex, mode, submit);
    QPointer<AvailableCamerasDialog> guard(dialog);
    RouteOptions options;
    options.dismissOnPressOutside = true;
    (void)navigator->push(dialog, options);
    // The guarded pointer yields null if the dialog was already deleted during the push, instead
    // of a dangling address.
    return guard;
}

}  // namespace zv
