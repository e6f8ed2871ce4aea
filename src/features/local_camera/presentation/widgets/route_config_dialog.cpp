/*
 * Lets the user choose a route configuration file, a bundled example or one of their own, and
 * hands its path to the use case that activates it. Two views share a stack: the main view is
 * built once and updated by refreshMainView() after each change of choice, while the confirmation
 * view is filled anew from progress_ by rebuildConfirmation(). Actions change the members first
 * and then call one of these two. The normal path is a choice, handleActivatePressed(),
 * performActivation() and then OK, or a retry after an error.
 */
#include "features/local_camera/presentation/widgets/route_config_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/file_picker/presentation/widgets/file_selector_field.h"
#include "features/local_camera/data/services/route_config_assets.h"
#include "features/local_camera/di/route_config_providers.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_glyph_view.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

const QString kTag = QStringLiteral("RouteConfigDialog");
// Fixed text colour that does not follow the theme; the example label leaves it for the primary
// colour while its card is the chosen one.
const QColor kInk(0x22, 0x4E, 0x73);
constexpr int kDialogWidth = 560;

// Plain text format keeps file paths and error messages literal even if they contain markup. The
// colour sits in the label's own style sheet, so a later setStyleSheet() replaces it whole and
// must repeat the transparent background.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name, int pixelSize, int weight) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(kInk.name()));
    return l;
}

// The fallback is static because a reference to it is handed out; it serves widgets for which no
// theme provider is found.
const ThemeColors& themeOf(const QWidget* w) {
    static const ThemeColors fallback = ThemeColors{};
    const ThemeProvider* provider = ThemeProvider::of(w);
    return provider ? provider->currentTheme() : fallback;
}

// Drops the route's result, so callers learn only that the dialog has closed. The task is taken by
// value so that the coroutine frame owns it while waiting.
QCoro::Task<> awaitRoute(QCoro::Task<QVariant> route) { co_await std::move(route); }

// An already completed task: awaiting show() continues at once when there was no navigator to push
// to.
QCoro::Task<> finished() { co_return; }

// Pushes the dialog onto context's navigator; the task completes when the route is removed.
std::optional<QCoro::Task<QVariant>> pushDialog(RouteConfigDialog* dialog, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Nothing has taken ownership of the dialog yet, so it is deleted here. After an empty result
    // the caller's raw pointer is dangling.
    if (!navigator) {
        delete dialog;
        return std::nullopt;
    }
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // The callback is stored with the route and may be asked after the dialog is gone; a null
    // guard then answers that closing is allowed.
    QPointer<RouteConfigDialog> guard(dialog);
    // During activation neither Escape nor anything else may drop the dialog: the SDK call's
    // outcome must be shown.
    options.mayClose = [guard] { return !guard || guard->mayClose(); };
    return navigator->push(dialog, options);
}

}  // namespace

RouteConfigDialog::RouteConfigDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent),
      container_(container),
      setYamlRoutesUseCase_(container.read(setYamlRoutesUseCaseProvider)),
      assets_(container.read(routeConfigAssetsProvider)) {
    setObjectName(QStringLiteral("routeConfigDialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFixedWidth(kDialogWidth);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    mainView_ = buildMainView();
    stack_->addWidget(mainView_);
    confirmationView_ = new QWidget(this);
    confirmationView_->setObjectName(QStringLiteral("routeConfigConfirmationView"));
    // Left empty on purpose: rebuildConfirmation() fills this layout and casts it back to
    // QVBoxLayout, so its type must not change alone.
    new QVBoxLayout(confirmationView_);
    stack_->addWidget(confirmationView_);
    stack_->setCurrentWidget(mainView_);
    // The cards, the drop-down and the file field were given their colours when built, so a theme
    // change has to push them again; update() repaints the frame around them.
    bindTheme(this, [this](const ThemeColors&) {
        refreshMainView();
        update();
    });
    refreshMainView();
    // Listed after the first frame, so the drop-down shows its loading look meanwhile.
    QTimer::singleShot(0, this, [this] { loadAvailableYamlFiles(); });
}

RouteConfigDialog::~RouteConfigDialog() = default;

QCoro::Task<> RouteConfigDialog::show(ProviderContainer& container, QWidget* context) {
    auto pushed = pushDialog(new RouteConfigDialog(container), context);
    if (!pushed) return finished();
    return awaitRoute(std::move(*pushed));
}

RouteConfigDialog* RouteConfigDialog::open(ProviderContainer& container, QWidget* context) {
    auto* dialog = new RouteConfigDialog(container);
    // Turns null if the dialog is destroyed during the push, so the caller gets either a live
    // dialog or nullptr.
    QPointer<RouteConfigDialog> guard(dialog);
    auto pushed = pushDialog(dialog, context);
    return pushed ? guard.data() : nullptr;
}

// A failed listing looks to the user like an empty one: the hint reads "No YAML files found" and
// the drop-down is disabled. Only the log tells the two apart. The loading flag is cleared on both
// paths, as otherwise the loading look would stay.
void RouteConfigDialog::loadAvailableYamlFiles() {
    try {
        availableYamlFiles_ = assets_.listFileNames();
        devLogInfo(QStringLiteral("Found %1 route config files").arg(availableYamlFiles_.size()), kTag);
    } catch (const std::exception& e) {
        availableYamlFiles_.clear();
        devLogError(QStringLiteral("Failed to load YAML files: ") + errorText(e), kTag);
    }
    isLoadingYamlFiles_ = false;
    refreshMainView();
}

QString RouteConfigDialog::yamlDropdownHintText() const {
    // Tested before the list, because the list is also empty while loading and would otherwise
    // read as "No YAML files found".
    if (isLoadingYamlFiles_) return QStringLiteral("Loading route configs");
    if (!availableYamlFiles_.isEmpty()) return QStringLiteral("Select route config file");
    return QStringLiteral("No YAML files found");
}

// The choice is kept by name and its index looked up on demand, so it stays right if the list
// changes. With a.yaml and b.yaml listed and b.yaml chosen the answer is 1; a name no longer
// listed gives none.
std::optional<int> RouteConfigDialog::selectedYamlFileIndex() const {
    if (!selectedYamlFile_) return std::nullopt;
    const qsizetype i = availableYamlFiles_.indexOf(*selectedYamlFile_);
    if (i < 0) return std::nullopt;
    return int(i);
}

// Each mode looks only at its own choice, and switching modes clears neither. With an example
// chosen but no custom path, changing to the custom mode blocks activation and changing back
// allows it again.
bool RouteConfigDialog::canActivate() const {
    return mode_ == RouteConfigMode::defaultConfig ? selectedYamlFile_.has_value()
                                                   : customYamlPath_.has_value();
}

void RouteConfigDialog::selectMode(RouteConfigMode mode) {
    mode_ = mode;
    refreshMainView();
}

void RouteConfigDialog::onYamlFileChanged(int index) {
    // Drops a selection that arrives in custom mode or does not fit the list: with two files only
    // 0 and 1 pass, and -1 or 2 leave the earlier choice alone.
    if (mode_ != RouteConfigMode::defaultConfig || index < 0 || index >= availableYamlFiles_.size()) return;
    selectedYamlFile_ = availableYamlFiles_.at(index);
    refreshMainView();
}

void RouteConfigDialog::setCustomYamlPath(std::optional<QString> path) {
    // An empty path counts as no file, which lets canActivate() test has_value() alone.
    if (path && path->isEmpty()) path.reset();
    customYamlPath_ = std::move(path);
    refreshMainView();
}

void RouteConfigDialog::handleActivatePressed() {
    if (!canActivate()) return;
    showConfirmation_ = true;
    // Clears the outcome of an earlier attempt: after an error and Cancel, progress_ still holds
    // the error, and the next Activate must start with the question again. The rebuild comes
    // before the switch of views, so the old content does not reappear.
    progress_ = RouteConfigProgressViewModel::initial();
    rebuildConfirmation();
    stack_->setCurrentWidget(confirmationView_);
    // The confirmation view has a thin border; the main view the accent outline.
    setOutline(QColor(0xC8, 0xD3, 0xDC), 1.0);
}

void RouteConfigDialog::handleCancelConfirmation() {
    // Going back while the call runs would hide its outcome, which is shown only in the
    // confirmation view. The choices in the main view survive a cancel.
    if (progress_.status == RouteConfigProgressStatus::activating) return;
    showConfirmation_ = false;
    stack_->setCurrentWidget(mainView_);
    refreshMainView();
    setOutline(std::nullopt);
}

void RouteConfigDialog::closeDialog() {
    // Does nothing when the dialog is not on a route or the route is no longer open, so a second
    // press cannot pop it twice.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

// Runs one activation and turns its outcome into progress_. The members are read only up to the
// co_await; after it the dialog may have been destroyed, so the code works with locals until self
// has been checked. Keep that order when adding code after the wait.
QCoro::Task<> RouteConfigDialog::performActivation() {
    // Prevents a second activation from starting while the first is still waiting.
    if (progress_.status == RouteConfigProgressStatus::activating) co_return;
    QPointer<RouteConfigDialog> self(this);
    progress_ = RouteConfigProgressViewModel::activating();
    rebuildConfirmation();

    // The use case lives for the whole run: the call may go on after the dialog has gone.
    SetYamlRoutesUseCase& useCase = setYamlRoutesUseCase_;
    // Carries the error text out of the try block, so a failed extraction and a failed activation
    // share one path below.
    std::optional<QString> failure;
    try {
        QString target;
        if (mode_ == RouteConfigMode::defaultConfig && selectedYamlFile_) {
            // The prefixed path is only for the log; extract() is given the bare file name and
            // answers the path that the use case receives.
            const QString assetPath =
                QString::fromLatin1(RouteConfigAssets::kAssetPrefix) + *selectedYamlFile_;
            devLogInfo(QStringLiteral("Extracting route config from assets: ") + assetPath, kTag);
            target = assets_.extract(*selectedYamlFile_);
            devLogInfo(QStringLiteral("Route config extracted to: ") + target, kTag);
        } else if (mode_ == RouteConfigMode::customConfig && customYamlPath_) {
            devLogInfo(QStringLiteral("Using custom route config: ") + *customYamlPath_, kTag);
            target = *customYamlPath_;
        } else {
            // The Activate button does not lead here without a file, as handleActivatePressed()
            // checks canActivate(); a direct call of this public method can.
            throw StateError(QStringLiteral("No route config file selected"));
        }
        devLogInfo(QStringLiteral("Activating route config: ") + target, kTag);
        auto activation = useCase(target);
        co_await std::move(activation);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        // Logged before the check of self, so a failure leaves a trace even when no dialog is left
        // to show it.
        devLogError(QStringLiteral("Error activating route config: ") + *failure, kTag);
        if (!self) co_return;
        progress_ = RouteConfigProgressViewModel::error(*failure);
    } else {
        if (!self) co_return;
        progress_ = RouteConfigProgressViewModel::success();
        devLogInfo(QStringLiteral("Route config activated successfully"), kTag);
    }
    // progress_ must be set before this, since the view is built from it. The status has now left
    // activating, so mayClose() allows Escape again.
    rebuildConfirmation();
}

// Called once, from the constructor. The values given to the widgets here are only starting
// points; refreshMainView() replaces them from the dialog's state, and the callbacks lead back to
// the public action methods.
QWidget* RouteConfigDialog::buildMainView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("routeConfigMainView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 18, 18, 22);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        plainLabel(QStringLiteral("Load Route Config YAML"), view, "routeConfigTitle", 20, 700), 1);
    ButtonIconActionOptions closeOptions;
    closeOptions.iconSize = 22;
    closeOptions.isBackgroundTransparent = true;
    closeOptions.width = 32;
    closeOptions.iconColor = kInk;
    auto* closeButton = ButtonFactory::createIconActionButton(
        QStringLiteral("close"), [this] { closeDialog(); }, closeOptions, view);
    closeButton->setObjectName(QStringLiteral("routeConfigCloseButton"));
    titleRow->addWidget(closeButton, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    auto* explanation = plainLabel(
        QStringLiteral(
            "Load a route configuration file (YAML) to set up camera media links automatically. This "
            "allows the system to enable the correct MIPI or GMSL camera connections. "),
        view, "routeConfigExplanation", 14, 400);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    const ThemeColors& colors = themeOf(this);
    // Kept as a member because refreshMainView() recolours it when the mode changes.
    exampleLabel_ =
        plainLabel(QStringLiteral("Example Route Config:"), view, "routeConfigExampleLabel", 15, 600);
    dropdown_ = new ThemedDropdown(DropdownConfig{}, [this](int index) { onYamlFileChanged(index); });
    dropdown_->setObjectName(QStringLiteral("routeConfigExampleDropdown"));
    // Both cards receive the same mode_ as group value and differ in their own value, so just the
    // matching one shows as chosen.
    exampleCard_ = new RadioOptionCard<RouteConfigMode>(
        exampleLabel_, RouteConfigMode::defaultConfig, mode_,
        [this](const RouteConfigMode& m) { selectMode(m); }, colors, dropdown_, view);
    exampleCard_->setObjectName(QStringLiteral("routeConfigExampleCard"));
    column->addWidget(exampleCard_);

    auto* customLabel =
        plainLabel(QStringLiteral("Custom Route Config:"), view, "routeConfigCustomLabel", 15, 600);
    FileSelectorFieldParams fieldParams;
    fieldParams.onChanged = [this](std::optional<QString> path) { setCustomYamlPath(std::move(path)); };
    fieldParams.enabled = false;
    fieldParams.colors = colors;
    fieldParams.placeholder = QStringLiteral("No file selected");
    fieldParams.allowedExtensions = {QStringLiteral("yaml"), QStringLiteral("yml")};
    fieldParams.dialogTitle = QStringLiteral("Select Custom Route Config (.yaml)");
    fileField_ = new FileSelectorField(container_, fieldParams);
    fileField_->setObjectName(QStringLiteral("routeConfigCustomField"));
    customCard_ = new RadioOptionCard<RouteConfigMode>(
        customLabel, RouteConfigMode::customConfig, mode_,
        [this](const RouteConfigMode& m) { selectMode(m); }, colors, fileField_, view);
    customCard_->setObjectName(QStringLiteral("routeConfigCustomCard"));
    column->addWidget(customCard_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Created without an action; refreshMainView() supplies one once a file is chosen.
    activate_ = ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("Activate"), view);
    activate_->setObjectName(QStringLiteral("routeConfigActivateButton"));
    actions->addWidget(activate_);
    column->addLayout(actions);
    return view;
}

// Pushes the whole state into the main view. selectMode(), onYamlFileChanged(),
// setCustomYamlPath() and the listing all end here, so a new piece of state needs its widget
// update only in this method.
void RouteConfigDialog::refreshMainView() {
    // buildMainView() creates all these widgets together, so one null check stands for the rest.
    if (!exampleCard_) return;
    const ThemeColors& colors = themeOf(this);
    exampleCard_->setColors(colors);
    customCard_->setColors(colors);
    exampleCard_->setGroupValue(mode_);
    customCard_->setGroupValue(mode_);
    const QColor labelColor = mode_ == RouteConfigMode::defaultConfig ? colors.primaryColor : kInk;
    exampleLabel_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(labelColor.name()));

    DropdownConfig config;
    config.items = availableYamlFiles_;
    config.selectedIndex = selectedYamlFileIndex();
    config.hintText = yamlDropdownHintText();
    config.isLoading = isLoadingYamlFiles_;
    // Disabled in custom mode, or once loading has ended with nothing to choose. In the default
    // mode an empty list that is still loading stays enabled with the loading look; the same empty
    // list after loading is disabled.
    config.isDisabled =
        mode_ != RouteConfigMode::defaultConfig || (!isLoadingYamlFiles_ && availableYamlFiles_.isEmpty());
    // A refresh caused by something else, such as a new custom path, leaves an unchanged drop-down
    // alone.
    if (!(config == dropdown_->config())) dropdown_->setConfig(config);

    // Starts from the field's current parameters, so the callback, placeholder and allowed
    // extensions set in buildMainView() are kept.
    FileSelectorFieldParams fieldParams = fileField_->params();
    fieldParams.value = customYamlPath_;
    fieldParams.enabled = mode_ == RouteConfigMode::customConfig;
    fieldParams.colors = colors;
    fileField_->setParams(fieldParams);

    ThemedTextButtonParams p = activate_->params();
    // The button carries a handler only while the current mode has a file; otherwise a press has
    // nothing to run.
    p.onPressed = canActivate() ? std::function<void()>([this] { handleActivatePressed(); }) : nullptr;
    activate_->setParams(p);
}

// Empties the confirmation view and builds it again for the current status. The view widget itself
// stays, so its place in the stack does not change.
void RouteConfigDialog::rebuildConfirmation() {
    auto* column = static_cast<QVBoxLayout*>(confirmationView_->layout());
    // takeAt() hands over the layout item but not its widget, which remains a child of the view;
    // both therefore have to be disposed of separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        // Hidden at once, deleted later: the pressed button may be the one being replaced.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // The button row is a nested layout whose buttons are children of the view, so deleting
        // the row alone would leave them on screen. Only one level of nesting is emptied here; a
        // deeper layout would need its own pass.
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete inner;
            }
        }
        // For the nested row the item is the layout object itself, so this deletes the row, and it
        // must come after the row has been emptied.
        delete item;
    }
    column->setContentsMargins(28, 26, 28, 24);
    column->setSpacing(14);
    const ThemeColors& colors = themeOf(this);
    QWidget* view = confirmationView_;

    // Chooses the picture for the status; a second switch further down chooses the buttons, so a
    // new status needs a case in both.
    switch (progress_.status) {
        case RouteConfigProgressStatus::initial:
            column->addWidget(new KitGlyphView(QStringLiteral("warning"), colors.accentColor, 48, view), 0,
                              Qt::AlignHCenter);
            break;
        case RouteConfigProgressStatus::activating: {
            auto* spinner = new BusySpinner(44, view);
            spinner->setObjectName(QStringLiteral("routeConfigSpinner"));
            spinner->setColor(colors.accentColor);
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            break;
        }
        case RouteConfigProgressStatus::success:
            column->addWidget(
                new KitGlyphView(QStringLiteral("check_circle"), QColor(0x2E, 0x9D, 0x5B), 48, view), 0,
                Qt::AlignHCenter);
            break;
        case RouteConfigProgressStatus::error:
            column->addWidget(
                new KitGlyphView(QStringLiteral("error_outline"), QColor(0xD9, 0x53, 0x4F), 48, view), 0,
                Qt::AlignHCenter);
            break;
    }
    auto* title = plainLabel(progress_.title, view, "routeConfigProgressTitle", 20, 700);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* message = plainLabel(progress_.message, view, "routeConfigProgressMessage", 14, 400);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);

    // The row is filled now but joins the column only at the end, which places the error text,
    // added in between, above the buttons. The stretches on both sides centre them.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto addButton = [&](const QString& text, const char* name, std::function<void()> action) {
        auto* b = ButtonFactory::createMediumThemedTextButton(std::move(action), text, view);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    switch (progress_.status) {
        case RouteConfigProgressStatus::initial:
            // The returned task is dropped; the coroutine runs on by itself and reports through
            // progress_ and the next rebuild.
            addButton(QStringLiteral("Yes, Activate Now!"), "routeConfigConfirmButton",
                      [this] { performActivation(); });
            addButton(QStringLiteral("Cancel"), "routeConfigCancelButton",
                      [this] { handleCancelConfirmation(); });
            break;
        case RouteConfigProgressStatus::activating:
            // No buttons while the call runs, in line with mayClose() and
            // handleCancelConfirmation(), which refuse at the same time.
            break;
        case RouteConfigProgressStatus::success:
            addButton(QStringLiteral("OK"), "routeConfigOkButton", [this] { closeDialog(); });
            break;
        case RouteConfigProgressStatus::error:
            if (progress_.errorMessage) {
                auto* error = plainLabel(*progress_.errorMessage, view, "routeConfigErrorText", 13, 400);
                error->setAlignment(Qt::AlignCenter);
                error->setWordWrap(true);
                // Lets the user select the error text with the mouse and copy it.
                error->setTextInteractionFlags(Qt::TextSelectableByMouse);
                // Replaces the ink colour set by plainLabel() with the red of the error glyph
                // above: D9, 53, 4F are the same three components.
                error->setStyleSheet(QStringLiteral("QLabel { color: #D9534F; background: transparent; }"));
                column->addWidget(error);
            }
            // Retries at once with the same mode and file, without asking again; an example file
            // is extracted anew.
            addButton(QStringLiteral("Try Again"), "routeConfigTryAgainButton",
                      [this] { performActivation(); });
            addButton(QStringLiteral("Cancel"), "routeConfigCancelButton",
                      [this] { handleCancelConfirmation(); });
            break;
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    update();
}

}  // namespace zv
