/*
 * Builds the dialog in which the user picks a logo mode and sees the result before storing it. The
 * choice lives as a draft in mode_, path_ and the text field, filled once from the notifier's
 * loaded state. User input changes the draft and ends in render(), which redraws everything from
 * the draft and the notifier's state. Nothing is stored until OK passes the draft to the
 * notifier's updateLogo. The dialog closes itself when that succeeds; otherwise it stays open and
 * the notifier's message appears through the state listener.
 */
#include "features/branding/presentation/widgets/customize_logo_dialog.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/branding/di/branding_providers.h"
#include "features/branding/presentation/widgets/logo_builder.h"
#include "features/file_picker/presentation/widgets/file_selector_field.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"

namespace zv {

namespace {

// The notifier refuses custom text above its own limit of 10; a larger number here would let the
// user type text that cannot be saved.
constexpr int kLogoTextLimit = 10;
const QColor kUnselectedTitle{0x22, 0x4E, 0x73};
const QColor kHintGrey{0x55, 0x60, 0x69};
const QColor kFieldBorder{0x70, 0x7C, 0x8E};
const QColor kErrorRed{0xD3, 0x2F, 0x2F};

using LogoCard = RadioOptionCard<std::optional<LogoMode>>;

QLabel* logoDialogLabel(const QString& text, int pixelSize, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Error texts can contain file content or system messages, so markup in them is shown
    // literally instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitDialogFrame::font(pixelSize, weight));
    return label;
}

QString colorStyle(const QColor& c) {
    return QStringLiteral("color: %1; background: transparent;").arg(c.name());
}

}  // namespace

CustomizeLogoDialog::CustomizeLogoDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent), container_(container), branding_(container.read(brandingProvider)) {
    setObjectName(QStringLiteral("customizeLogoDialog"));
    setOutline(KitColors::accentOrange, 2);
    setFixedWidth(kWidth);
    const ThemeColors theme = ThemeProvider::of(this)->currentTheme();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    // In the theme's primary colour, following theme changes.
    auto* title = kitDialogLabel(QStringLiteral("Customize Logo"), KitDialogTextRole::title, 24, 700, this);
    title->setObjectName(QStringLiteral("customizeLogoTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    // The same close button as every settings dialog, in the theme's primary colour.
    auto* closeButton = kitDialogPrimaryCloseButton([this] { closeDialog(); }, this);
    closeButton->setObjectName(QStringLiteral("customizeLogoCloseButton"));
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);

    // Only for a failed load of the stored choice; messages about a choice being edited or saved
    // go to error_ further down.
    loadError_ = logoDialogLabel(QString(), 14, 500, this);
    loadError_->setObjectName(QStringLiteral("customizeLogoLoadError"));
    loadError_->setWordWrap(true);
    loadError_->setStyleSheet(colorStyle(kErrorRed));
    column->addWidget(loadError_);

    // Headings in the dialog's text colour: unstyled, they took the window's white.
    column->addWidget(kitDialogLabel(QStringLiteral("Preview:"), KitDialogTextRole::text, 16, 600, this));
    previewBox_ = new QWidget(this);
    previewBox_->setObjectName(QStringLiteral("customizeLogoPreviewBox"));
    // Lets the background and border that render() sets through the style sheet be painted on this
    // plain widget.
    previewBox_->setAttribute(Qt::WA_StyledBackground);
    previewBox_->setFixedHeight(84);
    previewLayout_ = new QVBoxLayout(previewBox_);
    previewLayout_->setContentsMargins(12, 10, 12, 10);
    column->addWidget(previewBox_);

    column->addWidget(kitDialogLabel(QStringLiteral("Options:"), KitDialogTextRole::text, 16, 600, this));
    // Builds one option: a title row with an optional extra label, and a details widget that
    // belongs to the card. The second name is derived from the first, so "logoOption_hide" gives
    // the card "logoCard_hide".
    auto makeCard = [this](LogoMode mode, const QString& text, const QString& objectName, QWidget* details,
                           QWidget* extraTitle = nullptr) {
        auto* titleBox = new QWidget;
        auto* titleLayout = new QHBoxLayout(titleBox);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(0);
        auto* label = logoDialogLabel(text, 16, 600, titleBox);
        titleLayout->addWidget(label);
        if (extraTitle) titleLayout->addWidget(extraTitle);
        titleLayout->addStretch(1);
        auto* card = new LogoCard(
            titleBox, std::optional<LogoMode>(mode), mode_,
            [this](const std::optional<LogoMode>& chosen) {
                if (chosen) chooseMode(*chosen);
            },
            ThemeProvider::of(this)->currentTheme(), details, this);
        // The tappable title row carries the option's name; the card is named after it.
        card->setObjectName(
            QString(objectName).replace(QStringLiteral("logoOption_"), QStringLiteral("logoCard_")));
        card->titleRow()->setObjectName(objectName);
        // Card and title label must be added together: render() styles cardTitles_[i] according to
        // cards_[i].
        cards_ << card;
        cardTitles_ << label;
        return card;
    };
    auto* simpleRow = new QHBoxLayout;
    simpleRow->setSpacing(8);
    simpleRow->addWidget(makeCard(LogoMode::defaultLogo, QStringLiteral("Default Logo"),
                                  QStringLiteral("logoOption_defaultLogo"), nullptr));
    simpleRow->addWidget(
        makeCard(LogoMode::hide, QStringLiteral("Hide Logo"), QStringLiteral("logoOption_hide"), nullptr));
    column->addLayout(simpleRow);

    textField_ = new QLineEdit;
    textField_->setObjectName(QStringLiteral("customLogoTextField"));
    textField_->setFixedSize(200, 35);
    // QLineEdit also cuts text set from code to this length, so a longer stored text would be
    // shortened when it is filled in.
    textField_->setMaxLength(kLogoTextLimit);
    textField_->setPlaceholderText(QStringLiteral("Enter custom text"));
    // Keeps typed text clear of the counter, which is laid over the right end of the field.
    textField_->setTextMargins(0, 0, 40, 0);
    counter_ = new QLabel(textField_);
    counter_->setObjectName(QStringLiteral("customLogoTextCounter"));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Covers x 152 to 192 of the 200 pixel wide field, leaving 8 pixels to its right edge. The
    // numbers follow the fixed field size and must change with it.
    counter_->setGeometry(200 - 48, 0, 40, 35);
    // Clicks on the counter reach the text field beneath it.
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // textChanged also fires for setText, so filling the stored text redraws the preview and
    // counter. textEdited below fires only for the user's own edits, so that same filling does not
    // switch the mode to customText.
    connect(textField_, &QLineEdit::textChanged, this, [this] { render(); });
    // Typing into the field (or clicking it) chooses its card: the field is never a dead end.
    connect(textField_, &QLineEdit::textEdited, this, [this] { chooseMode(LogoMode::customText); });
    // Focus entering the field is not reported by a QLineEdit signal, so eventFilter() watches for
    // it.
    textField_->installEventFilter(this);
    column->addWidget(makeCard(LogoMode::customText, QStringLiteral("Custom Text Logo"),
                               QStringLiteral("logoOption_customText"), textField_));

    FileSelectorFieldParams fileParams;
    fileParams.allowedExtensions = {QStringLiteral("svg")};
    fileParams.dialogTitle = QStringLiteral("Select SVG File (.svg)");
    fileParams.width = 400;
    // Starts disabled; render() enables it whenever customSvg is the chosen mode.
    fileParams.enabled = false;
    fileParams.colors = theme;
    fileParams.onChanged = [this](std::optional<QString> path) { choosePath(std::move(path)); };
    fileSelector_ = new FileSelectorField(container_, fileParams);
    auto* hint = logoDialogLabel(QStringLiteral("  Recommended size: (202×26 px)"), 13, 400, nullptr);
    hint->setStyleSheet(colorStyle(kHintGrey));
    column->addWidget(makeCard(LogoMode::customSvg, QStringLiteral("Custom Image Logo"),
                               QStringLiteral("logoOption_customSvg"), fileSelector_, hint));

    error_ = logoDialogLabel(QString(), 14, 500, this);
    error_->setObjectName(QStringLiteral("customizeLogoError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(colorStyle(kErrorRed));
    column->addWidget(error_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    okButton_ =
        ButtonFactory::createMediumThemedTextButton([this] { pressOk(); }, QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("customizeLogoOkButton"));
    actions->addWidget(okButton_);
    column->addLayout(actions);

    // An opening starts clean: a message of an earlier attempt belongs to that attempt.
    branding_.clearError();
    // A load that ends while the dialog is open fills the draft here. Later states, such as saving
    // or a new message, only redraw.
    branding_.listen(this, [this](const BrandingAsyncState&, const BrandingAsyncState&) {
        initialiseOnce();
        render();
    });
    // Fills the draft now if the choice is already loaded; otherwise the listener does it once a
    // value arrives.
    initialiseOnce();
    // The cards take their colours directly, while the other theme-dependent parts handled here
    // are restyled by render().
    bindTheme(this, [this](const ThemeColors& colors) {
        for (auto* card : cards_) card->setColors(colors);
        render();
    });
}

// Finishes when the pushed route does, so a caller can wait for the dialog to be over. Without a
// navigator it finishes at once and no dialog is created.
QCoro::Task<void> CustomizeLogoDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) co_return;
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto route = navigator->push(new CustomizeLogoDialog(container), options);
    co_await std::move(route);
}

// Shows the same dialog without waiting for it, and hands back the widget, or null when there is
// no navigator.
CustomizeLogoDialog* CustomizeLogoDialog::open(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto* dialog = new CustomizeLogoDialog(container);
    // If the dialog were destroyed during the push, the guard would turn null and the caller would
    // not get a dangling pointer.
    QPointer<CustomizeLogoDialog> guard(dialog);
    (void)navigator->push(dialog, options);
    return guard;
}

// Copies the stored choice into the draft the first time a value is there. The flag keeps later
// notifier states from overwriting what the user has edited since; after a failed load there is no
// value and the draft stays unfilled.
void CustomizeLogoDialog::initialiseOnce() {
    if (initialised_ || !branding_.state().value) {
        render();
        return;
    }
    // Set, like mode_ and path_, before setText: that call can fire textChanged and so run
    // render(), which should already see the stored mode and path.
    initialised_ = true;
    const LogoConfiguration& stored = branding_.state().value->configuration;
    mode_ = stored.mode;
    path_ = stored.customSvgPath;
    textField_->setText(stored.customText.value_or(QString()));
    render();
}

// Reached from the cards, from typing and from focus, so it is often called with the mode already
// chosen; the message is then left as it is and only the redraw happens.
void CustomizeLogoDialog::chooseMode(LogoMode mode) {
    const bool changed = mode_ != mode;
    // Assigned before the notifier is called, because a state change there runs the listener,
    // whose render() reads mode_.
    mode_ = mode;
    // A message stays only while it is about what is chosen now: the image card judges its file
    // again, any other choice drops it.
    if (changed) {
        if (mode == LogoMode::customSvg) {
            // With no path yet, this drops the message instead of complaining about an empty one.
            branding_.reviewSvgFile(path_);
        } else {
            branding_.clearError();
        }
    }
    render();
}

// A missing path, as after clearing the selection, also removes the message about the earlier
// file.
void CustomizeLogoDialog::choosePath(std::optional<QString> path) {
    path_ = std::move(path);
    // The picked file is judged at once, in its own words, so an earlier file's message never
    // stands under it.
    branding_.reviewSvgFile(path_);
    render();
}

bool CustomizeLogoDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the user's own move into the field chooses it, not focus the window hands around.
    if (watched == textField_ && event->type() == QEvent::FocusIn) {
        // The cast holds because Qt delivers FocusIn as a QFocusEvent.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            chooseMode(LogoMode::customText);
    }
    // The event is passed on in every case, so the field still receives its focus.
    return KitDialogFrame::eventFilter(watched, event);
}

// Brings all widgets in line with the draft and the notifier's state without changing either, so
// it can be called after any change and repeated freely.
void CustomizeLogoDialog::render() {
    // The OK button is created after the other widgets used below, so once it exists they all do.
    if (!okButton_) return;
    const ThemeColors theme = ThemeProvider::of(this)->currentTheme();
    const BrandingAsyncState& state = branding_.state();

    loadError_->setVisible(state.error.has_value());
    if (state.error) loadError_->setText(QStringLiteral("Unable to load logo settings: ") + *state.error);

    // The id selector limits the border and background to the box itself; without it the logo
    // widget inside would take them too.
    previewBox_->setStyleSheet(
        QStringLiteral("#customizeLogoPreviewBox { background: %1; border: 2px solid %2; }")
            .arg(theme.primaryColor.name(), theme.accentColor.name()));
    renderPreview();

    for (int i = 0; i < cards_.size(); ++i) {
        // Valid because cards_ receives only the LogoCard objects made by makeCard.
        auto* card = static_cast<LogoCard*>(cards_[i]);
        // Must come before the title is styled, since isSelected() is asked about the new mode.
        card->setGroupValue(mode_);
        cardTitles_[i]->setStyleSheet(colorStyle(card->isSelected() ? theme.primaryColor : kUnselectedTitle));
    }

    // Always open to typing; drawn as inactive while another card is chosen.
    const bool textEnabled = mode_ == LogoMode::customText;
    // Each arg() call fills the lowest numbered places left, so the order is text colour, weight,
    // border, focus border.
    textField_->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; font-family: Inter; font-size: 14px; font-weight: %2; "
                       "background: white; border: 1px solid %3; border-radius: 0; padding-left: 6px; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(textEnabled ? theme.primaryColor.name() : kHintGrey.name())
            .arg(textEnabled ? 600 : 400)
            .arg(kFieldBorder.name(), theme.accentColor.name()));
    // Counts the text as typed, spaces included: " Zen" shows 4/10, although only "Zen" would be
    // saved.
    counter_->setText(QStringLiteral("%1/%2").arg(textField_->text().size()).arg(kLogoTextLimit));
    counter_->setStyleSheet(colorStyle(kHintGrey));

    // Starts from the current parameters so that the extension filter, dialog title, width and
    // callback set in the constructor survive; only value, enabled and colours are replaced.
    FileSelectorFieldParams fileParams = fileSelector_->params();
    fileParams.value = path_;
    fileParams.enabled = mode_ == LogoMode::customSvg;
    fileParams.colors = theme;
    fileSelector_->setParams(std::move(fileParams));

    // The two branches differ in type, so the result is a temporary copy that the const reference
    // keeps alive to the end of the function.
    const auto& message = state.value ? state.value->errorMessage : std::nullopt;
    error_->setVisible(message.has_value());
    if (message) error_->setText(*message);

    const bool saving = state.value && state.value->isSaving;
    ThemedTextButtonParams ok = okButton_->params();
    ok.text = saving ? QStringLiteral("Saving...") : QStringLiteral("OK");
    // After a failed load there is no value, so OK stays off and an unread stored choice is not
    // overwritten. After a failed save the value is still there and isSaving is false, so OK can
    // be pressed again.
    const bool enabled = state.value && !state.isLoading && !state.error && !saving;
    ok.onPressed = enabled ? std::function<void()>([this] { pressOk(); }) : std::function<void()>();
    okButton_->setParams(std::move(ok));
}

// Replaces the preview widget on each render instead of updating it, because mode, text and path
// can each lead to a different logo. Pointers to the old preview must not be kept across a render.
void CustomizeLogoDialog::renderPreview() {
    const QString text = textField_->text();
    if (preview_) {
        previewLayout_->removeWidget(preview_);
        delete preview_;
    }
    // Draws the draft, not the stored choice; an unset mode shows the default logo, and empty text
    // is passed as none.
    preview_ = LogoBuilder::buildLogo(mode_.value_or(LogoMode::defaultLogo),
                                      text.isEmpty() ? std::nullopt : std::optional<QString>(text), path_,
                                      Qt::AlignRight, previewBox_);
    preview_->setObjectName(QStringLiteral("customizeLogoPreview"));
    previewLayout_->addWidget(preview_);
}

// Catches missing input with a snackbar before the notifier is involved, so these cases leave its
// state and message untouched. Text of spaces alone counts as missing.
void CustomizeLogoDialog::pressOk() {
    const QString text = textField_->text().trimmed();
    const bool textMissing = mode_ == LogoMode::customText && text.isEmpty();
    const bool pathMissing = mode_ == LogoMode::customSvg && (!path_ || path_->isEmpty());
    if (textMissing || pathMissing) {
        SnackbarService::showError(
            this, QStringLiteral("Please select a valid option and provide required inputs."),
            SnackBarBehavior::floating);
        return;
    }
    // Text and path are both passed whatever the mode, so choosing Hide Logo does not lose a
    // custom text entered earlier. The task is not awaited: a QCoro task starts at once and runs
    // on by itself.
    save(path_, text.isEmpty() ? std::nullopt : std::optional<QString>(text),
         mode_.value_or(LogoMode::defaultLogo));
}

QCoro::Task<void> CustomizeLogoDialog::save(std::optional<QString> path, std::optional<QString> text,
                                            LogoMode mode) {
    // The user can close the dialog while the save is under way. The notifier's own coroutine goes
    // on without it, and the check after the wait keeps this one from touching a deleted dialog.
    QPointer<CustomizeLogoDialog> self(this);
    auto updating = branding_.updateLogo(std::move(path), std::move(text), mode);
    const bool saved = co_await std::move(updating);
    if (!self) co_return;
    // On failure the dialog stays open with the draft intact, and render() shows the message the
    // notifier has set.
    if (saved) closeDialog();
}

void CustomizeLogoDialog::closeDialog() {
    // Does nothing when the dialog has no route or its route is no longer open, so a save that
    // finishes after the user closed the dialog does not pop a second time.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

}  // namespace zv
