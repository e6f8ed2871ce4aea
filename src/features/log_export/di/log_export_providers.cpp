/*
 * Wires the log export together for the provider container. The clock and logger factories return
 * references to process-wide instances, while the others return a unique_ptr and so hand over what
 * they build.
 */
#include "features/log_export/di/log_export_providers.h"

#include <memory>

#include "core/platform/app_directories.h"
#include "features/log_export/data/datasources/io_application_log_file_source.h"
#include "features/log_export/data/services/libarchive_application_log_archive_writer.h"

namespace zv {

const Provider<Clock> logExportClockProvider{
    [](ProviderContainer&) -> Clock& { return SystemClock::instance(); }, "logExportClockProvider"};

const Provider<AppLogger> logExportLoggerProvider{
    [](ProviderContainer&) -> AppLogger& { return AppLogger::instance(); }, "logExportLoggerProvider"};

// The return type is spelled out so that the lambda yields a pointer to the interface, not to the
// concrete class.
const Provider<ApplicationLogFileSource> applicationLogFileSourceProvider{
    [](ProviderContainer&) -> std::unique_ptr<ApplicationLogFileSource> {
        // Passed as a function, so the path is resolved when the source needs it and a failure
        // shows up there, not during construction.
        return std::make_unique<IoApplicationLogFileSource>(
            [] { return AppLogger::resolveLogDirectoryPath(); });
    },
    "applicationLogFileSourceProvider"};

const Provider<ApplicationLogArchiveWriter> applicationLogArchiveWriterProvider{
    [](ProviderContainer&) -> std::unique_ptr<ApplicationLogArchiveWriter> {
        // Without an opener the writer makes its own hidden temporary file beside the target.
        return std::make_unique<LibarchiveApplicationLogArchiveWriter>();
    },
    "applicationLogArchiveWriterProvider"};

const Provider<ExportApplicationLogsUseCase> exportApplicationLogsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ExportApplicationLogsUseCase>(
            c.read(applicationLogFileSourceProvider), [] { return AppDirectories::documentsWithFallback(); },
            c.read(logExportClockProvider), c.read(logExportLoggerProvider),
            c.read(applicationLogArchiveWriterProvider));
    },
    "exportApplicationLogsUseCaseProvider"};

}  // namespace zv
