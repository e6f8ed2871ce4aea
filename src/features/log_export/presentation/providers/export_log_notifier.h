#pragma once

#include <optional>
#include <variant>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/log_export/presentation/view_models/export_log_view_model.h"

namespace zv {

class ExportApplicationLogsUseCase;

// Loading until the defaults are read; then the view model, or why it could not be made.
struct ExportLogState {
    std::optional<ExportLogViewModel> value;
    std::optional<QString> error;

    bool isLoading() const { return !value && !error; }
    friend bool operator==(const ExportLogState&, const ExportLogState&) = default;
};

// One opening of the export dialog: the proposed folder, name and files, the user's edits and the
// export itself. Ending it stops an export in progress and waits for its worker.
class ExportLogNotifier : public StateNotifier<ExportLogState> {
public:
    static inline const QString kLogTag = QStringLiteral("ExportLogNotifier");

    // Starts loading the defaults at once.
    explicit ExportLogNotifier(ExportApplicationLogsUseCase& useCase);
    ~ExportLogNotifier() override;

    void setDirectoryPath(const QString& path);
    void setFileName(const QString& name);
    // The archive's path, or nothing when nothing was written (not ready, or failed: the message is
    // in the view model then).
    QCoro::Task<std::optional<QString>> exportLogs();

private:
    QCoro::Task<> build();

    ExportApplicationLogsUseCase& useCase_;
};

// A fresh notifier for each opening of the dialog, released when it closes.
extern const AutoDisposeFamily<ExportLogNotifier, std::monostate> exportLogProvider;

}  // namespace zv
