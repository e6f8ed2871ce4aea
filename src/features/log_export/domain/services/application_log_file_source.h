#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/log_export/domain/entities/application_log_file.h"

namespace zv {

// Where the application's log files are found.
class ApplicationLogFileSource {
public:
    virtual ~ApplicationLogFileSource() = default;
    // The log files sorted by name; empty when the folder does not exist. Fails when the folder
    // cannot be found or listed.
    virtual QCoro::Task<QList<ApplicationLogFile>> listLogFiles() = 0;
    // The same files, with the names that read as logs but hold no regular file, sorted by name.
    virtual QCoro::Task<ApplicationLogListing> listLogFolder() = 0;
    // The folder listLogFiles reads. Fails as the listing does when it cannot be found.
    virtual QString logDirectoryPath() const = 0;
};

}  // namespace zv
