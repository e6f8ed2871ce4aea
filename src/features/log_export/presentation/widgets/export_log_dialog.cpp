/*
 * Builds the export dialog and keeps it in step with its notifier. The constructor creates every
 * fixed widget once, and rebuild() then shows, hides and enables them for each state: loading,
 * load failed, or model ready. Typing goes to the notifier, which answers with a new state and so
 * another rebuild(). Export and Browse run as static coroutines that hold the dialog by QPointer,
 * since it can be destroyed while they wait. Closing is refused during an export, both by the
 * route's mayClose and by closeDialog().
 */
#include "features/log_export/presentation/widgets/export_log_dialog.h"

#include <variant>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/platform/app_directories.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"
#include "features/log_export/presentation/providers/export_log_notifier.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

const QColor kExportLogErrorColor(0xD3, 0x2F, 0x2F);
const QColor kExportLogWarningColor(0xF5, 0x7C, 0x00);
// shownFileLines() and rebuildFiles() must share this limit: the first puts the "more files" line
// at this index, the second recognises it by that index.
constexpr int kExportLogShownFiles = 3;

QLineEdit* exportLogField(const QString& objectName, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setFixedHeight(36);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: %1; border: 1px solid #B0B0B0; "
                       "border-radius: 6px; padding: 0 8px; font-size: 14px; }"
                       "QLineEdit:disabled { color: #8A8A8A; background: #F1F1F1; }")
            .arg(kKitDialogInk.name()));
    return field;
}

QLabel* exportLogIcon(const QString& glyph, const QColor& color, int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    // The pixmap is made for the parent's pixel ratio at this moment, while the label below is
    // sized in logical pixels.
    icon->setPixmap(KitIcon::pixmap(glyph, {}, color, size, parent->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

QLabel* exportLogText(const QString& text, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // File names, paths and error texts are shown literally; QLabel's automatic format could take
    // a "<" in them for markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitDialogFrame::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// Drops the route's result, so that callers wait for the closing alone. The task is taken by value
// and lives in this coroutine's frame until then.
QCoro::Task<void> exportLogDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

// Gives show() a finished task to return when there is no navigator, so awaiting it doesn't hang.
QCoro::Task<void> exportLogDialogNotShown() { co_return; }

}  // namespace

const Provider<ExportLogDirectoryPicker> exportLogDirectoryPickerProvider{
    [](ProviderContainer& c) {
        // The picker function keeps this pointer, so the container must outlive it.
        ProviderContainer* container = &c;
        return std::make_unique<ExportLogDirectoryPicker>(
            ExportLogDirectoryPicker{[container](QWidget* context, std::optional<QString> initial) {
                return FilePickerDialogFactory::showDirectoryPicker(*container, context, std::move(initial));
            }});
    },
    "exportLogDirectoryPickerProvider"};

QString ExportLogDialog::successMessage(int fileCount, const QString& path,
                                        const QList<LeftOutLogFile>& leftOut) {
    QString message = QStringLiteral("Successfully exported ") + QString::number(fileCount) +
                      QStringLiteral(" log file") + (fileCount == 1 ? QString() : QStringLiteral("s")) +
                      QStringLiteral(" to: ") + path;
    if (!leftOut.isEmpty())
        message += QStringLiteral(". ") + ExportApplicationLogsUseCase::leftOutText(leftOut);
    return message;
}

QStringList ExportLogDialog::shownFileLines(const ExportLogViewModel& model) {
    QStringList lines;
    for (int i = 0; i < model.logFiles.size() && i < kExportLogShownFiles; ++i)
        lines << model.logFiles[i].name;
    // Five files give three names and "... and 2 more files"; exactly three files give no extra
    // line.
    if (model.logFiles.size() > kExportLogShownFiles) {
        lines << QStringLiteral("... and ") + QString::number(model.logFiles.size() - kExportLogShownFiles) +
                     QStringLiteral(" more files");
    }
    return lines;
}

// Watching the provider comes before any widget exists, and the notifier starts loading when it is
// created. Whatever state it has reached by the end of this constructor is drawn by the closing
// rebuild().
ExportLogDialog::ExportLogDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent),
      notifier_(exportLogProvider.watch(container, std::monostate{})),
      picker_(container.read(exportLogDirectoryPickerProvider)) {
    setObjectName(QStringLiteral("exportLogDialog"));
    // The margins are added on top, which leaves exactly 650 for the content.
    setFixedWidth(kContentWidth + kMarginLeft + kMarginRight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(16);
    column->addLayout(kitDialogTitleRow(
        QStringLiteral("Export Log Files"), QStringLiteral("exportLog"), [this] { closeDialog(); }, this,
        &close_));

    spinner_ = new BusySpinner(36, this);
    spinner_->setObjectName(QStringLiteral("exportLogSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    loadError_ = exportLogText({}, kExportLogErrorColor, 14, this);
    loadError_->setObjectName(QStringLiteral("exportLogLoadError"));
    loadError_->setWordWrap(true);
    column->addWidget(loadError_);

    // Everything that needs a model sits in this one widget, so rebuild() can hide it all while
    // loading or after a failed load.
    content_ = new QWidget(this);
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);

    auto* filesBox = new QFrame(content_);
    filesBox->setObjectName(QStringLiteral("exportLogFilesBox"));
    filesBox->setStyleSheet(QStringLiteral(
        "#exportLogFilesBox { background: #F4F6F8; border: 1px solid #D5DCE2; border-radius: 8px; }"));
    auto* filesColumn = new QVBoxLayout(filesBox);
    filesColumn->setContentsMargins(14, 10, 14, 10);
    filesColumn->setSpacing(6);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(8);
    countRow->addWidget(exportLogIcon(QStringLiteral("folder"), kKitDialogInk, 20, filesBox));
    filesFound_ = exportLogText({}, kKitDialogInk, 15, filesBox);
    filesFound_->setFont(KitDialogFrame::font(15, 600));
    filesFound_->setObjectName(QStringLiteral("exportLogFilesFound"));
    countRow->addWidget(filesFound_, 1);
    filesColumn->addLayout(countRow);
    fileLines_ = new QVBoxLayout;
    // 28 is the folder icon's 20 plus the row's spacing of 8, so the lines start below the count
    // text.
    fileLines_->setContentsMargins(28, 0, 0, 0);
    fileLines_->setSpacing(4);
    filesColumn->addLayout(fileLines_);
    noFiles_ = new QWidget(filesBox);
    auto* warningRow = new QHBoxLayout(noFiles_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(8);
    warningRow->addWidget(exportLogIcon(QStringLiteral("warning"), kExportLogWarningColor, 18, noFiles_));
    noFilesText_ = exportLogText({}, kExportLogWarningColor, 14, noFiles_);
    noFilesText_->setObjectName(QStringLiteral("exportLogNoFiles"));
    noFilesText_->setWordWrap(true);
    warningRow->addWidget(noFilesText_, 1);
    filesColumn->addWidget(noFiles_);
    leftOut_ = exportLogText({}, kExportLogWarningColor, 14, filesBox);
    leftOut_->setObjectName(QStringLiteral("exportLogLeftOut"));
    leftOut_->setWordWrap(true);
    filesColumn->addWidget(leftOut_);
    body->addWidget(filesBox);

    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(10);
    QLabel* locationLabel =
        kitDialogLabel(QStringLiteral("Location"), KitDialogTextRole::text, 15, 400, content_);
    // The same width as the "File Name" label, so both fields start at the same position.
    locationLabel->setFixedWidth(90);
    locationRow->addWidget(locationLabel);
    location_ = exportLogField(QStringLiteral("exportLogLocationField"),
                               QStringLiteral("Select export location"), content_);
    locationRow->addWidget(location_, 1);
    // Made without a handler; rebuild() sets one once there is a model and takes it away during an
    // export.
    browse_ = ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("Browse"), content_);
    browse_->setObjectName(QStringLiteral("exportLogBrowseButton"));
    locationRow->addWidget(browse_);
    body->addLayout(locationRow);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    QLabel* nameLabel =
        kitDialogLabel(QStringLiteral("File Name"), KitDialogTextRole::text, 15, 400, content_);
    nameLabel->setFixedWidth(90);
    nameRow->addWidget(nameLabel);
    fileName_ = exportLogField(QStringLiteral("exportLogFileNameField"),
                               QStringLiteral("Enter file name (with .zip extension)"), content_);
    nameRow->addWidget(fileName_, 1);
    body->addLayout(nameRow);

    error_ = exportLogText({}, kExportLogErrorColor, 14, content_);
    error_->setObjectName(QStringLiteral("exportLogError"));
    error_->setWordWrap(true);
    body->addWidget(error_);
    column->addWidget(content_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    export_ = ButtonFactory::createThemedTextButton({}, QStringLiteral("Export"),
                                                    {.fontSize = 15, .height = 45, .width = 130}, this);
    export_->setObjectName(QStringLiteral("exportLogExportButton"));
    actions->addWidget(export_);
    column->addLayout(actions);

    // textEdited fires for the user's typing but not for setText(), so filling the fields from the
    // model doesn't come back as an edit.
    connect(location_, &QLineEdit::textEdited, this,
            [this](const QString& text) { notifier_->setDirectoryPath(text); });
    connect(fileName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { notifier_->setFileName(text); });
    // The listener covers later changes; the direct call after it draws the state held now.
    notifier_->listen(this, [this](const auto&, const auto&) { rebuild(); });
    rebuild();
}

ExportLogDialog::~ExportLogDialog() = default;

// Not a coroutine itself: the dialog is pushed before this returns, and neither reference is
// needed once the caller starts waiting.
QCoro::Task<void> ExportLogDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return exportLogDialogNotShown();
    auto* dialog = new ExportLogDialog(container);
    QPointer<ExportLogDialog> guard(dialog);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // Refuses to close while the archive is written. The guard is empty once the dialog is
    // destroyed, and closing is allowed then.
    options.mayClose = [guard] { return !guard || !guard->isExporting(); };
    auto closed = navigator->push(dialog, options);
    return exportLogDialogClosed(std::move(closed));
}

// False while loading and after a failed load, so the dialog can be closed in both cases.
bool ExportLogDialog::isExporting() const {
    const auto& value = notifier_->state().value;
    return value && value->isExporting;
}

// Runs for every state change, so it must be repeatable: each call sets visibility, texts and
// handlers from the state alone. The files and field texts are the exception and are filled with
// the first model.
void ExportLogDialog::rebuild() {
    const ExportLogState& state = notifier_->state();
    spinner_->setVisible(state.isLoading());
    loadError_->setVisible(!state.value && state.error.has_value());
    if (state.error) loadError_->setText(QStringLiteral("Unable to load application logs: ") + *state.error);
    content_->setVisible(state.value.has_value());
    export_->setVisible(state.value.has_value());
    if (!state.value) return;

    const ExportLogViewModel& model = *state.value;
    if (!fieldsFilled_) {
        // Filled once: later models never overwrite what the user typed.
        fieldsFilled_ = true;
        location_->setText(model.directoryPath);
        fileName_->setText(model.fileName);
        // Must stay inside this one-time block: it appends rows and removes none, so a second call
        // would list the files twice. The list doesn't change after loading, so once is enough.
        rebuildFiles(model);
    }
    location_->setEnabled(!model.isExporting);
    fileName_->setEnabled(!model.isExporting);
    ThemedTextButtonParams browseParams = browse_->params();
    if (model.isExporting) {
        browseParams.onPressed = {};
    } else {
        // The coroutine gets a QPointer and the picker's address rather than relying on the
        // dialog, which may be gone before the user has chosen a folder.
        browseParams.onPressed = [this] { (void)browse(QPointer<ExportLogDialog>(this), &picker_); };
    }
    browse_->setParams(std::move(browseParams));
    ActionButtonParams closeParams = close_->params();
    closeParams.isDisabled = model.isExporting;
    close_->setParams(std::move(closeParams));

    error_->setVisible(model.errorMessage.has_value());
    error_->setText(model.errorMessage.value_or(QString()));

    ThemedTextButtonParams params = export_->params();
    params.text = model.isExporting ? QStringLiteral("Exporting...") : QStringLiteral("Export");
    // canExport() is false during an export too, so "Exporting..." never comes with a handler.
    // Blanking the folder or the name also takes the handler away until text is typed again.
    if (model.canExport()) {
        params.onPressed = [this] { handleExport(); };
    } else {
        params.onPressed = {};
    }
    export_->setParams(std::move(params));
}

void ExportLogDialog::rebuildFiles(const ExportLogViewModel& model) {
    filesFound_->setText(QStringLiteral("Log Files Found: ") + QString::number(model.logFiles.size()));
    noFiles_->setVisible(model.logFiles.isEmpty());
    noFilesText_->setText(QStringLiteral("No log files found in ") + model.logDirectoryPath +
                          QLatin1Char('.'));
    leftOut_->setVisible(!model.leftOut.isEmpty());
    // With nothing left out this text is a lone ".", which stays unseen because the label was
    // hidden just above.
    leftOut_->setText(ExportApplicationLogsUseCase::leftOutText(model.leftOut) + QLatin1Char('.'));
    const QStringList lines = shownFileLines(model);
    for (int i = 0; i < lines.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // True for the last line of a shortened list. With five files there are four lines, and
        // index 3 is the count, which gets no file icon and its own object name.
        const bool more = i >= kExportLogShownFiles;
        if (!more)
            row->addWidget(exportLogIcon(QStringLiteral("description"), QColor(0x55, 0x60, 0x69), 16, this));
        QLabel* text = exportLogText(lines[i], QColor(0x55, 0x60, 0x69), 14, this);
        text->setObjectName(more ? QStringLiteral("exportLogMoreFiles")
                                 : QStringLiteral("exportLogFileName"));
        row->addWidget(text, 1);
        fileLines_->addLayout(row);
    }
}

// Public, so it can be called without the button; the check is needed because runExport() reads
// the model without testing for it.
void ExportLogDialog::handleExport() {
    if (!notifier_->state().value || !notifier_->state().value->canExport()) return;
    (void)runExport(QPointer<ExportLogDialog>(this));
}

QCoro::Task<void> ExportLogDialog::runExport(QPointer<ExportLogDialog> self) {
    // The count and the left-out list are copied before the await, because the dialog and its
    // model may no longer exist when the message is made.
    const int fileCount = int(self->notifier_->state().value->logFiles.size());
    const QList<LeftOutLogFile> leftOut = self->notifier_->state().value->leftOut;
    // The dialog alone holds the notifier: closing the window ends the export with it.
    auto exporting = self->notifier_->exportLogs();
    const std::optional<QString> path = co_await std::move(exporting);
    // Without a path the dialog stays open, and a failure is already on show: the notifier put its
    // message into the model, and rebuild() displayed it.
    if (!self || !self->isShown() || !path) co_return;
    // The message comes before closing, as the dialog is its context and may not survive the pop.
    SnackbarService::showSuccess(self, successMessage(fileCount, *path, leftOut));
    // Not refused here: the notifier has set isExporting to false before handing over the path.
    self->closeDialog();
}

// Starts the picker in the folder typed so far, trimmed, or in the documents folder when the field
// is blank.
QCoro::Task<void> ExportLogDialog::browse(QPointer<ExportLogDialog> self, ExportLogDirectoryPicker* picker) {
    const QString current = self->location_->text().trimmed();
    std::optional<QString> initial;
    if (!current.isEmpty()) {
        initial = current;
    } else {
        // Failing to find a documents folder must not prevent browsing; the picker is then opened
        // without a starting folder.
        try {
            initial = AppDirectories::documentsWithFallback();
        } catch (const std::exception&) {
            initial.reset();
        }
    }
    auto picking = picker->pick(self.data(), initial);
    const std::optional<QString> chosen = co_await std::move(picking);
    // A cancelled picker leaves the field and the model as they were.
    if (!self || !chosen) co_return;
    self->location_->setText(*chosen);
    // setText() doesn't emit textEdited, so the notifier has to be told here; otherwise the export
    // would still go to the old folder.
    self->notifier_->setDirectoryPath(*chosen);
}

// False as well when the dialog has no route, as when it was built without show().
bool ExportLogDialog::isShown() const {
    const NavigatorRoute* route = NavigatorRoute::of(this);
    return route && route->isOpen();
}

void ExportLogDialog::closeDialog() {
    // The title row's close button and runExport() both come through here, so the refusal during
    // an export holds for both.
    if (isExporting()) return;
    // The route is looked up afresh and must still be open, so a repeated call pops nothing.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

}  // namespace zv
