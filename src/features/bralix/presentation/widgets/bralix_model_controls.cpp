/*
 * Lets the user choose an AI model for one device and, in developer mode, gather files and upload
 * a new model. render() derives the whole display from three sources: the device entry, the upload
 * notifier's state and the developer mode setting; a change in any of them leads back to it. User
 * actions go the other way, to the notifiers or the apply callback. isBusy() ties the two paths
 * together, as it both disables controls and guards the model and file handlers. The two
 * coroutines may outlive the widget, so they check a QPointer after waiting before they touch it.
 */
#include "features/bralix/presentation/widgets/bralix_model_controls.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_model_upload_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_model_upload_notifier.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

const QColor kModelControlsInk(0x22, 0x22, 0x22);
const QColor kModelControlsWarning(0xC7, 0x7C, 0x02);
constexpr int kModelFileButtonWidth = 160;

// The switch has no default; the return after it covers a value that matches no enumerator.
QString modelSourceText(BralixModelSource source) {
    switch (source) {
        case BralixModelSource::demo:
            return QStringLiteral("Demo");
        case BralixModelSource::uploaded:
            return QStringLiteral("Uploaded");
        case BralixModelSource::other:
            return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

QLabel* modelControlsLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kModelControlsInk.name()));
    return label;
}

QIcon modelControlsIcon(const QString& glyph, const QString& svgName, const QColor& color) {
    return QIcon(KitIcon::pixmap(glyph, svgName, color, 18));
}

QString modelControlsButtonStyle() {
    return QStringLiteral(
               "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 6px;"
               " padding: 6px 10px; text-align: left; }"
               "QPushButton:hover { background: #fff3ec; }"
               "QPushButton:disabled { color: #9aa0a6; border-color: #c8ccd0; }")
        .arg(kModelControlsInk.name(), KitColors::accentOrange.name());
}

}  // namespace

// The two suffixes are independent and keep this order. A demo model "Gate" that is neither loaded
// nor loadable reads "[Demo] Gate - unsupported"; one that is loaded yet not loadable gets both.
QString bralixModelEntryText(const BralixModelRecord& model) {
    QString text = QStringLiteral("[") + modelSourceText(model.source) + QStringLiteral("] ") + model.name;
    if (model.loaded) text += QStringLiteral(" - loaded");
    if (!model.canLoad) text += QStringLiteral(" - unsupported");
    return text;
}

// Members are initialised in the order the header declares them. ip_ must stay ahead of device_,
// because it reads deviceState before that is moved from, and ahead of upload_, which is looked up
// by ip_. With no entry ip_ is empty, and onModelChosen() then refuses to act.
BralixModelControls::BralixModelControls(ProviderContainer& container, BralixDeviceStates::Entry deviceState,
                                         ApplyModel apply, QWidget* parent)
    : QWidget(parent),
      container_(container),
      ip_(deviceState ? deviceState->device.ip() : QString()),
      device_(std::move(deviceState)),
      apply_(std::move(apply)),
      upload_(bralixModelUploadProvider.watch(container, ip_)) {
    setObjectName(QStringLiteral("bralixModelControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* modelRow = new QHBoxLayout;
    modelRow->setSpacing(8);
    modelRow->addWidget(modelControlsLabel(QStringLiteral("AI Model:"), this));
    DropdownConfig modelConfig;
    modelConfig.width = 385;
    models_ = new ThemedDropdown(
        modelConfig, [this](int index) { onModelChosen(index); }, this);
    models_->setObjectName(QStringLiteral("bralixModelDropdown"));
    modelRow->addWidget(models_);
    modelRow->addStretch(1);
    column->addLayout(modelRow);

    uploadSection_ = new QWidget(this);
    uploadSection_->setObjectName(QStringLiteral("bralixModelUploadSection"));
    auto* uploadColumn = new QVBoxLayout(uploadSection_);
    uploadColumn->setContentsMargins(0, 0, 0, 0);
    uploadColumn->setSpacing(8);
    auto* uploadRow = new QHBoxLayout;
    uploadRow->setSpacing(8);
    uploadRow->addWidget(modelControlsLabel(QStringLiteral("Upload:"), uploadSection_));
    QStringList titles;
    // The titles keep the order of bralixModelUploadTemplates(), so the callback below can use the
    // chosen index directly on that list. render() selects by the enum's integer value, so the
    // list order and the enum values must agree.
    for (const BralixModelUploadTemplateInfo& info : bralixModelUploadTemplates()) titles << info.title;
    DropdownConfig templateConfig;
    templateConfig.items = titles;
    templateConfig.width = 280;
    templates_ = new ThemedDropdown(
        templateConfig,
        [this](int index) {
            const auto& all = bralixModelUploadTemplates();
            if (index >= 0 && index < all.size()) upload_->selectTemplate(all[index].value);
        },
        uploadSection_);
    templates_->setObjectName(QStringLiteral("bralixModelTemplateDropdown"));
    uploadRow->addWidget(templates_);
    uploadButton_ = new QPushButton(uploadSection_);
    uploadButton_->setObjectName(QStringLiteral("bralixModelUploadButton"));
    uploadButton_->setIcon(modelControlsIcon(QString(), QStringLiteral("upload_file"), kModelControlsInk));
    uploadButton_->setStyleSheet(modelControlsButtonStyle());
    // The click handler cannot wait for the coroutine, so the task is dropped on purpose; it keeps
    // running, and its progress shows through the upload state.
    connect(uploadButton_, &QPushButton::clicked, this, [this] { (void)pressUpload(); });
    uploadRow->addWidget(uploadButton_);
    uploadRow->addStretch(1);
    uploadColumn->addLayout(uploadRow);
    fileRow_ = new QWidget(uploadSection_);
    fileRow_->setObjectName(QStringLiteral("bralixModelFileRow"));
    auto* fileLayout = new QHBoxLayout(fileRow_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(8);
    // The stretch is the row's first item. renderFileButtons() inserts its buttons at 0, 1, 2 and
    // so on, which pushes the stretch to the end and keeps the buttons at the left.
    fileLayout->addStretch(1);
    uploadColumn->addWidget(fileRow_);
    missing_ = new QLabel(uploadSection_);
    missing_->setObjectName(QStringLiteral("bralixModelMissingFiles"));
    missing_->setTextFormat(Qt::PlainText);
    missing_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kModelControlsWarning.name()));
    uploadColumn->addWidget(missing_);
    column->addWidget(uploadSection_);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("bralixModelMessage"));
    // Camera and server texts are shown as they are.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kModelControlsInk.name()));
    column->addWidget(message_);

    // Both listeners lead to the same full render(). The direct call after them fills the widgets
    // for the first time and needs each of them to exist already.
    upload_->listen(this, [this](const auto&, const auto&) { render(); });
    container.read(bralixModelControlsDeveloperModeProvider).listen(this, [this](bool, bool) { render(); });
    render();
}

BralixModelControls::~BralixModelControls() = default;

// ip_ and upload_ stay as they were at construction, so the entry given here has to belong to the
// same device; another device needs a new widget.
void BralixModelControls::setDeviceState(BralixDeviceStates::Entry deviceState) {
    device_ = std::move(deviceState);
    render();
}

// Loading the model list, loading the selected model and uploading block each other. Without a
// device entry just the upload counts.
bool BralixModelControls::isBusy() const {
    const bool deviceBusy = device_ && (device_->isLoadingAiModels || device_->isLoadingSelectedAiModel);
    return deviceBusy || upload_->state().isUploading;
}

// The setting is read at each call and not stored, so a change to it counts from the next choice
// or finished upload.
bool BralixModelControls::loadOnStreaming() const {
    return container_.read(bralixLoadAiModelOnStreamingProvider).state();
}

void BralixModelControls::render() {
    const bool busy = isBusy();
    const BralixModelUploadState& upload = upload_->state();

    // Sorting works on a copy, so the entry keeps its own order. The sort is stable: models that
    // compare equal stay in the order they arrived and do not swap places between renders.
    // onModelChosen() relies on listed_ matching the items on show.
    listed_ = device_ ? device_->aiModels : QList<BralixModelRecord>{};
    std::stable_sort(listed_.begin(), listed_.end(),
                     [](const BralixModelRecord& a, const BralixModelRecord& b) {
                         return BralixModelRecordOrdering::compareForUi(a, b) < 0;
                     });
    // This config is built from scratch, so the width has to be repeated here, while the template
    // config further down starts from the one in use.
    DropdownConfig models;
    models.width = 385;
    for (int i = 0; i < listed_.size(); ++i) {
        models.items << bralixModelEntryText(listed_[i]);
        // The item stays visible but is marked as disabled; onModelChosen() checks canLoad once
        // more before it acts.
        if (!listed_[i].canLoad) models.disabledIndices.insert(i);
        if (device_ && device_->selectedAiModelId == listed_[i].id) models.selectedIndex = i;
    }
    const bool listLoading = device_ && device_->isLoadingAiModels;
    models.hintText = listLoading ? QStringLiteral("Loading models") : QStringLiteral("Select model");
    // An empty list sets isLoading too, even when no fetch is running; the hint then still reads
    // "Select model".
    models.isLoading = busy || listed_.isEmpty();
    // An unchanged config is not set again, so renders caused by something else leave this
    // drop-down alone.
    if (!(models == models_->config())) models_->setConfig(models);

    const bool developer = container_.read(bralixModelControlsDeveloperModeProvider).state();
    uploadSection_->setVisible(developer);
    DropdownConfig templates = templates_->config();
    templates.selectedIndex = static_cast<int>(upload.modelTemplate);
    templates.isLoading = busy;
    if (!(templates == templates_->config())) templates_->setConfig(templates);

    const QList<BralixModelUploadRequiredFile> missing = upload.missingRequiredFiles();
    uploadButton_->setText(upload.isUploading ? QStringLiteral("Uploading...") : QStringLiteral("Upload"));
    // Upload needs all required files and an idle panel. After the last missing file is chosen,
    // the resulting render() enables the button.
    uploadButton_->setEnabled(missing.isEmpty() && !busy);
    renderFileButtons();
    missing_->setVisible(!missing.isEmpty());
    missing_->setText(missing.isEmpty() ? QString() : bralixMissingFilesText(missing));

    // A message from the upload takes precedence over the device's; the latter is used when the
    // upload has none. Text made up of just spaces hides the line instead of leaving an empty one.
    std::optional<QString> message = upload.message;
    if (!message && device_) message = device_->aiModelMessage;
    const bool showMessage = message && !message->trimmed().isEmpty();
    message_->setVisible(showMessage);
    message_->setText(showMessage ? *message : QString());
}

// Buttons are rebuilt when the template changes; any other render just refreshes text, tooltip,
// icon and enabled state. This keeps a button alive while its own click is being handled, for
// instance when choosing a file leads to a render.
void BralixModelControls::renderFileButtons() {
    const BralixModelUploadState& upload = upload_->state();
    const auto& files = bralixModelUploadTemplateInfo(upload.modelTemplate).requiredFiles;
    // The cast relies on the constructor giving fileRow_ a QHBoxLayout; another layout type there
    // would make it invalid.
    auto* layout = static_cast<QHBoxLayout*>(fileRow_->layout());
    // fileButtonsTemplate_ starts at -1, which makes the first render build the buttons.
    if (fileButtonsTemplate_ != static_cast<int>(upload.modelTemplate)) {
        fileButtonsTemplate_ = static_cast<int>(upload.modelTemplate);
        // A button may be the sender of the click that got here: it goes after the event.
        for (QPushButton* button : std::as_const(fileButtons_)) {
            layout->removeWidget(button);
            button->hide();
            button->deleteLater();
        }
        fileButtons_.clear();
        for (int i = 0; i < files.size(); ++i) {
            auto* button = new QPushButton(fileRow_);
            button->setObjectName(QStringLiteral("bralixModelFileButton_") + files[i].key);
            button->setFixedWidth(kModelFileButtonWidth);
            button->setStyleSheet(modelControlsButtonStyle());
            // The click captures a position, not a file. pickFile() looks it up in the current
            // template's list, which fits because a template change replaces the buttons.
            connect(button, &QPushButton::clicked, this, [this, i] { (void)pickFile(i); });
            layout->insertWidget(i, button);
            fileButtons_.append(button);
        }
    }
    const bool busy = isBusy();
    for (int i = 0; i < files.size() && i < fileButtons_.size(); ++i) {
        QPushButton* button = fileButtons_[i];
        const std::optional<QString> chosen = upload.selectedFileName(files[i].key);
        // The text gets 160 - 48 = 112 pixels. Cutting in the middle keeps both the start of a
        // file name and its extension readable, and the tooltip carries the full path.
        button->setText(button->fontMetrics().elidedText(chosen.value_or(files[i].label), Qt::ElideMiddle,
                                                         kModelFileButtonWidth - 48));
        button->setToolTip(chosen ? upload.selectedFilePaths.value(files[i].key) : files[i].label);
        button->setIcon(chosen
                            ? modelControlsIcon(QStringLiteral("check"), QString(), KitColors::accentOrange)
                            : modelControlsIcon(QString(), QStringLiteral("attach_file"), kModelControlsInk));
        button->setEnabled(!busy);
    }
}

// The checks come before any state changes, as a choice can arrive after the panel became busy or
// the list shrank. The record is copied, so a render() that refills listed_ during selectAiModel()
// cannot leave it dangling.
void BralixModelControls::onModelChosen(int index) {
    if (isBusy() || index < 0 || index >= listed_.size() || ip_.isEmpty()) return;
    const BralixModelRecord chosen = listed_[index];
    if (!chosen.canLoad) return;
    container_.read(bralixProvider).selectAiModel(ip_, chosen.id);
    // Selecting only records the choice; applying it right away depends on the setting. apply_ may
    // be empty, and calling an empty std::function would throw.
    if (loadOnStreaming() && apply_) (void)apply_(ip_);
}

QCoro::Task<void> BralixModelControls::pickFile(int index) {
    const auto& files = bralixModelUploadTemplateInfo(upload_->state().modelTemplate).requiredFiles;
    if (index < 0 || index >= files.size() || isBusy()) co_return;
    // The file is copied before the wait, since the template may change while the picker is open;
    // the path is then stored for the file the user was asked for.
    const BralixModelUploadRequiredFile file = files[index];
    QPointer<BralixModelControls> self(this);
    const BralixModelFilePicker& picker = container_.read(bralixModelFilePickerProvider);
    const QStringList extensions{file.extension};
    const QString title = QStringLiteral("Select ") + file.label;
    auto picking = picker.pick(this, extensions, title);
    const std::optional<QString> path = co_await std::move(picking);
    // self is null if the panel was destroyed during the wait, so it is tested first. No path or
    // an empty one leaves an earlier choice in place.
    if (!self || !path || path->isEmpty()) co_return;
    self->upload_->selectFile(file, *path);
}

QCoro::Task<void> BralixModelControls::pressUpload() {
    QPointer<BralixModelControls> self(this);
    // Not kept alive here: a panel closed meanwhile releases its upload state.
    auto uploading = upload_->upload();
    const std::optional<BralixModelRecord> stored = co_await std::move(uploading);
    // No stored record means there is nothing to apply. The test of self has to precede the calls
    // through it, because the panel may have closed during the upload.
    if (!stored || !self || !self->loadOnStreaming() || !self->apply_) co_return;
    // The callback and the address are copied into the coroutine's frame. If the callback is a
    // lambda that is itself a coroutine, its captures live in the function object, which must
    // therefore last until the wait ends, even if the panel and its apply_ are gone by then.
    const ApplyModel apply = self->apply_;
    const QString ip = self->ip_;
    auto applying = apply(ip);
    co_await std::move(applying);
}

}  // namespace zv
