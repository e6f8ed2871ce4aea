/*
 * Exports an installer log: it asks for a folder, writes the text there in one go, then reports
 * the outcome in a snackbar and on the event bus. The export is a coroutine that pauses while the
 * picker is open, so the view and the bus are watched through guarded pointers and checked again
 * before use. Problems along the way are thrown and end in a single catch block, which turns them
 * into a log line, an event and an error bar.
 */
#include "features/camera_driver/presentation/services/driver_installer_log_exporter.h"

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/platform/app_directories.h"
#include "core/utils/app_logger.h"
#include "core/utils/atomic_file_writer.h"
#include "core/utils/file_utils.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/services/driver_installer_log_format.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

namespace {

QDateTime eventTime(const DriverInstallerLogClock& clock) {
    // The count is taken as microseconds and cut to whole milliseconds: 1234567 becomes 1234.
    const qint64 micros = clock.now().time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(micros / 1000);
}

void writeLogFile(const QString& path, const QString& text) {
    // Turns a returned error into an exception, so that a failed write takes the same path in
    // exportLog as any other failure.
    if (const auto error = AtomicFileWriter::writeWhole(path, text.toUtf8()))
        throw FileSystemException(*error, path);
}

}  // namespace

QString driverInstallerLogExportedText(const QString& path) {
    // For "/tmp/logs/a.txt" the result ends in "a.txt in /tmp/logs", with the separators of the
    // platform.
    const QFileInfo file(path);
    return QStringLiteral("Installer log exported: ") + file.fileName() + QStringLiteral(" in ") +
           QDir::toNativeSeparators(file.path());
}

QCoro::Task<std::optional<QString>> FilePickerDriverInstallerLogFolderPicker::pickFolder(
    QWidget* context, QString initialFolder) {
    return FilePickerDialogFactory::showDirectoryPicker(container_, context, std::move(initialFolder));
}

DriverInstallerLogExporter::DriverInstallerLogExporter(DriverInstallerLogFolderPicker& picker,
                                                       const DriverInstallerLogClock& clock,
                                                       InitialFolder initialFolder)
    : picker_(picker), clock_(clock), initialFolder_(std::move(initialFolder)) {
    // Calling an empty std::function throws, so a missing one is replaced here once and exportLog
    // can call it without a check.
    if (!initialFolder_) initialFolder_ = [] { return AppDirectories::documentsWithFallback(); };
}

QCoro::Task<> DriverInstallerLogExporter::exportLog(QWidget* view, EventBus* bus, QString fileNamePrefix,
                                                    QList<DriverInstallerLogEntry> entries, QString logTitle,
                                                    int droppedLines, QStringList supportFacts) const {
    // The text and list parameters are taken by value and live in the coroutine across the pause,
    // but view and bus are raw pointers and need guards. The picker and the clock are members, so
    // the exporter itself must outlive the export.
    QPointer<QWidget> guard(view);
    // Checked before the picker opens, so the user is not asked for a folder when there is nothing
    // to save; no event is published either.
    if (entries.isEmpty()) {
        SnackbarService::showError(view, QStringLiteral("No installer log to export"));
        co_return;
    }
    EventBus& events = bus ? *bus : EventBus::instance();
    QPointer<EventBus> eventsGuard(&events);
    try {
        const QString initial = initialFolder_();
        if (!guard) co_return;
        auto picking = picker_.pickFolder(view, initial);
        const std::optional<QString> folder = co_await std::move(picking);
        if (!guard) co_return;
        // A blank path is treated like a closed picker: no file, no message and no event.
        if (!folder || folder->trimmed().isEmpty()) co_return;
        const QString path = driverInstallerLogFilePath(*folder, fileNamePrefix, clock_.now());
        writeLogFile(path, driverInstallerLogFileText(
                               logTitle, clock_.now(),
                               driverInstallerLogExportEntries(entries, droppedLines, supportFacts, clock_)));
        if (!guard) co_return;
        if (eventsGuard)
            eventsGuard->publish(
                std::make_shared<DriverInstallerLogExportedEvent>(logTitle, eventTime(clock_)));
        SnackbarService::showSuccess(guard, driverInstallerLogExportedText(path));
    } catch (const std::exception& e) {
        // Exceptions from the folder callback, the picker and the write all arrive here. The
        // detailed reason goes to the developer log and the event, while the user sees a fixed
        // text.
        const QString reason = errorText(e);
        devLogError(QStringLiteral("Failed to export installer log"),
                    QStringLiteral("OnlineCameraDriverDialog"), reason);
        // The event does not depend on the view, so a failure is still published after the view
        // has gone; only the error bar needs it.
        if (eventsGuard) {
            eventsGuard->publish(
                std::make_shared<DriverInstallerLogExportFailedEvent>(logTitle, reason, eventTime(clock_)));
        }
        if (guard) SnackbarService::showError(guard, QStringLiteral("Failed to export installer log"));
    }
}

}  // namespace zv
