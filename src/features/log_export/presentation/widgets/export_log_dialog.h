#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/log_export/domain/entities/application_log_file.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zv {

class ActionButton;
class BusySpinner;
class ExportLogNotifier;
class ThemedTextButton;
struct ExportLogViewModel;

// The folder picker as the export dialog opens it: (view context, starting folder) to the chosen
// folder, or nothing.
struct ExportLogDirectoryPicker {
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, std::optional<QString>)> pick;
};
// FilePickerDialogFactory::showDirectoryPicker.
extern const Provider<ExportLogDirectoryPicker> exportLogDirectoryPickerProvider;

// "Export Log Files": the log files found, the archive's folder and name, and Export. Modal; a press
// outside never closes it, and nothing closes it while the archive is written.
class ExportLogDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 650;

    explicit ExportLogDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~ExportLogDialog() override;

    // Shows the dialog over context's window; completes when it closes.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);

    // "Successfully exported 1 log file to: <path>", "... 2 log files ...", followed by what was left
    // out (". Left out, as they are no regular files: app.log.2 (a named pipe (FIFO))").
    static QString successMessage(int fileCount, const QString& path,
                                  const QList<LeftOutLogFile>& leftOut = {});
    // The names shown under the count: the first three, then "... and <n> more files".
    static QStringList shownFileLines(const ExportLogViewModel& model);

    ExportLogNotifier& notifier() const { return *notifier_; }
    bool isExporting() const;
    // What pressing Export does.
    void handleExport();

private:
    static QCoro::Task<void> runExport(QPointer<ExportLogDialog> self);
    static QCoro::Task<void> browse(QPointer<ExportLogDialog> self, ExportLogDirectoryPicker* picker);
    void rebuild();
    void rebuildFiles(const ExportLogViewModel& model);
    bool isShown() const;
    void closeDialog();

    // shared: the auto-dispose handle of this opening's notifier.
    std::shared_ptr<ExportLogNotifier> notifier_;
    ExportLogDirectoryPicker& picker_;
    bool fieldsFilled_ = false;
    ActionButton* close_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* loadError_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* filesFound_ = nullptr;
    QVBoxLayout* fileLines_ = nullptr;
    QWidget* noFiles_ = nullptr;
    QLabel* noFilesText_ = nullptr;
    QLabel* leftOut_ = nullptr;
    QLineEdit* location_ = nullptr;
    ThemedTextButton* browse_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLabel* error_ = nullptr;
    ThemedTextButton* export_ = nullptr;
};

}  // namespace zv
