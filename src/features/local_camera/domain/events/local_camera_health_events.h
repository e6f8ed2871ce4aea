#pragma once

#include <QDateTime>
#include <QString>

#include "core/events/base_event.h"

namespace zv {

// What every health event tells about the camera and the operation that found it silent.
struct LocalCameraHealthDetails {
    QString cameraId;
    QString displayName;
    QString devicePath;
    QString deviceName;
    QString sessionId;
    QString operation;
    QString reason;
};

// Family base of the local camera health events.
class LocalCameraHealthEvent : public BaseEvent {
public:
    const QString& cameraId() const { return details_.cameraId; }
    const QString& displayName() const { return details_.displayName; }
    const QString& devicePath() const { return details_.devicePath; }
    const QString& deviceName() const { return details_.deviceName; }
    const QString& sessionId() const { return details_.sessionId; }
    const QString& operation() const { return details_.operation; }
    const QString& reason() const { return details_.reason; }
    const LocalCameraHealthDetails& details() const { return details_; }

protected:
    LocalCameraHealthEvent(LocalCameraHealthDetails details, QDateTime timestamp);

private:
    LocalCameraHealthDetails details_;
};

// A camera stopped answering; the camera selection releases it when it is the main camera.
class LocalCameraUnhealthyDetectedEvent final : public LocalCameraHealthEvent {
public:
    explicit LocalCameraUnhealthyDetectedEvent(LocalCameraHealthDetails details,
                                               QDateTime timestamp = QDateTime::currentDateTime());

    QString typeName() const override { return QStringLiteral("LocalCameraUnhealthyDetectedEvent"); }
};

// The unhealthy camera has been released by the camera selection.
class LocalCameraUnhealthyReleasedEvent final : public LocalCameraHealthEvent {
public:
    explicit LocalCameraUnhealthyReleasedEvent(LocalCameraHealthDetails details,
                                               QDateTime timestamp = QDateTime::currentDateTime());

    // Every field of the detection, stamped with the time of the release.
    static LocalCameraUnhealthyReleasedEvent fromDetected(const LocalCameraUnhealthyDetectedEvent& detected);

    QString typeName() const override { return QStringLiteral("LocalCameraUnhealthyReleasedEvent"); }
};

}  // namespace zv
