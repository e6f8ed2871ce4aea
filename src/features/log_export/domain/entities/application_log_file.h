#pragma once

#include <QList>
#include <QString>

namespace zv {

// One file of the application's log folder.
struct ApplicationLogFile {
    QString name;  // the last segment of the path
    QString path;

    friend bool operator==(const ApplicationLogFile&, const ApplicationLogFile&) = default;
};

// What the export dialog proposes when it opens.
struct ApplicationLogExportDefaults {
    QString directoryPath;
    QString fileName;
    QList<ApplicationLogFile> logFiles;
    // Where the log files were looked for: the user reads it when none were found.
    QString logDirectoryPath;

    friend bool operator==(const ApplicationLogExportDefaults&,
                           const ApplicationLogExportDefaults&) = default;
};

}  // namespace zv
