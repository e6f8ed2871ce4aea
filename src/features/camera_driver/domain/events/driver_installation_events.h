/*
 * Reports how a log export ended and that a reboot was asked for or failed. Each concrete event
 * hands its timestamp up to BaseEvent, keeps its details in private members without setters, and
 * names its own class through typeName.
 */
#pragma once

#include <QString>

#include "core/events/base_event.h"

namespace zv {

// What follows an installation: exporting its log and rebooting.
class DriverInstallationEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

class DriverInstallerLogExportedEvent : public DriverInstallationEvent {
public:
    // The default timestamp is evaluated at each construction, so it is the moment the event is
    // made unless the caller passes one.
    explicit DriverInstallerLogExportedEvent(QString logTitle,
                                             QDateTime timestamp = QDateTime::currentDateTime())
        : DriverInstallationEvent(std::move(timestamp)), logTitle_(std::move(logTitle)) {}
    // The reference points into the event; copy the title if it must outlive it.
    const QString& logTitle() const { return logTitle_; }
    QString typeName() const override { return QStringLiteral("DriverInstallerLogExportedEvent"); }

private:
    QString logTitle_;
};

class DriverInstallerLogExportFailedEvent : public DriverInstallationEvent {
public:
    // Title and reason are both QString, so swapping them still compiles: the title comes first.
    DriverInstallerLogExportFailedEvent(QString logTitle, QString reason,
                                        QDateTime timestamp = QDateTime::currentDateTime())
        : DriverInstallationEvent(std::move(timestamp)),
          logTitle_(std::move(logTitle)),
          reason_(std::move(reason)) {}
    const QString& logTitle() const { return logTitle_; }
    const QString& reason() const { return reason_; }
    QString typeName() const override { return QStringLiteral("DriverInstallerLogExportFailedEvent"); }

private:
    QString logTitle_;
    QString reason_;
};

// Records the request alone and has no details; a reboot that could not be started is told by
// DriverRebootFailedEvent.
class DriverRebootRequestedEvent : public DriverInstallationEvent {
public:
    using DriverInstallationEvent::DriverInstallationEvent;
    QString typeName() const override { return QStringLiteral("DriverRebootRequestedEvent"); }
};

class DriverRebootFailedEvent : public DriverInstallationEvent {
public:
    explicit DriverRebootFailedEvent(QString reason, QDateTime timestamp = QDateTime::currentDateTime())
        : DriverInstallationEvent(std::move(timestamp)), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    QString typeName() const override { return QStringLiteral("DriverRebootFailedEvent"); }

private:
    QString reason_;
};

}  // namespace zv
