#pragma once

#include <exception>

#include <QString>

#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyControlException;

// Tells the local-camera health handling that a camera stopped answering a property call, so that
// the camera selection releases it.
class LocalPropertyCameraHealthGuard {
public:
    // Only for a local target with device path, device name and session id, and only for a
    // failure that shows a timeout: logs and publishes LocalCameraUnhealthyDetectedEvent.
    void reportFailure(const PropertyControlException& error, EventBus& bus, const QString& operation,
                       const PropertyOperationTarget& target) const;

    // Whether the failure shows the camera stopped answering.
    static bool isUnhealthy(const PropertyControlException& error);
    // "property_control_timeout", "property_control_suppressed_after_timeout",
    // "property_control_native_timeout", "property_control_timeout_signal" or
    // "property_control_unknown_timeout".
    static QString reasonType(const PropertyControlException& error);
};

}  // namespace zv
