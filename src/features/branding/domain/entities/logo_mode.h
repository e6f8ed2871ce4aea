#pragma once

#include <QString>

namespace zv {

// Stored by index: the order is part of the preference format.
enum class LogoMode { defaultLogo = 0, hide = 1, customSvg = 2, customText = 3 };

// An index outside the known values reads as the default logo.
LogoMode logoModeFromIndex(qint64 index);
int logoModeIndex(LogoMode mode);
// "LogoMode.customText".
QString valueName(LogoMode mode);

}  // namespace zv
