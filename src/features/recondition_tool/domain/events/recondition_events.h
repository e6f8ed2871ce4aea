#pragma once

#include <optional>

#include "core/events/base_event.h"
#include "features/recondition_tool/domain/entities/device_type.h"

namespace zv {

// Family of the recondition tool's events on the application bus.
class ReconditionEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

// A finished scan; no device is the "nothing connected" signal.
class DeviceScannedEvent final : public ReconditionEvent {
public:
    explicit DeviceScannedEvent(std::optional<DetectedDevice> device, QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionEvent(std::move(timestamp)), device_(device) {}
    const std::optional<DetectedDevice>& device() const { return device_; }
    QString typeName() const override { return QStringLiteral("DeviceScannedEvent"); }
    QString toString() const override;

private:
    std::optional<DetectedDevice> device_;
};

}  // namespace zv
