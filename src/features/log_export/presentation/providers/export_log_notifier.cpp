/*
 * Holds the state behind one opening of the export dialog and drives the use case for it. The
 * constructor starts build(), which turns the defaults into a view model or an error text. The
 * setters and exportLogs() then replace the whole state with a changed copy of that model. Both
 * coroutines keep a QPointer to the notifier and test it after their await, as the notifier can be
 * destroyed while they are suspended.
 */
#include "features/log_export/presentation/providers/export_log_notifier.h"

#include <utility>

#include <QPointer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/log_export/di/log_export_providers.h"
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"

namespace zv {

const AutoDisposeFamily<ExportLogNotifier, std::monostate> exportLogProvider{
    [](ProviderContainer& c, const std::monostate&) {
        return std::make_unique<ExportLogNotifier>(c.read(exportApplicationLogsUseCaseProvider));
    },
    "exportLogProvider"};

ExportLogNotifier::ExportLogNotifier(ExportApplicationLogsUseCase& useCase)
    : StateNotifier(ExportLogState{}), useCase_(useCase) {
    // Runs up to its first suspension inside this constructor, so useCase_ must be set by now. The
    // returned task is dropped and the coroutine goes on by itself.
    build();
}

ExportLogNotifier::~ExportLogNotifier() {
    // No worker outlives the dialog that started it.
    if (state().value && state().value->isExporting) useCase_.cancelExport();
}

QCoro::Task<> ExportLogNotifier::build() {
    QPointer<ExportLogNotifier> self(this);
    try {
        auto loading = useCase_.loadDefaults();
        const ApplicationLogExportDefaults defaults = co_await std::move(loading);
        if (!self) co_return;
        ExportLogViewModel model;
        model.logFiles = defaults.logFiles;
        model.directoryPath = defaults.directoryPath;
        model.fileName = defaults.fileName;
        model.logDirectoryPath = defaults.logDirectoryPath;
        model.leftOut = defaults.leftOut;
        setState({model, std::nullopt});
    } catch (...) {
        if (!self) co_return;
        setState({std::nullopt, errorText(std::current_exception())});
    }
}

void ExportLogNotifier::setDirectoryPath(const QString& path) {
    // Ignored while loading and after a failed load, as there is no model to copy then.
    if (!state().value) return;
    ExportLogViewModel::Changes changes;
    changes.directoryPath = path;
    setState({state().value->copyWith(changes), std::nullopt});
}

void ExportLogNotifier::setFileName(const QString& name) {
    if (!state().value) return;
    ExportLogViewModel::Changes changes;
    changes.fileName = name;
    setState({state().value->copyWith(changes), std::nullopt});
}

QCoro::Task<std::optional<QString>> ExportLogNotifier::exportLogs() {
    // canExport() is false during an export, so a second call made meanwhile starts nothing.
    if (!state().value || !state().value->canExport()) co_return std::nullopt;
    QPointer<ExportLogNotifier> self(this);
    // Copied before the await, so later edits reach neither the running export nor the state set
    // after it.
    const ExportLogViewModel before = *state().value;
    ExportLogViewModel::Changes exporting;
    exporting.isExporting = true;
    exporting.clearError = true;
    exporting.clearExportedPath = true;
    setState({before.copyWith(exporting), std::nullopt});

    std::optional<QString> path;
    QString failure;
    try {
        auto writing =
            useCase_.exportLogs(before.directoryPath, before.fileName, before.logFiles, before.leftOut);
        path = co_await std::move(writing);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        failure = errorText(error);
        devLogError(QStringLiteral("Failed to export application logs."), kLogTag, failure, std::nullopt);
    }
    // With the notifier gone there is no state to update, and the caller gets nothing even if the
    // archive was written.
    if (!self) co_return std::nullopt;
    ExportLogViewModel::Changes done;
    done.isExporting = false;
    if (path) {
        done.exportedPath = *path;
    } else {
        done.errorMessage = QStringLiteral("Export failed: ") + failure;
    }
    setState({before.copyWith(done), std::nullopt});
    co_return path;
}

}  // namespace zv
