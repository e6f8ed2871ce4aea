#pragma once

#include "core/events/base_event.h"
#include "features/camera_driver/domain/entities/camera_driver_detection.h"

namespace zv {

// The camera driver installer dialog's events.
class CameraDriverEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

// The user pressed Install for a detected (or chosen) platform.
class CameraDriverInstallTargetOpenedEvent : public CameraDriverEvent {
public:
    explicit CameraDriverInstallTargetOpenedEvent(CameraDriverPlatformTarget target,
                                                  QDateTime timestamp = QDateTime::currentDateTime())
        : CameraDriverEvent(std::move(timestamp)), target_(target) {}
    CameraDriverPlatformTarget target() const { return target_; }
    QString typeName() const override { return QStringLiteral("CameraDriverInstallTargetOpenedEvent"); }

private:
    CameraDriverPlatformTarget target_;
};

}  // namespace zv
