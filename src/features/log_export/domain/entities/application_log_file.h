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

// A name of the log folder that reads as a log but holds no regular file (a FIFO, a folder, a
// link), and so is left out of the archive.
struct LeftOutLogFile {
    QString name;
    QString kind;  // "a named pipe (FIFO)", "a symbolic link", ... (fileKindText)

    friend bool operator==(const LeftOutLogFile&, const LeftOutLogFile&) = default;
};

// What the log folder holds: the log files, and what was left out.
struct ApplicationLogListing {
    QList<ApplicationLogFile> files;
    QList<LeftOutLogFile> leftOut;
};

// What the export dialog proposes when it opens.
struct ApplicationLogExportDefaults {
    QString directoryPath;
    QString fileName;
    QList<ApplicationLogFile> logFiles;
    // Where the log files were looked for: the user reads it when none were found.
    QString logDirectoryPath;
    // Sorted by name, like the files.
    QList<LeftOutLogFile> leftOut;

    friend bool operator==(const ApplicationLogExportDefaults&,
                           const ApplicationLogExportDefaults&) = default;
};

}  // namespace zv
