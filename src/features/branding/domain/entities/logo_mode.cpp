/*
 * Converts a logo mode to and from the integer kept in the preferences, and to a fixed text name.
 */
#include "features/branding/domain/entities/logo_mode.h"

namespace zv {

LogoMode logoModeFromIndex(qint64 index) {
    // The bound 3 is customText, the last enumerator; it must rise when a mode is added, or that
    // mode's stored index would read back as defaultLogo.
    if (index < 0 || index > 3) return LogoMode::defaultLogo;
    return static_cast<LogoMode>(index);
}

int logoModeIndex(LogoMode mode) { return static_cast<int>(mode); }

QString valueName(LogoMode mode) {
    switch (mode) {
        case LogoMode::defaultLogo:
            return QStringLiteral("LogoMode.defaultLogo");
        case LogoMode::hide:
            return QStringLiteral("LogoMode.hide");
        case LogoMode::customSvg:
            return QStringLiteral("LogoMode.customSvg");
        case LogoMode::customText:
            return QStringLiteral("LogoMode.customText");
    }
    return QStringLiteral("LogoMode.defaultLogo");
}

}  // namespace zv
