#pragma once

#include <QString>

namespace zv {

// Which family of properties drives a camera: UVC image processing or ISP (local ISP cameras and
// Bralix network cameras).
enum class ControlMode { uvc, isp };

// "UVC" / "ISP", as profile files store it.
QString controlModeText(ControlMode mode);
// "uvc" / "isp"
QString controlModeName(ControlMode mode);
// Case-insensitive; anything but uvc and isp throws ArgumentError "Invalid control mode: <text>".
ControlMode controlModeFromString(const QString& text);

}  // namespace zv
