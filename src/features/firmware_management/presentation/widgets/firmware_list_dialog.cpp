/*
 * Shows the available versions of one firmware kind and leads from there to a saved copy or an
 * update. The notifier holds the list state; each change runs render, which turns it into a view
 * model and rebuilds the content area only if that model differs. A click on a version goes to the
 * notifier and comes back as a new render, so the widgets keep no selection of their own. Saving
 * and updating are coroutines that wait on other dialogs or a download, so they hold a QPointer
 * and check it after each wait before touching the dialog.
 */
#include "features/firmware_management/presentation/widgets/firmware_list_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/platform/app_directories.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/firmware_management/presentation/widgets/firmware_update_dialog.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

// Fixes the text role and the size of 15 for the body labels here, so that they differ only in
// weight.
QLabel* plain(const QString& text, QWidget* parent, int weight = 400) {
    return kitDialogLabel(text, KitDialogTextRole::text, 15, weight, parent);
}

// A coroutine of its own, with its arguments taken by value: they live in the coroutine frame and
// stay valid while the picker is open, whatever happens to the caller's copies or to the lambda
// that started it.
QCoro::Task<std::optional<QString>> pickSavePath(ProviderContainer* container, QWidget* context,
                                                 QStringList extensions, QString folder, QString name) {
    auto task = FilePickerDialogFactory::showSaveFilePicker(*container, context, extensions, folder, name);
    std::optional<QString> path = co_await std::move(task);
    co_return path;
}

}  // namespace

// The notifier is watched with the member params_, because the parameter of the same purpose has
// already been moved from. The widgets must all exist before the first render at the end, which
// writes to title_ and body_ and looks up the update button by its object name.
FirmwareListDialog::FirmwareListDialog(ProviderContainer& container, FirmwareListDialogParams params,
                                       std::optional<QString> currentUvcVersion, QWidget* parent)
    : KitDialogFrame(parent),
      container_(container),
      params_(std::move(params)),
      currentUvcVersion_(std::move(currentUvcVersion)),
      notifier_(firmwareListDialogNotifierProvider.watch(container, params_)) {
    setObjectName(QStringLiteral("firmwareListDialog"));
    // The same size as sizeHint reports; a change to one needs the other changed too.
    setFixedSize(886, 566);
    // The default chooser captures the container rather than the dialog. setSavePathChooser can
    // replace it before Save As is used.
    ProviderContainer* c = &container_;
    chooseSavePath_ = [c](QWidget* context, QStringList ext, QString folder, QString name) {
        return pickSavePath(c, context, std::move(ext), std::move(folder), std::move(name));
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight + 4, kMarginBottom);
    layout->addLayout(kitDialogTitleRow(
        QString(), QStringLiteral("firmwareListDialog"), [this] { emit closeRequested(); }, this, nullptr,
        &title_));
    // A lasting slot between title and buttons. render swaps the single content widget inside it,
    // so the rows around it keep their place.
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* custom = ButtonFactory::createThemedTextButton(
        [this] { customUpdate(); }, QStringLiteral("Custom Firmware Update"), {.height = 40, .width = 200});
    custom->setObjectName(QStringLiteral("firmwareCustomUpdateButton"));
    actions->addWidget(custom);
    // Created without an action; render supplies one once an artifact is selected.
    auto* update = ButtonFactory::createThemedTextButton({}, QStringLiteral("Update to This Version"),
                                                         {.height = 40, .width = 200});
    update->setObjectName(QStringLiteral("firmwareUpdateToVersionButton"));
    actions->addWidget(update);
    layout->addLayout(actions);

    // The accent and primary colours are written into style sheets while the columns are built, so
    // a theme change needs a full rebuild. Clearing rendered_ gets past the equality check in
    // render, which would otherwise see an unchanged view model and return.
    bindTheme(this, [this](const ThemeColors&) {
        rendered_ = false;
        render();
    });
    connect(notifier_.get(), &NotifierBase::changed, this, &FirmwareListDialog::render);
    render();
}

FirmwareListDialog::~FirmwareListDialog() = default;

// Returns null, with no dialog created, when no navigator is found for the context. Otherwise the
// dialog is already pushed when the pointer is returned.
FirmwareListDialog* FirmwareListDialog::open(ProviderContainer& container, QWidget* context,
                                             FirmwareListDialogParams params,
                                             std::optional<QString> currentUvcVersion) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto* dialog = new FirmwareListDialog(container, std::move(params), std::move(currentUvcVersion));
    RouteOptions options;
    options.dismissOnPressOutside = true;
    // Nobody waits for its result: the dialog acts by itself and only needs closing.
    (void)navigator->push(dialog, options);
    connect(dialog, &FirmwareListDialog::closeRequested, dialog, [dialog] {
        // The route is looked up when the request arrives, and popped only while still open, so a
        // second close request does nothing.
        if (auto* route = NavigatorRoute::of(dialog); route && route->isOpen())
            route->navigator()->pop(route);
    });
    return dialog;
}

// Rebuilds the content from the notifier's state, and is cheap to call when nothing visible has
// changed. rendered_ is needed beside the comparison because the first view model could equal the
// default-constructed one, which would leave the dialog empty.
void FirmwareListDialog::render() {
    const auto vm =
        FirmwareListDialogViewModel::fromState(params_.currentVersion, params_.kind, notifier_->state());
    if (rendered_ && vm == viewModel_) return;
    rendered_ = true;
    // Must be stored before the columns are built, since both builders read viewModel_ and not the
    // local copy.
    viewModel_ = vm;
    title_->setText(vm.title);
    if (auto* update = findChild<ThemedTextButton*>(QStringLiteral("firmwareUpdateToVersionButton"))) {
        // The parameters are copied, changed and set back, so the button's text and size stay as
        // they were.
        ThemedTextButtonParams p = update->params();
        p.onPressed = vm.selectedArtifact ? std::function<void()>([this] { updateToVersion(); }) : nullptr;
        update->setParams(p);
    }
    // Deletion is deferred because a click in the old list can lead through the notifier to this
    // call, while that list is still delivering its signal.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    auto* layout = new QHBoxLayout(content_);
    layout->setContentsMargins(0, 8, 0, 8);
    // The order sets the priority: loading hides an error, and an error hides the empty message.
    // The two columns are built only when there is at least one version row.
    if (vm.isLoading) {
        layout->addWidget(new BusySpinner(36, content_), 0, Qt::AlignCenter);
    } else if (vm.errorMessage) {
        auto* error = plain(*vm.errorMessage, content_);
        error->setObjectName(QStringLiteral("firmwareListError"));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        layout->addWidget(error);
    } else if (vm.versionRows.isEmpty()) {
        auto* none = plain(QStringLiteral("No firmware available"), content_);
        none->setObjectName(QStringLiteral("firmwareListEmpty"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
    } else {
        layout->addWidget(buildVersionColumn(), 1);
        layout->addSpacing(16);
        layout->addWidget(buildDetailColumn(), 2);
    }
    body_->addWidget(content_);
}

// Builds the list as a child of the current content_, so it is discarded with it on the next
// rebuild. Items are added in the order of versionRows, which lets a row number serve as an index
// into that list.
QWidget* FirmwareListDialog::buildVersionColumn() {
    const ThemeColors& colors = ThemeProvider::of(this)->currentTheme();
    auto* column = new QWidget(content_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plain(QStringLiteral(" Version:"), column, 600));
    auto* list = new QListWidget(column);
    list->setObjectName(QStringLiteral("firmwareVersionList"));
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; color: %2; }"
                       "QListWidget::item { padding: 8px; border-radius: 4px; }"
                       "QListWidget::item:hover, QListWidget::item:selected { background: %1; "
                       "color: white; font-weight: bold; }")
            .arg(colors.accentColor.name(), kKitDialogInk.name()));
    for (const FirmwareVersionRowViewModel& row : viewModel_.versionRows) {
        list->addItem(row.label);
        // The item just added is the last one, hence count minus one. Selecting it here does not
        // reach the handler below, because itemClicked reports mouse clicks and not changes made
        // by code.
        if (row.isSelected) list->setCurrentRow(list->count() - 1);
    }
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        const int index = list->row(item);
        // row gives -1 for an item that is not in the list, and the upper bound guards against a
        // view model with fewer rows than the widget.
        if (index < 0 || index >= viewModel_.versionRows.size()) return;
        notifier_->selectVersion(params_.camera, params_.includeBeta, params_.kind,
                                 viewModel_.versionRows[index].version);
    });
    layout->addWidget(list, 1);
    return column;
}

// Builds the right-hand side for the selected version. It runs again on each rebuild that has
// rows, and points saveProgress_ at the new label, so a running download writes its next
// percentage there.
QWidget* FirmwareListDialog::buildDetailColumn() {
    auto* column = new QWidget(content_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* date = plain(QStringLiteral("Release Date: ") + viewModel_.releaseDateText(), column);
    date->setObjectName(QStringLiteral("firmwareReleaseDate"));
    layout->addWidget(date);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(plain(QStringLiteral("Release Note:"), column));
    noteRow->addStretch(1);
    saveProgress_ = plain(QString(), column);
    saveProgress_->setObjectName(QStringLiteral("firmwareSaveAsProgress"));
    noteRow->addWidget(saveProgress_);
    if (viewModel_.canSaveAs()) {
        auto* link = new QPushButton(QStringLiteral("Save As"), column);
        link->setObjectName(QStringLiteral("firmwareSaveAsLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; }")
                .arg(ThemeProvider::of(this)->currentTheme().primaryColor.name()));
        // A rebuild during a download creates a new link, which has to start disabled like the one
        // it replaces.
        link->setEnabled(!saving_);
        connect(link, &QPushButton::clicked, this, [this] { saveAs(); });
        noteRow->addWidget(link);
    }
    layout->addLayout(noteRow);

    auto* scroll = new QScrollArea(column);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: #F3F5F7; border: 1px solid #D5DCE2; border-radius: 6px; }"));
    // Needs no parent here: the scroll area takes ownership in setWidget.
    auto* box = new QWidget;
    box->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* boxLayout = new QVBoxLayout(box);
    // Only the notes wait for the details; the date row and the version list stay visible and
    // usable meanwhile.
    if (viewModel_.isDetailLoading) {
        boxLayout->addWidget(new BusySpinner(28, box), 0, Qt::AlignCenter);
    } else {
        QString text;
        // An error wins over missing notes. Several notes are separated by a blank line, so "A"
        // and "B" become "A", an empty line, then "B".
        if (viewModel_.detailError) {
            text = *viewModel_.detailError;
        } else if (!viewModel_.selectedArtifact || viewModel_.selectedArtifact->releaseNotes.isEmpty()) {
            text = QStringLiteral("No release notes available.");
        } else {
            text = viewModel_.selectedArtifact->releaseNotes.join(QStringLiteral("\n\n"));
        }
        auto* notes = plain(text, box);
        notes->setObjectName(QStringLiteral("firmwareReleaseNotes"));
        notes->setWordWrap(true);
        notes->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        boxLayout->addWidget(notes);
    }
    boxLayout->addStretch(1);
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);
    return column;
}

// Asks for a path, downloads the selected artifact to it and reports the outcome by snackbar and
// saveFinished. Cancelling the picker ends it silently, without the signal.
QCoro::Task<void> FirmwareListDialog::saveAs() {
    if (!viewModel_.canSaveAs() || saving_) co_return;
    QPointer<FirmwareListDialog> self(this);
    // Copied because render may replace viewModel_ while the picker or the download is running;
    // the file saved is the one selected at the click.
    const FirmwareArtifact artifact = *viewModel_.selectedArtifact;
    const QString folder = AppDirectories::downloadsWithFallback();
    const QString name = FirmwareDownloadRules::fileNameForArtifact(artifact.url, artifact.artifactName);
    // The picker's filter comes from the suggested name, so the two agree on the file type.
    const QStringList extensions{FirmwareDownloadRules::extensionOf(name)};
    auto pick = chooseSavePath_(this, extensions, folder, name);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path || path->isEmpty()) co_return;

    saving_ = true;
    if (auto* link = findChild<QPushButton*>(QStringLiteral("firmwareSaveAsLink"))) link->setEnabled(false);
    const DownloadFirmwareArtifactUseCase* useCase =
        &container_.read(downloadFirmwareArtifactUseCaseProvider);
    FirmwareDownloadProgress progress = [self](qint64 received, qint64 total) {
        // The download can outlast the dialog, so the callback checks the guard first. The
        // percentage is rounded down: 1,500,000 of 4,000,000 bytes gives 37%. With an unknown
        // total of zero or less the label is left alone, which also avoids dividing by zero.
        if (!self || !self->saveProgress_) return;
        if (total > 0)
            self->saveProgress_->setText(QString::number(received * 100 / total) + QLatin1Char('%'));
    };
    // Keeps the failure text until after the guard check, so success and failure share the same
    // clean-up.
    std::optional<QString> error;
    try {
        auto task = (*useCase)(artifact, *path, progress);
        co_await std::move(task);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // With the dialog gone there is no one to report to, and even resetting saving_ would touch
    // freed memory.
    if (!self) co_return;
    saving_ = false;
    if (saveProgress_) saveProgress_->clear();
    // Looked up afresh, because a rebuild during the download may have replaced the link.
    if (auto* link = findChild<QPushButton*>(QStringLiteral("firmwareSaveAsLink"))) link->setEnabled(true);
    if (error) {
        SnackbarService::showError(this, QStringLiteral("Download failed: ") + *error);
        emit saveFinished(false, *error);
    } else {
        SnackbarService::showSuccess(this, QStringLiteral("Firmware downloaded successfully to:\n") + *path);
        emit saveFinished(true, *path);
    }
}

// Updates from a file on disk instead of a listed version. The path is passed in place of an
// artifact, the reverse of updateToVersion.
QCoro::Task<void> FirmwareListDialog::customUpdate() {
    QPointer<FirmwareListDialog> self(this);
    const QString folder = AppDirectories::downloadsWithFallback();
    const QString label = firmwareKindLabel(params_.kind);
    // The uvc kind is offered img files; the other kinds are offered bin files.
    const QStringList extensions{params_.kind == FirmwareKind::uvc ? QStringLiteral("img")
                                                                   : QStringLiteral("bin")};
    const QString title = QStringLiteral("Select ") + label + QStringLiteral(" Firmware");
    auto pick = FilePickerDialogFactory::showFilePicker(container_, this, extensions, title, folder);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path || path->isEmpty()) co_return;
    auto update = FirmwareUpdateDialog::show(container_, this, params_.camera, params_.kind,
                                             currentUvcVersion_, std::nullopt, *path, params_.currentVersion);
    const bool updated = co_await std::move(update);
    if (self && updated) emit closeRequested();
}

QCoro::Task<void> FirmwareListDialog::updateToVersion() {
    // Checked again although render withholds the action without a selection, since the artifact
    // is dereferenced below.
    if (!viewModel_.selectedArtifact) co_return;
    QPointer<FirmwareListDialog> self(this);
    auto update =
        FirmwareUpdateDialog::show(container_, this, params_.camera, params_.kind, currentUvcVersion_,
                                   *viewModel_.selectedArtifact, std::nullopt, params_.currentVersion);
    const bool updated = co_await std::move(update);
    // After a success this list is out of date: its "(current)" mark names the old version, and the
    // camera it would update may have restarted and been let go (the update dialog clears the
    // selection then). A failure or a cancel keeps it for another try.
    if (self && updated) emit closeRequested();
}

}  // namespace zv
