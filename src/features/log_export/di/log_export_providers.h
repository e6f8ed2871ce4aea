#pragma once

#include "core/async/clock.h"
#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "features/log_export/domain/services/application_log_archive_writer.h"
#include "features/log_export/domain/services/application_log_file_source.h"
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"

namespace zv {

// The clock of the export's time stamps; the system clock, lent for the run.
extern const Provider<Clock> logExportClockProvider;
// The logger whose files are exported: the process's one, lent for the run.
extern const Provider<AppLogger> logExportLoggerProvider;
// One IoApplicationLogFileSource over AppLogger::resolveLogDirectoryPath.
extern const Provider<ApplicationLogFileSource> applicationLogFileSourceProvider;
// One archive writer; its worker ends with the export or at the latest with the container.
extern const Provider<ApplicationLogArchiveWriter> applicationLogArchiveWriterProvider;
extern const Provider<ExportApplicationLogsUseCase> exportApplicationLogsUseCaseProvider;

}  // namespace zv
