/*
 * Builds a discovered camera from its discovery text, kept unchanged in both name fields, and
 * extracts a fallback name from it on demand through CameraUtils.
 */
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

#include "features/local_camera/domain/services/camera_utils.h"

namespace zv {

QString QuorbelDiscoveredDevice::fallbackDeviceName() const { return CameraUtils::extractCameraName(name); }

QuorbelDiscoveredDevice QuorbelDiscoveredDevice::fromDiscoveryText(int index, const QString& text) {
    return QuorbelDiscoveredDevice{index, text, text, CameraUtils::extractDevicePath(text).value_or(text)};
}

}  // namespace zv
