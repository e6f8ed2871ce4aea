#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/log_export/domain/entities/application_log_file.h"

namespace zv {

// What the export dialog shows of one opening. The log files never change once listed.
struct ExportLogViewModel {
    QList<ApplicationLogFile> logFiles;
    QString directoryPath;
    QString fileName;
    bool isExporting = false;
    std::optional<QString> errorMessage;
    std::optional<QString> exportedPath;
    // Where the log files were looked for; never changes.
    QString logDirectoryPath;
    // Names that read as logs but hold no regular file; never changes.
    QList<LeftOutLogFile> leftOut;

    // Not exporting, files listed, and a folder and a name that are not blank.
    bool canExport() const;

    // Each field given replaces its value; a set clear flag drops its field whatever is given for it.
    struct Changes {
        std::optional<QString> directoryPath;
        std::optional<QString> fileName;
        std::optional<bool> isExporting;
        std::optional<QString> errorMessage;
        std::optional<QString> exportedPath;
        bool clearError = false;
        bool clearExportedPath = false;
    };
    ExportLogViewModel copyWith(const Changes& changes) const;

    friend bool operator==(const ExportLogViewModel&, const ExportLogViewModel&) = default;
};

}  // namespace zv
