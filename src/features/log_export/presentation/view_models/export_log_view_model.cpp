/*
 * Decides when an export may start and derives each new model from the last one without changing
 * it.
 */
#include "features/log_export/presentation/view_models/export_log_view_model.h"

namespace zv {

bool ExportLogViewModel::canExport() const {
    return !isExporting && !logFiles.isEmpty() && !directoryPath.trimmed().isEmpty() &&
           !fileName.trimmed().isEmpty();
}

ExportLogViewModel ExportLogViewModel::copyWith(const Changes& changes) const {
    ExportLogViewModel next = *this;
    if (changes.directoryPath) next.directoryPath = *changes.directoryPath;
    if (changes.fileName) next.fileName = *changes.fileName;
    if (changes.isExporting) next.isExporting = *changes.isExporting;
    // An empty optional here means "keep", so it can't remove an old message; that takes
    // clearError, applied after the values.
    if (changes.errorMessage) next.errorMessage = changes.errorMessage;
    if (changes.exportedPath) next.exportedPath = changes.exportedPath;
    if (changes.clearError) next.errorMessage.reset();
    if (changes.clearExportedPath) next.exportedPath.reset();
    return next;
}

}  // namespace zv
