#pragma once

#include <QString>

namespace zv {

// Where a value change came from: the panel (or a mode change), or a re-read after a profile was
// activated on the camera.
enum class PropertyChangeSource { userSet, cameraUpdate };

inline QString propertyChangeSourceText(PropertyChangeSource source) {
    return source == PropertyChangeSource::userSet ? QStringLiteral("PropertyChangeSource.userSet")
                                                   : QStringLiteral("PropertyChangeSource.cameraUpdate");
}

}  // namespace zv
