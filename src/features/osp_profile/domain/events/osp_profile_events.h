#pragma once

#include <exception>

#include <QString>

#include "core/errors/app_errors.h"
#include "core/events/base_event.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"

namespace zv {

// The on-sensor profile events; deviceKey is the camera text listeners match on.
class OspProfileEvent : public BaseEvent {
public:
    explicit OspProfileEvent(QString deviceKey) : deviceKey_(std::move(deviceKey)) {}
    const QString& deviceKey() const { return deviceKey_; }
    QString toString() const override;

private:
    QString deviceKey_;
};

class OspProfileSavedEvent : public OspProfileEvent {
public:
    using OspProfileEvent::OspProfileEvent;
    QString typeName() const override { return QStringLiteral("OspProfileSavedEvent"); }
};

class OspProfileResetEvent : public OspProfileEvent {
public:
    using OspProfileEvent::OspProfileEvent;
    QString typeName() const override { return QStringLiteral("OspProfileResetEvent"); }
};

// The camera runs its on-sensor profile; untaken: the values of it the camera did not take
// (empty when it took the profile whole).
class OspProfileActivatedEvent : public OspProfileEvent {
public:
    explicit OspProfileActivatedEvent(QString deviceKey, QString profileName = {}, QString cameraName = {},
                                      UntakenProfileProperties untaken = {})
        : OspProfileEvent(std::move(deviceKey)),
          profileName_(std::move(profileName)),
          cameraName_(std::move(cameraName)),
          untaken_(std::move(untaken)) {}
    const QString& profileName() const { return profileName_; }
    const QString& cameraName() const { return cameraName_; }
    const UntakenProfileProperties& untaken() const { return untaken_; }
    QString typeName() const override { return QStringLiteral("OspProfileActivatedEvent"); }

private:
    QString profileName_;
    QString cameraName_;
    UntakenProfileProperties untaken_;
};

class OspProfileSetAsProfileEvent : public OspProfileEvent {
public:
    using OspProfileEvent::OspProfileEvent;
    QString typeName() const override { return QStringLiteral("OspProfileSetAsProfileEvent"); }
};

class OspProfileOperationFailedEvent : public OspProfileEvent {
public:
    static inline const QString kSave = QStringLiteral("save osp profile");
    static inline const QString kReset = QStringLiteral("reset osp profile");
    static inline const QString kActivate = QStringLiteral("activate osp profile");
    static inline const QString kSetAsProfile = QStringLiteral("set osp as profile");

    OspProfileOperationFailedEvent(QString deviceKey, QString operation, QString message)
        : OspProfileEvent(std::move(deviceKey)),
          operation_(std::move(operation)),
          message_(std::move(message)) {}
    const QString& operation() const { return operation_; }
    const QString& message() const { return message_; }
    QString typeName() const override { return QStringLiteral("OspProfileOperationFailedEvent"); }
    QString toString() const override;

private:
    QString operation_;
    QString message_;
};

// A camera without on-sensor profile support; its text form is its message.
class OspProfileException : public AppError {
public:
    static inline const QString kMessage =
        QStringLiteral("Camera does not support OSP profile configuration");
    OspProfileException() : AppError(kMessage) {}
    QString toText() const override { return message(); }
};

class EventBus;

// Announces a failed operation; its message is the error's text form (a Failure's or this
// family's exception's own message).
void publishOspProfileFailure(EventBus& bus, const QString& deviceKey, const QString& operation,
                              const std::exception_ptr& error);

}  // namespace zv
