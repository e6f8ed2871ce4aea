#pragma once

#include <QString>

namespace zv {

// The two kinds of camera: one attached to the host through the camera SDK, or a Bralix network
// AI camera.
enum class CameraType { local, bralix };

// "local" / "bralix", as panels and log data show it.
QString cameraTypeName(CameraType type);
// "CameraType.local"
QString cameraTypeText(CameraType type);

}  // namespace zv
