#pragma once

#include <functional>

#include "features/log_export/domain/services/application_log_file_source.h"

namespace zv {

// Lists the log folder's own regular files (symbolic links are passed over) whose name ends in
// ".log" or holds "app.log" (the rotations "app.log.1" to "app.log.5").
class IoApplicationLogFileSource : public ApplicationLogFileSource {
public:
    // logDirectory gives the folder or throws (AppLogger::resolveLogDirectoryPath).
    explicit IoApplicationLogFileSource(std::function<QString()> logDirectory);

    QCoro::Task<QList<ApplicationLogFile>> listLogFiles() override;
    QString logDirectoryPath() const override { return logDirectory_(); }

private:
    std::function<QString()> logDirectory_;
};

}  // namespace zv
