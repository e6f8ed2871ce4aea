/*
 * Constructs the health events by moving the details and the timestamp up through the family base
 * into BaseEvent. A released event can also be derived from the detected one, which keeps both
 * describing the same camera and operation.
 */
#include "features/local_camera/domain/events/local_camera_health_events.h"

#include <utility>

namespace zv {

LocalCameraHealthEvent::LocalCameraHealthEvent(LocalCameraHealthDetails details, QDateTime timestamp)
    : BaseEvent(std::move(timestamp)), details_(std::move(details)) {}

LocalCameraUnhealthyDetectedEvent::LocalCameraUnhealthyDetectedEvent(LocalCameraHealthDetails details,
                                                                     QDateTime timestamp)
    : LocalCameraHealthEvent(std::move(details), std::move(timestamp)) {}

LocalCameraUnhealthyReleasedEvent::LocalCameraUnhealthyReleasedEvent(LocalCameraHealthDetails details,
                                                                     QDateTime timestamp)
    : LocalCameraHealthEvent(std::move(details), std::move(timestamp)) {}

LocalCameraUnhealthyReleasedEvent LocalCameraUnhealthyReleasedEvent::fromDetected(
    const LocalCameraUnhealthyDetectedEvent& detected) {
    // Only the details are passed on; the omitted timestamp falls back to the current time, not
    // the detection's.
    return LocalCameraUnhealthyReleasedEvent(detected.details());
}

}  // namespace zv
