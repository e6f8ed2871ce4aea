#pragma once

#include <QString>

#include "core/events/base_event.h"
#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

// What the firmware features report on the event bus.
class FirmwareManagementEvent : public BaseEvent {
public:
    FirmwareManagementEvent(QString cameraName, FirmwareKind kind, QString targetLabel, bool isTestMode)
        : cameraName_(std::move(cameraName)),
          kind_(kind),
          targetLabel_(std::move(targetLabel)),
          isTestMode_(isTestMode) {}

    const QString& cameraName() const { return cameraName_; }
    FirmwareKind kind() const { return kind_; }
    // "version <v>", "the selected local file" or "the selected firmware".
    const QString& targetLabel() const { return targetLabel_; }
    // The flash was only simulated.
    bool isTestMode() const { return isTestMode_; }

    // The target label of a request.
    static QString targetLabelOf(const FirmwareUpdateRequest& request);

private:
    QString cameraName_;
    FirmwareKind kind_;
    QString targetLabel_;
    bool isTestMode_;
};

class FirmwareUpdateStartedEvent final : public FirmwareManagementEvent {
public:
    using FirmwareManagementEvent::FirmwareManagementEvent;
    QString typeName() const override { return QStringLiteral("FirmwareUpdateStartedEvent"); }
};

class FirmwareUpdateSucceededEvent final : public FirmwareManagementEvent {
public:
    FirmwareUpdateSucceededEvent(QString cameraName, FirmwareKind kind, QString targetLabel, bool isTestMode,
                                 QString uvcResetFailure = {})
        : FirmwareManagementEvent(std::move(cameraName), kind, std::move(targetLabel), isTestMode),
          uvcResetFailure_(std::move(uvcResetFailure)) {}
    // The image was written but the USB bridge reset after it failed, so the camera does not run it
    // yet: the reset's failure text. Empty for a full success.
    const QString& uvcResetFailure() const { return uvcResetFailure_; }
    QString typeName() const override { return QStringLiteral("FirmwareUpdateSucceededEvent"); }

private:
    QString uvcResetFailure_;
};

class FirmwareUpdateFailedEvent final : public FirmwareManagementEvent {
public:
    FirmwareUpdateFailedEvent(QString cameraName, FirmwareKind kind, QString targetLabel, bool isTestMode,
                              QString error)
        : FirmwareManagementEvent(std::move(cameraName), kind, std::move(targetLabel), isTestMode),
          error_(std::move(error)) {}
    const QString& error() const { return error_; }
    QString typeName() const override { return QStringLiteral("FirmwareUpdateFailedEvent"); }

private:
    QString error_;
};

}  // namespace zv
