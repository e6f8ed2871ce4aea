#pragma once

#include <memory>

#include <QString>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_descriptor.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

// One camera that can be tested. The device path is the camera's identity in this feature.
struct GmslMarginCameraTarget {
    // shared: an immutable value copied with the target.
    std::shared_ptr<const PreparedLocalCamera> camera;
    QString devicePath;
    QString deviceName;
    // The session holding the camera's handle: "gmsl-margin-<path>" for cameras the tool opened,
    // "gmsl-margin-dev-fake-<n>" for demonstration cameras, the main session's id for the main camera.
    QString sessionId;
    bool isGmslCamera = false;

    friend bool operator==(const GmslMarginCameraTarget& a, const GmslMarginCameraTarget& b) {
        const bool sameCamera = a.camera == b.camera || (a.camera && b.camera && *a.camera == *b.camera);
        return sameCamera && a.devicePath == b.devicePath && a.deviceName == b.deviceName &&
               a.sessionId == b.sessionId && a.isGmslCamera == b.isGmslCamera;
    }
};

// One camera the tool opened for the test.
struct GmslMarginSessionBundle {
    QuorbelDiscoveredDevice device;
    LocalCameraDescriptor descriptor;
    LocalCameraSession session;
    GmslMarginCameraTarget target;

    const QString& devicePath() const { return descriptor.devicePath; }

    friend bool operator==(const GmslMarginSessionBundle&, const GmslMarginSessionBundle&) = default;
};

// One camera's test: how many test runs the SDK performs and whether the run is only simulated.
struct GmslMarginRequest {
    GmslMarginCameraTarget target;
    int iteration = 1;
    bool isTestMode = false;

    friend bool operator==(const GmslMarginRequest&, const GmslMarginRequest&) = default;
};

struct GmslMarginBatchRequest {
    QList<GmslMarginCameraTarget> targets;
    int iteration = 1;
    bool isTestMode = false;
};

}  // namespace zv
