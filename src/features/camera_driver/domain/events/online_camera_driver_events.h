/*
 * Describes the stages of an online driver installation as events: a catalog that failed to load,
 * then an install that started and succeeded, was cancelled or failed. The base class stores the
 * family and passes the timestamp on to BaseEvent, so a listener can read the family without
 * knowing the concrete type. Events with nothing to add inherit the base constructor; the others
 * add a reason or a flag.
 */
#pragma once

#include <QString>

#include "core/events/base_event.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

// The online driver dialog's events; each names the board family its dialog is for.
class OnlineCameraDriverEvent : public BaseEvent {
public:
    // Explicit, because the family alone is enough to construct an event and would otherwise
    // convert to one silently.
    explicit OnlineCameraDriverEvent(OnlineDriverFamily family,
                                     QDateTime timestamp = QDateTime::currentDateTime())
        : BaseEvent(std::move(timestamp)), family_(family) {}
    OnlineDriverFamily family() const { return family_; }

private:
    OnlineDriverFamily family_;
};

class OnlineDriverCatalogLoadFailedEvent : public OnlineCameraDriverEvent {
public:
    // The family is copied and the strings are moved, so a caller that passes its reason with
    // std::move gives it up.
    OnlineDriverCatalogLoadFailedEvent(OnlineDriverFamily family, QString reason,
                                       QDateTime timestamp = QDateTime::currentDateTime())
        : OnlineCameraDriverEvent(family, std::move(timestamp)), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    QString typeName() const override { return QStringLiteral("OnlineDriverCatalogLoadFailedEvent"); }

private:
    QString reason_;
};

// Needs a family even though it declares no constructor: the inherited one has no default for it.
class OnlineDriverInstallStartedEvent : public OnlineCameraDriverEvent {
public:
    using OnlineCameraDriverEvent::OnlineCameraDriverEvent;
    QString typeName() const override { return QStringLiteral("OnlineDriverInstallStartedEvent"); }
};

// developerDemo: the developer-mode demonstration ran; nothing was installed.
class OnlineDriverInstallSucceededEvent : public OnlineCameraDriverEvent {
public:
    // The flag stands before the timestamp, so a caller that sets the time has to state the flag
    // as well. Left out, it means a real installation.
    explicit OnlineDriverInstallSucceededEvent(OnlineDriverFamily family, bool developerDemo = false,
                                               QDateTime timestamp = QDateTime::currentDateTime())
        : OnlineCameraDriverEvent(family, std::move(timestamp)), developerDemo_(developerDemo) {}
    bool developerDemo() const { return developerDemo_; }
    QString typeName() const override { return QStringLiteral("OnlineDriverInstallSucceededEvent"); }

private:
    bool developerDemo_;
};

// The user left the install while its package was downloading; nothing was installed.
class OnlineDriverInstallCancelledEvent : public OnlineCameraDriverEvent {
public:
    using OnlineCameraDriverEvent::OnlineCameraDriverEvent;
    QString typeName() const override { return QStringLiteral("OnlineDriverInstallCancelledEvent"); }
};

// Separate from the cancelled event, which has no reason, so a listener can tell a user's choice
// from an error by type.
class OnlineDriverInstallFailedEvent : public OnlineCameraDriverEvent {
public:
    OnlineDriverInstallFailedEvent(OnlineDriverFamily family, QString reason,
                                   QDateTime timestamp = QDateTime::currentDateTime())
        : OnlineCameraDriverEvent(family, std::move(timestamp)), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    QString typeName() const override { return QStringLiteral("OnlineDriverInstallFailedEvent"); }

private:
    QString reason_;
};

}  // namespace zv
