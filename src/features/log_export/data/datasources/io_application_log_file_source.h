#pragma once

#include <functional>

#include "features/log_export/domain/services/application_log_file_source.h"

namespace zv {

// Lists the log folder's own regular files (symbolic links are passed over) whose name ends in
// ".log" or holds "app.log" (the rotations "app.log.1" to "app.log.5"). What has such a name but is
// no regular file (a link, a FIFO, a folder) is named with its kind as left out.
class IoApplicationLogFileSource : public ApplicationLogFileSource {
public:
    // logDirectory gives the folder or throws (AppLogger::resolveLogDirectoryPath).
    explicit IoApplicationLogFileSource(std::function<QString()> logDirectory);

    QCoro::Task<QList<ApplicationLogFile>> listLogFiles() override;
    QCoro::Task<ApplicationLogListing> listLogFolder() override;
    QString logDirectoryPath() const override { return logDirectory_(); }

private:
    std::function<QString()> logDirectory_;
};

}  // namespace zv
