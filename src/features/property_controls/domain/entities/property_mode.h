#pragma once

#include <QString>

namespace zv {

// Auto or manual; the value is the camera SDK's mode flag.
enum class PropertyMode { manual = 0, auto_ = 1 };

constexpr int propertyModeFlag(PropertyMode mode) { return static_cast<int>(mode); }
// 1 is auto; every other flag is manual.
constexpr PropertyMode propertyModeFromFlag(int flag) {
    return flag == 1 ? PropertyMode::auto_ : PropertyMode::manual;
}

// "auto" / "manual"
inline QString propertyModeName(PropertyMode mode) {
    return mode == PropertyMode::auto_ ? QStringLiteral("auto") : QStringLiteral("manual");
}
// "PropertyMode.auto"
inline QString propertyModeText(PropertyMode mode) {
    return QStringLiteral("PropertyMode.") + propertyModeName(mode);
}

}  // namespace zv
