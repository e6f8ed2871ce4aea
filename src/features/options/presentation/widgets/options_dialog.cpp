/*
 * Shows three drop-downs bound to a notifier's state and saves the choices on OK. The constructor
 * builds the widgets once; after that rebuild() copies the state into them, first directly and
 * then on each change the notifier reports. A selection goes to the notifier and does not touch
 * the widgets here, so the state is the one source of what is shown. show() pushes the dialog on
 * the root navigator, and runSave() closes it through the same route once a save has succeeded.
 */
#include "features/options/presentation/widgets/options_dialog.h"

#include <variant>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/options/presentation/providers/options_dialog_notifier.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

const QColor kOptionsLabelColor(0x22, 0x4E, 0x73);
const QColor kOptionsErrorColor(0xD3, 0x2F, 0x2F);

QLabel* optionsRowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitDialogFrame::font(17, 700));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kOptionsLabelColor.name()));
    // This width is also subtracted in optionsDropdownConfig(), so both numbers have to change
    // together.
    label->setFixedWidth(280);
    return label;
}

// Used for the load error and for the error below the rows. Plain text keeps markup characters in
// a message literal, and word wrap lets a long message grow downwards within the dialog's fixed
// width.
QLabel* optionsMessage(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(KitDialogFrame::font(15));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kOptionsErrorColor.name()));
    return label;
}

// One row's drop-down: the choices' display names, the current one selected.
template <class Choice>
DropdownConfig optionsDropdownConfig(const std::vector<Choice>& choices, Choice current, const QString& hint,
                                     bool saving, QString (*name)(Choice)) {
    DropdownConfig config;
    for (int i = 0; i < int(choices.size()); ++i) {
        config.items << name(choices[size_t(i)]);
        // The index refers to the position in choices, and the selection handlers look it up in
        // the same list. When current is not among the choices, selectedIndex keeps the default of
        // DropdownConfig.
        if (choices[size_t(i)] == current) config.selectedIndex = i;
    }
    config.hintText = hint;
    config.isDisabled = saving;
    config.itemHeight = 45;
    config.maxMenuHeight = 200;
    // The row's label takes 280 and the gap beside it 8, which leaves 570 - 280 - 8 = 282 for the
    // drop-down.
    config.width = OptionsDialog::kContentWidth - 280 - 8;
    return config;
}

// The order here is the order in the menu. Items can be moved freely because the handler maps the
// chosen index back through this same vector.
const std::vector<SavedImageFormat> kOptionsImageFormats{SavedImageFormat::bmp, SavedImageFormat::png,
                                                         SavedImageFormat::jpg, SavedImageFormat::raw};
const std::vector<VideoEncodeType> kOptionsVideoCodecs{VideoEncodeType::ffv1, VideoEncodeType::h264};

// This and the next function have the exact signature that the name parameter of
// optionsDropdownConfig() asks for.
QString optionsImageFormatName(SavedImageFormat format) { return displayName(format); }
QString optionsVideoCodecName(VideoEncodeType type) { return displayName(type); }

// Waits for the route and discards its result, so callers get a plain completion. The task is
// taken by value and therefore lives in the coroutine frame until the route ends.
QCoro::Task<void> optionsDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

// A task that is already complete, for the case that no navigator was found.
QCoro::Task<void> optionsDialogNotShown() { co_return; }

}  // namespace

OptionsDialog::OptionsDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent), notifier_(optionsDialogProvider.watch(container, std::monostate{})) {
    setObjectName(QStringLiteral("optionsDialog"));
    // The two 33s are the left and right margins of the column below: 570 + 33 + 33 = 636 in
    // total.
    setFixedWidth(kContentWidth + 33 + 33);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(33, 26, 33, 30);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    title_ = new QLabel(QStringLiteral("Options"), this);
    title_->setObjectName(QStringLiteral("optionsTitle"));
    title_->setFont(KitDialogFrame::font(24, 700));
    titleRow->addWidget(title_, 1);
    close_ = kitDialogPrimaryCloseButton([this] { closeDialog(); }, this);
    close_->setObjectName(QStringLiteral("optionsCloseButton"));
    titleRow->addWidget(close_, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(26);

    // The spinner, the load error and rows_ share one column and take turns; rebuild() decides
    // which of them is visible.
    spinner_ = new BusySpinner(36, this);
    spinner_->setObjectName(QStringLiteral("optionsSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    loadError_ = optionsMessage(QStringLiteral("optionsLoadError"), this);
    loadError_->setContentsMargins(0, 16, 0, 16);
    column->addWidget(loadError_);

    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(20);
    // Captures by reference, which is fine because it runs only inside this constructor. The
    // drop-downs start with an empty config and get their items from rebuild() once the options
    // are ready.
    const auto addRow = [&](const QString& label, const QString& objectName,
                            ThemedDropdown::OnChanged onChanged) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(optionsRowLabel(label, rows_));
        auto* dropdown = new ThemedDropdown(DropdownConfig{}, std::move(onChanged), rows_);
        dropdown->setObjectName(objectName);
        row->addWidget(dropdown, 1);
        rows->addLayout(row);
        return dropdown;
    };
    streamFormat_ = addRow(QStringLiteral("Preferred Stream Format:"),
                           QStringLiteral("optionsStreamFormatDropdown"), [this](int index) {
                               const auto& formats = preferredStreamFormatMembers();
                               // The index is checked before the lookup, so a value outside the
                               // list, such as -1, selects nothing. The other two handlers do the
                               // same.
                               if (index >= 0 && index < int(formats.size()))
                                   notifier_->selectPreferredStreamFormat(formats[size_t(index)]);
                           });
    imageFormat_ = addRow(QStringLiteral("Saved Image Format:"), QStringLiteral("optionsImageFormatDropdown"),
                          [this](int index) {
                              if (index >= 0 && index < int(kOptionsImageFormats.size()))
                                  notifier_->selectImageFormat(kOptionsImageFormats[size_t(index)]);
                          });
    videoCodec_ = addRow(QStringLiteral("Video Codec:"), QStringLiteral("optionsVideoCodecDropdown"),
                         [this](int index) {
                             if (index >= 0 && index < int(kOptionsVideoCodecs.size()))
                                 notifier_->selectVideoEncodeType(kOptionsVideoCodecs[size_t(index)]);
                         });
    error_ = optionsMessage(QStringLiteral("optionsError"), rows_);
    rows->addWidget(error_);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Created without a handler; rebuild() installs one when the options are ready and no save is
    // running.
    ok_ = ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("OK"), rows_);
    ok_->setObjectName(QStringLiteral("optionsOkButton"));
    actions->addWidget(ok_);
    rows->addLayout(actions);
    column->addWidget(rows_);

    bindTheme(this, [this](const ThemeColors& theme) {
        title_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryColor.name()));
    });
    // The explicit rebuild() after this call shows the present state at once instead of waiting
    // for the first change.
    notifier_->listen(this, [this](const auto&, const auto&) { rebuild(); });
    rebuild();
}

OptionsDialog::~OptionsDialog() = default;

QCoro::Task<void> OptionsDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Checked before the dialog is created, so without a navigator there is no widget to clean up
    // and the caller gets a finished task.
    if (!navigator) return optionsDialogNotShown();
    auto* dialog = new OptionsDialog(container);
    RouteOptions options;
    // A stray click would drop the unsaved choices: only the close button and Escape close it.
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // A running save finishes in the dialog, which shows how it went.
    QPointer<OptionsDialog> guard(dialog);
    // The QPointer turns null when the dialog is destroyed, so the check can still be called then
    // and simply allows closing.
    options.mayClose = [guard] { return !guard || !guard->notifier().state().isSaving; };
    auto closed = navigator->push(dialog, options);
    return optionsDialogClosed(std::move(closed));
}

void OptionsDialog::rebuild() {
    const OptionsDialogViewModel& model = notifier_->state();
    // Exactly one of the three parts is visible in any state: rows_ when ready, otherwise the
    // spinner while loading and the load error when not. A reload with options already present
    // keeps the rows on screen.
    spinner_->setVisible(model.isLoading && !model.isReady);
    loadError_->setVisible(!model.isLoading && !model.isReady);
    loadError_->setText(model.errorMessage.value_or(QStringLiteral("Unable to load options.")));
    rows_->setVisible(model.isReady);
    // Until the options are ready the model's choices are not shown, so the drop-downs and the OK
    // button are left as they are.
    if (!model.isReady) return;

    // Each drop-down gets a complete new config, which also locks all three while a save runs.
    streamFormat_->setConfig(optionsDropdownConfig(
        preferredStreamFormatMembers(), model.preferredStreamFormat,
        QStringLiteral("Select preferred stream format"), model.isSaving, &preferredStreamFormatDisplayName));
    imageFormat_->setConfig(optionsDropdownConfig(kOptionsImageFormats, model.imageFormat,
                                                  QStringLiteral("Select image format"), model.isSaving,
                                                  &optionsImageFormatName));
    videoCodec_->setConfig(optionsDropdownConfig(kOptionsVideoCodecs, model.videoEncodeType,
                                                 QStringLiteral("Select video encoding type"), model.isSaving,
                                                 &optionsVideoCodecName));
    error_->setVisible(model.errorMessage.has_value());
    error_->setText(model.errorMessage.value_or(QString()));

    // Starting from the button's present parameters keeps everything but the text and the handler
    // unchanged.
    ThemedTextButtonParams params = ok_->params();
    params.text = model.isSaving ? QStringLiteral("Saving...") : QStringLiteral("OK");
    if (model.isSaving) {
        // An empty handler means that a second press during a save cannot start another one.
        params.onPressed = {};
    } else {
        params.onPressed = [this] { handleOk(); };
    }
    ok_->setParams(std::move(params));
}

// Nobody awaits the task; the coroutine carries on by itself and holds only a guarded pointer to
// the dialog.
void OptionsDialog::handleOk() { (void)runSave(QPointer<OptionsDialog>(this)); }

// Static, with the guarded pointer as a parameter, because the dialog may be destroyed while the
// save is awaited. A member coroutine would resume with a dangling this.
QCoro::Task<void> OptionsDialog::runSave(QPointer<OptionsDialog> self) {
    auto saving = self->notifier_->save();
    const bool saved = co_await std::move(saving);
    // The pointer has to be tested first, since isShown() needs a living dialog. A failed save
    // leaves the dialog open with the choices still in it, and a route that has closed in the
    // meantime is not popped again.
    if (!self || !saved || !self->isShown()) co_return;
    self->closeDialog();
}

bool OptionsDialog::isShown() const {
    const NavigatorRoute* route = NavigatorRoute::of(this);
    return route && route->isOpen();
}

// Does nothing without an open route, so a repeated call cannot pop a route twice.
void OptionsDialog::closeDialog() {
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

}  // namespace zv
