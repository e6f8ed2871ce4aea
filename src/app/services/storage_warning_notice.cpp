/*
 * Collects storage problems not yet told and shows them in one snack bar, both when the window is
 * first shown and whenever StorageProblems reports a change.
 */
#include "app/services/storage_warning_notice.h"

#include <QStringList>

#include "core/utils/storage_problems.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

StorageWarningNotice::StorageWarningNotice(QWidget& window) : QObject(&window), window_(&window) {
    connect(&StorageProblems::instance(), &StorageProblems::changed, this, [this] { maybeShow(); });
}

void StorageWarningNotice::windowShown() {
    windowShown_ = true;
    maybeShow();
}

void StorageWarningNotice::maybeShow() {
    // Returning before shown_ is touched keeps early problems untold, so windowShown still finds
    // them.
    if (!windowShown_ || !window_) return;
    QStringList lines;
    for (const StorageProblem& problem : StorageProblems::instance().all()) {
        if (shown_.contains(problem)) continue;
        shown_.append(problem);
        lines << StorageProblems::describe(problem);
    }
    // A change that brings no new problem shows no empty snack bar.
    if (lines.isEmpty()) return;
    SnackbarService::showWarning(window_, lines.join(QLatin1Char('\n')), std::nullopt, std::nullopt,
                                 kDurationMs);
}

}  // namespace zv
