#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"

namespace zv {

struct ApplicationLogArchiveEntry {
    QString name;  // the entry's name in the archive
    QString path;  // the file read into it
};

struct ApplicationLogArchiveRequest {
    QString folder;  // created with its parents when missing
    QString target;  // the archive's full path; replaced when it exists
    QList<ApplicationLogArchiveEntry> entries;
    QDateTime modified;  // every entry's modification time
    // Ended as soon as every file was read.
    std::optional<AppLogger::RotationHold> rotationHold;
};

// Writes the ZIP archive of the log files away from the UI thread. The archive appears whole or not
// at all: a file that cannot be read, a failed write or a cancel leaves an earlier archive of that
// name as it was.
class ApplicationLogArchiveWriter {
public:
    virtual ~ApplicationLogArchiveWriter() = default;
    // Completes when the archive is in place; fails with why not. One at a time.
    virtual QCoro::Task<void> write(ApplicationLogArchiveRequest request) = 0;
    // Stops a write in progress and waits for its worker to end; it then fails as cancelled.
    virtual void cancel() = 0;
};

}  // namespace zv
