#pragma once

#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/local_camera/domain/entities/local_camera_descriptor.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

// One camera the batch opened for itself: where it was found, its open session and how the
// firmware use cases see it.
struct MultiFirmwareSessionBundle {
    QuorbelDiscoveredDevice device;
    LocalCameraDescriptor descriptor;
    LocalCameraSession session;  // id "multi-fw-<path>" ("multi-fw-dev-fake-<n>" for a demonstration camera)
    FirmwareLocalCameraContext context;

    const QString& devicePath() const { return descriptor.devicePath; }

    friend bool operator==(const MultiFirmwareSessionBundle& a, const MultiFirmwareSessionBundle& b) {
        return a.device.devicePath == b.device.devicePath && a.descriptor == b.descriptor &&
               a.session == b.session && a.context == b.context;
    }
};

}  // namespace zv
