#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace zv {

class BusySpinner;
class DriverDialogIcon;

// What the status box shows once the installer is no longer running.
struct DriverInstallationLogStoppedLook {
    QString title;
    QString message;
    QString icon;  // a glyph name
    QColor color;
    bool operator==(const DriverInstallationLogStoppedLook&) const = default;
};

// The live installer log: a status box (running, or how it ended) above a dark panel holding every
// entry's line form, kept scrolled to its newest line. New entries are appended to what is shown; the
// text is rebuilt only when the list no longer continues what is shown (the oldest lines dropped).
class DriverInstallationLogView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogPanelHeight = 260;

    DriverInstallationLogView(bool running, const QList<DriverInstallerLogEntry>& entries,
                              DriverInstallationLogStoppedLook stopped, QWidget* parent = nullptr);

    void setLog(bool running, const QList<DriverInstallerLogEntry>& entries,
                DriverInstallationLogStoppedLook stopped);

    // Replaces the running title and message ("Installing driver", "Preparing the verified package and
    // running the installer."); empty texts restore them.
    void setRunningLook(const QString& title, const QString& message);

    bool isRunning() const { return running_; }
    QPlainTextEdit* logText() const { return text_; }
    QLabel* statusTitle() const { return title_; }
    QLabel* statusMessage() const { return message_; }
    // Times the text was rebuilt from the whole list (appends do not count).
    int rebuildCount() const { return rebuilds_; }
    QColor statusColor() const;
    void scrollToEnd();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyStatus();
    void applyEntries(const QList<DriverInstallerLogEntry>& entries);
    void scheduleScrollToEnd();

    bool running_ = false;
    DriverInstallationLogStoppedLook stopped_;
    QString runningTitle_;
    QString runningMessage_;
    QList<DriverInstallerLogEntry> shown_;
    int rebuilds_ = 0;
    bool waitingShown_ = false;
    QWidget* statusBox_ = nullptr;
    QStackedWidget* statusMark_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    DriverDialogIcon* stoppedIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace zv
