/*
 * Converts the control mode to its two spellings and back.
 */
#include "features/property_controls/domain/entities/control_mode.h"

#include "core/errors/app_errors.h"

namespace zv {

// Tests only for uvc, so a mode added to the enum later would read as ISP here and in
// controlModeName until both are extended.
QString controlModeText(ControlMode mode) {
    return mode == ControlMode::uvc ? QStringLiteral("UVC") : QStringLiteral("ISP");
}

QString controlModeName(ControlMode mode) {
    return mode == ControlMode::uvc ? QStringLiteral("uvc") : QStringLiteral("isp");
}

ControlMode controlModeFromString(const QString& text) {
    // Lowercased for the comparison only, so the error quotes the text as given. "Uvc" is
    // accepted, while " uvc" with a leading space throws.
    const QString lower = text.toLower();
    if (lower == QLatin1String("uvc")) return ControlMode::uvc;
    if (lower == QLatin1String("isp")) return ControlMode::isp;
    throw ArgumentError(QStringLiteral("Invalid control mode: ") + text);
}

}  // namespace zv
