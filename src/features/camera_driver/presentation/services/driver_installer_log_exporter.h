#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"

class QWidget;

namespace zv {

class EventBus;
class ProviderContainer;

// "Installer log exported: <file name> in <folder>".
QString driverInstallerLogExportedText(const QString& path);

// Asks the user for the folder an installer log goes into.
class DriverInstallerLogFolderPicker {
public:
    virtual ~DriverInstallerLogFolderPicker() = default;
    // None when the user closed the picker.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* context, QString initialFolder) = 0;
};

// The application's own "Save Directory" picker.
class FilePickerDriverInstallerLogFolderPicker final : public DriverInstallerLogFolderPicker {
public:
    explicit FilePickerDriverInstallerLogFolderPicker(ProviderContainer& container) : container_(container) {}
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* context, QString initialFolder) override;

private:
    ProviderContainer& container_;
};

// Saves an installer log as a text file in a folder the user picks, tells the user and reports it
// on the event bus.
class DriverInstallerLogExporter {
public:
    using InitialFolder = std::function<QString()>;
    // Borrows the picker and the clock, which the container keeps longer. The initial folder is the
    // documents folder, falling back to home.
    explicit DriverInstallerLogExporter(
        DriverInstallerLogFolderPicker& picker,
        const DriverInstallerLogClock& clock = DriverInstallerLogClock::system(),
        InitialFolder initialFolder = {});

    // The whole export; never fails. Stops silently when view goes away or no folder is picked.
    // bus: none is the process-wide one. entries: a snapshot; later lines are not in the file.
    // droppedLines: earlier lines the live log no longer holds; supportFacts: lines about the board
    // and the package. Both go into the file as [info] entries at the top of the list. The success
    // bar names the file and its folder.
    QCoro::Task<> exportLog(QWidget* view, EventBus* bus, QString fileNamePrefix,
                            QList<DriverInstallerLogEntry> entries, QString logTitle, int droppedLines = 0,
                            QStringList supportFacts = {}) const;

private:
    DriverInstallerLogFolderPicker& picker_;
    const DriverInstallerLogClock& clock_;
    InitialFolder initialFolder_;
};

}  // namespace zv
